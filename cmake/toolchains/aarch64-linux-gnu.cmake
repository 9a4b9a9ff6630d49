# Cross-compiles for 64-bit ARM Linux on a Debian machine with the aarch64 cross
# compiler and the arm64 development packages installed side by side with the
# machine's own (multiarch; scripts/install-deps.sh). Programs the build runs (the
# preset maker, the LV2 description generator) and the tests run under qemu.
#
#   cmake --preset arm64        (CMakePresets.json)

set (CMAKE_SYSTEM_NAME Linux)
set (CMAKE_SYSTEM_PROCESSOR aarch64)

set (CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set (CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Libraries, headers and pkg-config files of the arm64 packages, never the build
# machine's; programs (cmake, pkg-config, gzip) from the build machine.
set (CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set (CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set (CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set (CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set (CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set (CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

set (ENV{PKG_CONFIG_LIBDIR} "/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")
set (ENV{PKG_CONFIG_PATH} "")

# qemu-user with the arm64 C and C++ libraries multiarch installs: no library prefix,
# which would pair the cross package's loader with the multiarch libc.
find_program (ONDRAVELL_QEMU_AARCH64 NAMES qemu-aarch64-static qemu-aarch64 REQUIRED)
set (CMAKE_CROSSCOMPILING_EMULATOR "${ONDRAVELL_QEMU_AARCH64}")

include ("${CMAKE_CURRENT_LIST_DIR}/build-machine-juce.cmake")
