# Signs PROGRAM in place (cmake -P; see Signing.cmake). When it cannot be signed, the program
# and the copies made of it earlier are removed, so no unsigned medium passes for a signed one.
set(signed "${PROGRAM}.signed")
file(REMOVE "${signed}")
set(timestamp)
set(server "")
if(NOT TIMESTAMP STREQUAL "")
  set(timestamp -ts "${TIMESTAMP}")
  set(server " and the time stamp server ${TIMESTAMP}")
endif()
execute_process(
  COMMAND "${OSSLSIGNCODE}" sign -pkcs12 "${PFX}" -readpass "${PASSWORD_FILE}" -h sha256
    ${timestamp} -in "${PROGRAM}" -out "${signed}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
get_filename_component(name "${PROGRAM}" NAME)
if(NOT rc EQUAL 0 OR NOT EXISTS "${signed}")
  file(REMOVE_RECURSE "${signed}" "${PROGRAM}" ${UNSIGNED_COPIES})
  string(STRIP "${out}" out)
  message(FATAL_ERROR "Signing ${name} failed with the certificate ${PFX}, the password in "
    "${PASSWORD_FILE}${server}: wrong password or not a usable certificate? Nothing is signed; "
    "the programs, the medium and medium.iso were removed.\nosslsigncode said:\n${out}")
endif()
file(RENAME "${signed}" "${PROGRAM}")
