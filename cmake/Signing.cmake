# Optional Authenticode signing of the programs with the publisher's certificate:
#   -DSETUP_SIGN_PFX=cert.pfx -DSETUP_SIGN_PASSWORD_FILE=pass [-DSETUP_SIGN_TIMESTAMP=url]
# The program is signed in place right after the link, so the medium and the image carry the
# signed bytes. The password stays in the user's file: only its path is passed on.
set(SETUP_SIGN_PFX "" CACHE FILEPATH "PKCS#12 certificate to sign SETUP.EXE and UNINST.EXE with (empty: not signed)")
set(SETUP_SIGN_PASSWORD_FILE "" CACHE FILEPATH "File holding the certificate's password")
set(SETUP_SIGN_TIMESTAMP "" CACHE STRING "RFC 3161 time stamp server (empty: no time stamp)")

if(SETUP_SIGN_PFX STREQUAL "")
  if(NOT SETUP_SIGN_PASSWORD_FILE STREQUAL "")
    message(FATAL_ERROR "SETUP_SIGN_PASSWORD_FILE is set but SETUP_SIGN_PFX is not: name the certificate too")
  endif()
  return()
endif()
if(NOT EXISTS "${SETUP_SIGN_PFX}" OR IS_DIRECTORY "${SETUP_SIGN_PFX}")
  message(FATAL_ERROR "SETUP_SIGN_PFX: there is no certificate file at ${SETUP_SIGN_PFX}")
endif()
if(SETUP_SIGN_PASSWORD_FILE STREQUAL "")
  message(FATAL_ERROR "SETUP_SIGN_PFX is set but SETUP_SIGN_PASSWORD_FILE is not: name the file holding its password")
endif()
if(NOT EXISTS "${SETUP_SIGN_PASSWORD_FILE}" OR IS_DIRECTORY "${SETUP_SIGN_PASSWORD_FILE}")
  message(FATAL_ERROR "SETUP_SIGN_PASSWORD_FILE: there is no password file at ${SETUP_SIGN_PASSWORD_FILE}")
endif()
find_program(OSSLSIGNCODE osslsigncode)
if(NOT OSSLSIGNCODE)
  message(FATAL_ERROR "Signing needs osslsigncode; bash tools/install-deps.sh installs it")
endif()
message(STATUS "SETUP.EXE and UNINST.EXE are signed with ${SETUP_SIGN_PFX}")

# Both programs are signed, each right after its link. When either cannot be, both are removed
# with the medium of an earlier build and the image, so that no half-signed medium is left either.
set(signed_outputs "${CMAKE_BINARY_DIR}/SETUP.EXE;${CMAKE_BINARY_DIR}/UNINST.EXE;${CMAKE_BINARY_DIR}/medium;${CMAKE_BINARY_DIR}/medium.iso")
foreach(program setup uninstall)
  # A new certificate or password signs again.
  set_property(TARGET ${program} APPEND PROPERTY LINK_DEPENDS "${SETUP_SIGN_PFX};${SETUP_SIGN_PASSWORD_FILE}")
  add_custom_command(TARGET ${program} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DOSSLSIGNCODE=${OSSLSIGNCODE} -DPROGRAM=$<TARGET_FILE:${program}>
      -DPFX=${SETUP_SIGN_PFX} -DPASSWORD_FILE=${SETUP_SIGN_PASSWORD_FILE}
      -DTIMESTAMP=${SETUP_SIGN_TIMESTAMP} "-DUNSIGNED_COPIES=${signed_outputs}"
      -P ${CMAKE_SOURCE_DIR}/cmake/sign.cmake
    COMMENT "Signing $<TARGET_FILE_NAME:${program}>"
    VERBATIM)
endforeach()
