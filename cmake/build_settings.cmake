# Build settings: the service and site base URLs, the key that verifies a new client and the
# catalog manifest, whether a catalog manifest is checked, how many downloads run at once, and
# the vendor's name and copyright in the Windows version resource.
# ZEM_SERVICE_URL and ZEM_SITE_URL in the environment override the URLs at run time.
set(ZEM_SERVICE_BASE_URL "http://127.0.0.1:8470" CACHE STRING "Base URL of the update service")
set(ZEM_SITE_BASE_URL "http://127.0.0.1:8470" CACHE STRING "Base URL of the vendor web site")
set(ZEM_UPDATE_PUBLIC_KEY "" CACHE STRING
    "Ed25519 public key (64 hex digits) that verifies a downloaded client; empty: a key pair is generated in the build folder")
set(ZEM_COMPANY_NAME "ORVANTEK" CACHE STRING "CompanyName of the Windows version resource")
set(ZEM_LEGAL_COPYRIGHT "Copyright (C) ORVANTEK" CACHE STRING
    "LegalCopyright of the Windows version resource")

# One version for the whole program: the project's. The service knows a client by three
# digits (3.4.0 is 340), so each part after the first must stay a single digit.
if(PROJECT_VERSION_MINOR GREATER 9 OR PROJECT_VERSION_PATCH GREATER 9)
  message(FATAL_ERROR "version ${PROJECT_VERSION}: minor and patch must be 0-9 for the client version")
endif()
math(EXPR ZEM_CLIENT_VERSION
     "${PROJECT_VERSION_MAJOR} * 100 + ${PROJECT_VERSION_MINOR} * 10 + ${PROJECT_VERSION_PATCH}")

set(ZEM_CATALOG_POLICY "offered" CACHE STRING
    "The vendor's signed catalog manifest: off, offered (checked when the service sends one) or required")
set_property(CACHE ZEM_CATALOG_POLICY PROPERTY STRINGS off offered required)
if(NOT ZEM_CATALOG_POLICY MATCHES "^(off|offered|required)$")
  message(FATAL_ERROR "ZEM_CATALOG_POLICY must be off, offered or required (got \"${ZEM_CATALOG_POLICY}\")")
endif()

set(ZEM_PARALLEL_TRANSFERS "64" CACHE STRING
    "Card-file downloads in flight at once over HTTP/1.1, each on a connection of its own (1-128; 1: one after another)")
if(NOT ZEM_PARALLEL_TRANSFERS MATCHES "^[0-9]+$" OR ZEM_PARALLEL_TRANSFERS LESS 1 OR ZEM_PARALLEL_TRANSFERS GREATER 128)
  message(FATAL_ERROR "ZEM_PARALLEL_TRANSFERS must be 1 to 128 (got \"${ZEM_PARALLEL_TRANSFERS}\")")
endif()
set(ZEM_HTTP2_STREAMS "256" CACHE STRING
    "Card-file downloads in flight at once as streams of one HTTP/2 connection, over https when the service offers HTTP/2 (1-256)")
if(NOT ZEM_HTTP2_STREAMS MATCHES "^[0-9]+$" OR ZEM_HTTP2_STREAMS LESS 1 OR ZEM_HTTP2_STREAMS GREATER 256)
  message(FATAL_ERROR "ZEM_HTTP2_STREAMS must be 1 to 256 (got \"${ZEM_HTTP2_STREAMS}\")")
endif()

set(ZEM_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
include(${CMAKE_CURRENT_LIST_DIR}/update_key.cmake OPTIONAL)
configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings.h.in ${ZEM_GENERATED_DIR}/zem_build_settings.h @ONLY)
# The same figures for the scripts (package, demos, screenshots): shell assignments.
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.env.in ${ZEM_GENERATED_DIR}/version.env @ONLY)
