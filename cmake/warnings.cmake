# Every target of the project builds with these warnings. They are errors in the presets and
# so in CI (-DZEM_WARNINGS_AS_ERRORS=ON); a build without a preset, as a packager makes one
# with whatever compiler it has, only shows them, so that a newer compiler's new warning does
# not stop a release build.
option(ZEM_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)
set(ZEM_WARNING_FLAGS -Wall -Wextra -Wshadow -Wnon-virtual-dtor)
# GCC 12 reports -Wrestrict inside libstdc++'s own string code once -O3 inlines it (a known
# false report, gone in GCC 13); it says nothing about this code.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND ZEM_WARNING_FLAGS -Wno-restrict)
endif()
function(zem_warnings target)
  target_compile_options(${target} PRIVATE ${ZEM_WARNING_FLAGS})
  if(ZEM_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Sanitizer builds: -DZEM_SANITIZE=address,undefined or -DZEM_SANITIZE=thread
set(ZEM_SANITIZE "" CACHE STRING "Sanitizers to build with (e.g. address,undefined or thread)")
if(ZEM_SANITIZE)
  add_compile_options(-fsanitize=${ZEM_SANITIZE} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${ZEM_SANITIZE})
endif()
