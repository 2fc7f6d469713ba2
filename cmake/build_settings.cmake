# Build settings: the service and site base URLs, the key that verifies a new client and the
# catalog manifest, and whether a catalog manifest is checked.
# ZEM_SERVICE_URL and ZEM_SITE_URL in the environment override the URLs at run time.
set(ZEM_SERVICE_BASE_URL "http://127.0.0.1:8470" CACHE STRING "Base URL of the update service")
set(ZEM_SITE_BASE_URL "http://127.0.0.1:8470" CACHE STRING "Base URL of the vendor web site")
set(ZEM_UPDATE_PUBLIC_KEY "" CACHE STRING
    "Ed25519 public key (64 hex digits) that verifies a downloaded client; empty: a key pair is generated in the build folder")

set(ZEM_CATALOG_POLICY "offered" CACHE STRING
    "The vendor's signed catalog manifest: off, offered (checked when the service sends one) or required")
set_property(CACHE ZEM_CATALOG_POLICY PROPERTY STRINGS off offered required)
if(NOT ZEM_CATALOG_POLICY MATCHES "^(off|offered|required)$")
  message(FATAL_ERROR "ZEM_CATALOG_POLICY must be off, offered or required (got \"${ZEM_CATALOG_POLICY}\")")
endif()

set(ZEM_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
include(${CMAKE_CURRENT_LIST_DIR}/update_key.cmake OPTIONAL)
configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings.h.in ${ZEM_GENERATED_DIR}/zem_build_settings.h @ONLY)
