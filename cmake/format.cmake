# `format` rewrites every C++ source and header in the house format; `check-format` fails on
# the first file that differs from it (CI runs it).
find_program(CLANG_FORMAT clang-format)
if(CLANG_FORMAT)
  set(ZEM_FORMAT_FOLDERS app net update account device digest program platform res service text
                         tools tests bench fuzz)
  set(ZEM_FORMAT_PATTERNS "")
  foreach(folder IN LISTS ZEM_FORMAT_FOLDERS)
    list(APPEND ZEM_FORMAT_PATTERNS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp
                                    ${CMAKE_SOURCE_DIR}/${folder}/*.h)
  endforeach()
  file(GLOB_RECURSE ZEM_FORMAT_SOURCES CONFIGURE_DEPENDS ${ZEM_FORMAT_PATTERNS})
  add_custom_target(format COMMAND ${CLANG_FORMAT} -i ${ZEM_FORMAT_SOURCES})
  add_custom_target(check-format COMMAND ${CLANG_FORMAT} --dry-run -Werror ${ZEM_FORMAT_SOURCES})
endif()
