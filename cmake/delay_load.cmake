# Delay-loaded imports for the Windows program. Windows looks for an imported DLL that is not
# one of its known DLLs in the program's folder first, and the program's folder is the card:
# such imports are resolved only at their first call, after the program has limited every
# library search to the system folder. For each DLL a delay-import library is made from the
# names in MinGW's import library (`nm`) with `dlltool --output-delaylib`. In a folder searched
# before the toolchain's, a linker script under the import library's own name hands the linker
# the delay-import library and the code MinGW's import library holds besides its imports
# (helpers such as gai_strerrorA), so that every `-l<dll>` of the link, the libraries' own
# included, takes the delayed imports only (a group: the helpers' own imports are delayed too).

find_program(ZEM_DLLTOOL NAMES ${ZEM_MINGW_TRIPLE}-dlltool REQUIRED)
set(ZEM_MINGW_LIB_DIR /usr/${ZEM_MINGW_TRIPLE}/lib)

# The members of IMPORT that are code of their own rather than import stubs (which carry
# .idata sections), as an archive in FOLDER; its path in OUT_VAR, empty when there are none.
function(zem_import_helpers import folder dll out_var)
  execute_process(COMMAND ${CMAKE_NM} -A ${import} OUTPUT_VARIABLE symbols
                  COMMAND_ERROR_IS_FATAL ANY)
  string(REPLACE "\n" ";" lines "${symbols}")
  set(stubs)
  set(members)
  foreach(line IN LISTS lines)
    if(line MATCHES "^[^:]+:([^:]+):.* ([A-Za-z]) (.*)$")
      set(member ${CMAKE_MATCH_1})
      set(kind ${CMAKE_MATCH_2})
      set(symbol ${CMAKE_MATCH_3})
      list(APPEND members ${member})
      if(kind STREQUAL "I" OR symbol MATCHES "^\\.idata")
        list(APPEND stubs ${member})
      endif()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES members)
  list(REMOVE_ITEM members ${stubs})
  set(${out_var} "" PARENT_SCOPE)
  if(NOT members)
    return()
  endif()
  set(work ${folder}/${dll}-helpers)
  file(REMOVE_RECURSE ${work})
  file(MAKE_DIRECTORY ${work})
  execute_process(COMMAND ${CMAKE_AR} x ${import} ${members} WORKING_DIRECTORY ${work}
                  COMMAND_ERROR_IS_FATAL ANY)
  set(archive ${folder}/lib${dll}-helpers.a)
  file(REMOVE ${archive})
  execute_process(COMMAND ${CMAKE_AR} rcs ${archive} ${members} WORKING_DIRECTORY ${work}
                  COMMAND_ERROR_IS_FATAL ANY)
  set(${out_var} ${archive} PARENT_SCOPE)
endfunction()

# zem_delay_load(TARGET DLL...): TARGET's imports of DLL... (import library names without
# "lib" and ".a", e.g. bcrypt) are delay-loaded.
function(zem_delay_load target)
  set(folder ${CMAKE_BINARY_DIR}/delay-load)
  file(MAKE_DIRECTORY ${folder})
  set(libraries)
  foreach(dll IN LISTS ARGN)
    set(import ${ZEM_MINGW_LIB_DIR}/lib${dll}.a)
    if(NOT EXISTS ${import})
      message(FATAL_ERROR "no import library ${import} to delay-load ${dll}.dll from")
    endif()
    execute_process(COMMAND ${CMAKE_NM} ${import} OUTPUT_VARIABLE symbols
                    COMMAND_ERROR_IS_FATAL ANY)
    # The functions, with their stdcall decoration; dlltool's --kill-at takes it off the
    # names looked up in the DLL.
    string(REGEX MATCHALL "I __imp__[A-Za-z0-9_@]+" entries "${symbols}")
    list(TRANSFORM entries REPLACE "^I __imp__" "")
    list(REMOVE_DUPLICATES entries)
    list(SORT entries)
    list(JOIN entries "\n  " exports)
    set(def ${folder}/${dll}.def)
    file(WRITE ${def}.new "LIBRARY ${dll}.dll\nEXPORTS\n  ${exports}\n")
    file(COPY_FILE ${def}.new ${def} ONLY_IF_DIFFERENT)
    # Made in the folder under a bare name: dlltool names its descriptors after the output.
    set(library ${folder}/lib${dll}-delay.a)
    add_custom_command(OUTPUT ${library}
      COMMAND ${ZEM_DLLTOOL} --kill-at --input-def ${dll}.def --output-delaylib lib${dll}-delay.a
      WORKING_DIRECTORY ${folder} DEPENDS ${def} VERBATIM)
    zem_import_helpers(${import} ${folder} ${dll} helpers)
    # GNU ld keeps a member's thunk only when something names it, and the program names the
    # import entries alone: unkept, a delayed entry would point nowhere. EXTERN keeps them all.
    set(thunks)
    foreach(entry IN LISTS entries)
      string(APPEND thunks " \"_${entry}\"")
    endforeach()
    file(WRITE ${folder}/lib${dll}.a.new "EXTERN(${thunks})\nGROUP(${library} ${helpers})\n")
    file(COPY_FILE ${folder}/lib${dll}.a.new ${folder}/lib${dll}.a ONLY_IF_DIFFERENT)
    list(APPEND libraries ${library})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${folder}/lib${dll}.a)
  endforeach()
  add_custom_target(${target}_delay_load DEPENDS ${libraries})
  add_dependencies(${target} ${target}_delay_load)
  target_link_directories(${target} BEFORE PRIVATE ${folder})
  # Even a DLL the program's own code does not name goes through the delay-load library.
  target_link_libraries(${target} PRIVATE ${ARGN})
endfunction()
