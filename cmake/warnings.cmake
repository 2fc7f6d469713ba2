function(zem_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wnon-virtual-dtor)
endfunction()

# Sanitizer builds: -DZEM_SANITIZE=address,undefined or -DZEM_SANITIZE=thread
set(ZEM_SANITIZE "" CACHE STRING "Sanitizers to build with (e.g. address,undefined or thread)")
if(ZEM_SANITIZE)
  add_compile_options(-fsanitize=${ZEM_SANITIZE} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${ZEM_SANITIZE})
endif()
