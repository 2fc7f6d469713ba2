# Cross-build for 32-bit Windows with Debian's MinGW-w64 (posix thread model: std::thread and
# std::mutex need it). Everything is linked static so the program imports system DLLs only.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(ZEM_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${ZEM_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZEM_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ZEM_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${ZEM_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${ZEM_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

# The libraries built from source (ZEM_WINDOWS_DEPS) and Debian's MinGW packages; never /usr.
set(CMAKE_FIND_ROOT_PATH /usr/${ZEM_MINGW_TRIPLE})
if(DEFINED ENV{ZEM_WINDOWS_DEPS})
  set(ZEM_WINDOWS_DEPS $ENV{ZEM_WINDOWS_DEPS})
endif()
if(ZEM_WINDOWS_DEPS)
  list(PREPEND CMAKE_FIND_ROOT_PATH ${ZEM_WINDOWS_DEPS})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(ZLIB_USE_STATIC_LIBS ON)
