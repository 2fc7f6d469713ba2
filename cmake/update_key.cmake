# The public key that verifies a downloaded client.
#
# A release build names the vendor's key: -DZEM_UPDATE_PUBLIC_KEY=<64 hex digits>.
# Without one, a development key pair is made once in <build>/keys/ (kept across configures)
# and this configure trusts its public key, so that the demo and the tests can sign clients
# the build accepts. The development key is never cached as ZEM_UPDATE_PUBLIC_KEY.
#
# Sets for the rest of the build:
#   ZEM_UPDATE_PUBLIC_KEY     the key written into zem_build_settings.h
#   ZEM_DEV_SIGNING_KEY       path of the development private key (PEM), empty for a vendor key
#   ZEM_DEV_PUBLIC_KEY_FILE   path of its public key as hex (for zem-sign verify), or empty

set(ZEM_DEV_SIGNING_KEY "")
set(ZEM_DEV_PUBLIC_KEY_FILE "")

if(NOT ZEM_UPDATE_PUBLIC_KEY STREQUAL "")
  string(LENGTH "${ZEM_UPDATE_PUBLIC_KEY}" _zem_key_length)
  if(NOT ZEM_UPDATE_PUBLIC_KEY MATCHES "^[0-9A-Fa-f]+$" OR NOT _zem_key_length EQUAL 64)
    message(FATAL_ERROR "ZEM_UPDATE_PUBLIC_KEY must be the raw Ed25519 public key as 64 hex "
                        "digits (got \"${ZEM_UPDATE_PUBLIC_KEY}\")")
  endif()
  message(STATUS "Update key: clients must be signed by the key ${ZEM_UPDATE_PUBLIC_KEY}")
  return()
endif()

find_program(ZEM_OPENSSL_COMMAND openssl)
if(NOT ZEM_OPENSSL_COMMAND)
  message(FATAL_ERROR "No ZEM_UPDATE_PUBLIC_KEY given and no openssl command to make a "
                      "development key: install openssl or set ZEM_UPDATE_PUBLIC_KEY")
endif()

set(_zem_key_dir ${CMAKE_BINARY_DIR}/keys)
set(_zem_private_key ${_zem_key_dir}/dev-signing-key.pem)
set(_zem_public_der ${_zem_key_dir}/dev-public-key.der)

if(NOT EXISTS ${_zem_private_key})
  file(MAKE_DIRECTORY ${_zem_key_dir})
  file(CHMOD ${_zem_key_dir} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  execute_process(
    COMMAND ${ZEM_OPENSSL_COMMAND} genpkey -algorithm ed25519 -out ${_zem_private_key}
    RESULT_VARIABLE _zem_rc ERROR_VARIABLE _zem_err)
  if(NOT _zem_rc EQUAL 0)
    file(REMOVE ${_zem_private_key})
    message(FATAL_ERROR "openssl genpkey failed: ${_zem_err}")
  endif()
  file(CHMOD ${_zem_private_key} PERMISSIONS OWNER_READ OWNER_WRITE)
endif()

execute_process(
  COMMAND ${ZEM_OPENSSL_COMMAND} pkey -in ${_zem_private_key} -pubout -outform DER
          -out ${_zem_public_der}
  RESULT_VARIABLE _zem_rc ERROR_VARIABLE _zem_err)
if(NOT _zem_rc EQUAL 0)
  message(FATAL_ERROR "Cannot read the development key ${_zem_private_key} (delete it to make "
                      "a new one): ${_zem_err}")
endif()

# An Ed25519 SubjectPublicKeyInfo is a fixed 12-byte prefix and the 32-byte raw key.
file(READ ${_zem_public_der} _zem_der HEX)
string(TOLOWER "${_zem_der}" _zem_der)
string(LENGTH "${_zem_der}" _zem_der_length)
if(NOT _zem_der_length EQUAL 88 OR NOT _zem_der MATCHES "^302a300506032b6570032100")
  message(FATAL_ERROR "${_zem_private_key} is not an Ed25519 key (delete it to make a new one)")
endif()
string(SUBSTRING "${_zem_der}" 24 64 _zem_public_hex)

# A normal variable: it shadows the empty cache entry for this configure only.
set(ZEM_UPDATE_PUBLIC_KEY ${_zem_public_hex})
set(ZEM_DEV_SIGNING_KEY ${_zem_private_key})
set(ZEM_DEV_PUBLIC_KEY_FILE ${_zem_key_dir}/dev-public-key.hex)
file(WRITE ${ZEM_DEV_PUBLIC_KEY_FILE} "${_zem_public_hex}\n")

message(WARNING "No ZEM_UPDATE_PUBLIC_KEY given: this build trusts the development key "
                "${_zem_public_hex} (private key ${ZEM_DEV_SIGNING_KEY}). A release build must "
                "name the vendor's public key.")
