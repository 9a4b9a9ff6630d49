# Cross-compiles for 64-bit Windows on a Debian machine with Debian's MinGW-w64 (the
# posix threading model, which JUCE's std::thread and std::mutex use) and the static
# libraries scripts/windows-deps.sh builds from Debian's own sources. Programs the
# build runs (the preset maker) and the tests run under Wine
# (cmake/toolchains/wine-emulator.sh, in a prefix of the build tree's own).
#
#   cmake --preset windows -DONDRAVELL_WINDOWS_DEPS=$(scripts/windows-deps.sh | tail -n 1)
#
# (scripts/windows.sh does all of it.)

set (CMAKE_SYSTEM_NAME Windows)
set (CMAKE_SYSTEM_PROCESSOR x86_64)

set (CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set (CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set (CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

if (NOT ONDRAVELL_WINDOWS_DEPS)
    set (ONDRAVELL_WINDOWS_DEPS "$ENV{ONDRAVELL_WINDOWS_DEPS}")
endif()

if (NOT IS_DIRECTORY "${ONDRAVELL_WINDOWS_DEPS}/lib")
    message (FATAL_ERROR "ONDRAVELL_WINDOWS_DEPS must name the folder scripts/windows-deps.sh prints")
endif()

set (ONDRAVELL_WINDOWS_DEPS "${ONDRAVELL_WINDOWS_DEPS}" CACHE PATH "The Windows libraries scripts/windows-deps.sh built")
# The compiler checks read this file again in projects of their own.
list (APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ONDRAVELL_WINDOWS_DEPS)

# Libraries, headers and pkg-config files of MinGW-w64 and of the built libraries,
# never the build machine's; programs (cmake, pkg-config, juceaide) from the build machine.
set (CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 "${ONDRAVELL_WINDOWS_DEPS}")
set (CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set (CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set (CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set (CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set (ENV{PKG_CONFIG_LIBDIR} "${ONDRAVELL_WINDOWS_DEPS}/lib/pkgconfig")
set (ENV{PKG_CONFIG_PATH} "")

# The static zlib: its import library would make every binary need zlib1.dll.
set (ZLIB_LIBRARY /usr/x86_64-w64-mingw32/lib/libz.a CACHE FILEPATH "zlib, static")
set (ZLIB_INCLUDE_DIR /usr/x86_64-w64-mingw32/include CACHE PATH "zlib's headers")

# The C++ runtime, libgcc and winpthreads linked in, so that the plug-ins and programs
# need nothing beside them but Windows' own DLLs.
set (CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set (CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set (CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

set (CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine-emulator.sh")

include ("${CMAKE_CURRENT_LIST_DIR}/build-machine-juce.cmake")
