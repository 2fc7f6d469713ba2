# Every target of the project builds with these warnings, as errors unless
# -DZEM_WARNINGS_AS_ERRORS=OFF (for trying a newer compiler).
option(ZEM_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" ON)
function(zem_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wnon-virtual-dtor)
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
