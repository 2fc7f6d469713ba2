# The libraries of the Windows build, made by scripts/setup-windows into the build tree
# (ZEM_WINDOWS_DEPS), and the imported targets the rest of the build links by the names the
# Linux build uses: CURL::libcurl (on OpenSSL), OpenSSL::SSL, OpenSSL::Crypto, zem_httplib,
# GTest::gtest/gtest_main/gmock.
set(ZEM_WINDOWS_DEPS "${CMAKE_BINARY_DIR}/deps/prefix" CACHE PATH
    "Install prefix of the static Windows libcurl and libcrypto")
set(ZEM_HTTPLIB_DIR "${CMAKE_BINARY_DIR}/deps/httplib" CACHE PATH "Folder holding httplib.h")
# The marker scripts/setup-windows leaves holds the options libcurl was built with.
set(ZEM_CURL_MARKER ${ZEM_WINDOWS_DEPS}/.curl)
if(EXISTS ${ZEM_CURL_MARKER})
  file(READ ${ZEM_CURL_MARKER} ZEM_CURL_OPTIONS)
endif()
if(NOT ZEM_CURL_OPTIONS MATCHES "-DCURL_USE_OPENSSL=ON" OR NOT EXISTS ${ZEM_WINDOWS_DEPS}/lib/libssl.a)
  message(FATAL_ERROR "No Windows libcurl on OpenSSL in ${ZEM_WINDOWS_DEPS}: run scripts/setup-windows")
endif()
list(PREPEND CMAKE_FIND_ROOT_PATH ${ZEM_WINDOWS_DEPS})

set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)
# libcurl's package asks for OpenSSL itself: the static one of the prefix.
set(OPENSSL_ROOT_DIR ${ZEM_WINDOWS_DEPS})
set(OPENSSL_USE_STATIC_LIBS TRUE)
find_package(OpenSSL 3 REQUIRED)
set_property(TARGET OpenSSL::Crypto APPEND PROPERTY INTERFACE_LINK_LIBRARIES
             "ws2_32;crypt32;user32;advapi32")
find_package(CURL CONFIG REQUIRED PATHS ${ZEM_WINDOWS_DEPS} NO_DEFAULT_PATH)
# A static libcurl must be declared so to its users; its package files do not say it.
set_property(TARGET CURL::libcurl APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS CURL_STATICLIB)


# Only the single header: /usr/include must never be on a Windows include path.
add_library(zem_httplib INTERFACE)
target_include_directories(zem_httplib SYSTEM INTERFACE ${ZEM_HTTPLIB_DIR})
target_compile_definitions(zem_httplib INTERFACE _WIN32_WINNT=0x0A00)
target_link_libraries(zem_httplib INTERFACE ws2_32)

if(ZEM_BUILD_TESTS)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  # Defines GTest::gtest, GTest::gtest_main and GTest::gmock as the Linux package does.
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()
