# Optional Authenticode signing (SHA-256) of every program on the medium, with the publisher's key
# in a PKCS#12 file or on a PKCS#11 token, and an RFC 3161 time stamp:
#   -DSETUP_SIGN_PFX=cert.pfx -DSETUP_SIGN_PASSWORD_FILE=pass
#   -DSETUP_SIGN_PKCS11_MODULE=module.so -DSETUP_SIGN_KEY=pkcs11:... -DSETUP_SIGN_CERT=chain.pem
#     -DSETUP_SIGN_PASSWORD_FILE=pin
#   [-DSETUP_SIGN_TIMESTAMP=url]
# -DSETUP_RELEASE=ON stops here unless the build is signed and time-stamped. The password or PIN
# stays in the user's file: only its path is passed on, never the secret on a command line.
set(SETUP_SIGN_PFX "" CACHE FILEPATH "PKCS#12 certificate to sign the medium's programs with (empty: not signed)")
set(SETUP_SIGN_PKCS11_MODULE "" CACHE FILEPATH "PKCS#11 module of the token holding the signing key")
set(SETUP_SIGN_KEY "" CACHE STRING "pkcs11: URI of the signing key on the token")
set(SETUP_SIGN_CERT "" CACHE FILEPATH "Certificate chain of the key on the token, PEM, the signer's first")
set(SETUP_SIGN_PASSWORD_FILE "" CACHE FILEPATH "File holding the certificate's password or the token's PIN")
set(SETUP_SIGN_TIMESTAMP "" CACHE STRING "RFC 3161 time stamp server (empty: no time stamp)")
option(SETUP_RELEASE "A release: configure stops unless the medium is signed and time-stamped" OFF)

# Written last, once every part of the key is found: a configuration that stops leaves none.
set(SIGNING_SETTINGS ${CMAKE_BINARY_DIR}/signing-settings.txt)
file(REMOVE ${SIGNING_SETTINGS})

# The commands that sign every program in FOLDER that is not signed yet, for the target that lays
# out the medium there; none when the build is not signed. When a program cannot be signed,
# FOLDER and the further paths given are removed, so that no half-signed medium is left.
function(setup_signing_commands out folder)
  set(commands)
  if(SETUP_SIGNING)
    set(commands COMMAND ${PYTHON3} ${CMAKE_SOURCE_DIR}/cmake/sign-medium.py ${SIGNING_SETTINGS} ${folder} ${ARGN})
  endif()
  set(${out} ${commands} PARENT_SCOPE)
endfunction()

function(signing_require_file variable what)
  if(NOT EXISTS "${${variable}}" OR IS_DIRECTORY "${${variable}}")
    message(FATAL_ERROR "${variable}: there is no ${what} at ${${variable}}")
  endif()
endfunction()

set(SETUP_SIGNING "")
if(NOT SETUP_SIGN_PFX STREQUAL "")
  set(SETUP_SIGNING pkcs12)
endif()
set(token_missing)
foreach(variable SETUP_SIGN_PKCS11_MODULE SETUP_SIGN_KEY SETUP_SIGN_CERT)
  if(${variable} STREQUAL "")
    list(APPEND token_missing ${variable})
  endif()
endforeach()
list(LENGTH token_missing token_missing_count)
if(token_missing_count LESS 3)
  if(SETUP_SIGNING)
    message(FATAL_ERROR "SETUP_SIGN_PFX and a key on a token (SETUP_SIGN_PKCS11_MODULE, SETUP_SIGN_KEY, "
      "SETUP_SIGN_CERT) are both set: name one key")
  endif()
  if(token_missing_count GREATER 0)
    list(JOIN token_missing ", " token_missing)
    message(FATAL_ERROR "A key on a PKCS#11 token needs SETUP_SIGN_PKCS11_MODULE (the token's module), "
      "SETUP_SIGN_KEY (the key's pkcs11: URI) and SETUP_SIGN_CERT (its certificate chain, PEM): "
      "${token_missing} not set")
  endif()
  set(SETUP_SIGNING pkcs11)
endif()

if(SETUP_RELEASE)
  set(release_missing)
  if(NOT SETUP_SIGNING)
    list(APPEND release_missing "a signing key (SETUP_SIGN_PFX, or SETUP_SIGN_PKCS11_MODULE with SETUP_SIGN_KEY and SETUP_SIGN_CERT)")
  endif()
  if(SETUP_SIGN_TIMESTAMP STREQUAL "")
    list(APPEND release_missing "a time stamp server (SETUP_SIGN_TIMESTAMP)")
  endif()
  if(release_missing)
    list(JOIN release_missing " and " release_missing)
    message(FATAL_ERROR "SETUP_RELEASE is ON, and a release is signed and time-stamped: ${release_missing} not set")
  endif()
endif()

if(NOT SETUP_SIGNING)
  if(NOT SETUP_SIGN_PASSWORD_FILE STREQUAL "")
    message(FATAL_ERROR "SETUP_SIGN_PASSWORD_FILE is set but no key is: name SETUP_SIGN_PFX, or the key on a token")
  endif()
  return()
endif()

if(SETUP_SIGNING STREQUAL "pkcs12")
  signing_require_file(SETUP_SIGN_PFX "certificate file")
  set(key_settings "pkcs12=${SETUP_SIGN_PFX}\n")
  set(key_named "the certificate ${SETUP_SIGN_PFX}")
  set(key_variable SETUP_SIGN_PFX)
else()
  signing_require_file(SETUP_SIGN_PKCS11_MODULE "PKCS#11 module")
  signing_require_file(SETUP_SIGN_CERT "certificate chain")
  if(NOT SETUP_SIGN_KEY MATCHES "^pkcs11:")
    message(FATAL_ERROR "SETUP_SIGN_KEY: \"${SETUP_SIGN_KEY}\" is not a pkcs11: URI of a key on the token")
  endif()
  # osslsigncode reaches the token through OpenSSL's pkcs11 engine, found by its name.
  find_program(OPENSSL openssl)
  if(OPENSSL)
    execute_process(COMMAND ${OPENSSL} engine -t pkcs11 RESULT_VARIABLE engine_rc OUTPUT_QUIET ERROR_QUIET)
    if(NOT engine_rc EQUAL 0)
      message(FATAL_ERROR "A key on a token is used through OpenSSL's pkcs11 engine, which is not installed "
        "(Debian's libengine-pkcs11-openssl; bash tools/install-deps.sh installs it)")
    endif()
  endif()
  set(key_settings "pkcs11_module=${SETUP_SIGN_PKCS11_MODULE}\nkey=${SETUP_SIGN_KEY}\ncerts=${SETUP_SIGN_CERT}\n")
  set(key_named "the key ${SETUP_SIGN_KEY}")
  set(key_variable SETUP_SIGN_KEY)
endif()
if(SETUP_SIGN_PASSWORD_FILE STREQUAL "")
  message(FATAL_ERROR "${key_variable} is set but SETUP_SIGN_PASSWORD_FILE is not: name the file holding its password or PIN")
endif()
signing_require_file(SETUP_SIGN_PASSWORD_FILE "password file")
find_program(OSSLSIGNCODE osslsigncode)
if(NOT OSSLSIGNCODE)
  message(FATAL_ERROR "Signing needs osslsigncode; bash tools/install-deps.sh installs it")
endif()

# Paths and the key's URI only: the build reads them when it signs.
file(WRITE ${SIGNING_SETTINGS} "osslsigncode=${OSSLSIGNCODE}\n${key_settings}"
  "password_file=${SETUP_SIGN_PASSWORD_FILE}\ntimestamp=${SETUP_SIGN_TIMESTAMP}\n")
if(SETUP_SIGN_TIMESTAMP STREQUAL "")
  message(STATUS "The medium's programs are signed with ${key_named}, without a time stamp")
else()
  message(STATUS "The medium's programs are signed with ${key_named} and time-stamped by ${SETUP_SIGN_TIMESTAMP}")
endif()
