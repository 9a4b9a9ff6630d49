#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the demo need, and for the
# arm64 build (scripts/arm64.sh) the aarch64 cross compiler, qemu and the arm64
# development packages beside the machine's own (multiarch), and for the Windows build
# (scripts/windows.sh) MinGW-w64, Wine and NSIS; then the CLAP headers from Debian's
# Qtractor sources (scripts/clap-headers.sh), and Qtractor itself, a CLAP host.
set -euo pipefail

packages=(
    build-essential cmake pkg-config ccache git patch python3
    juce-modules-source
    libfftw3-dev
    libflac-dev
    fst-dev
    libpng-dev libjpeg-dev zlib1g-dev
    libasound2-dev libjack-jackd2-dev
    libfreetype-dev libfontconfig1-dev fonts-dejavu-core
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev libxtst-dev
    lv2-dev liblilv-dev lilv-utils sordi jalv jackd2
    qtractor
    gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-bad ecasound lv2file
    googletest libgtest-dev libbenchmark-dev libzita-convolver-dev
    clang libclang-rt-14-dev
    xvfb xauth dbus-daemon at-spi2-core libatspi2.0-dev
    hydrogen-data sox xdotool
    dpkg-dev lintian desktop-file-utils
    g++-aarch64-linux-gnu qemu-user-static
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev
    binutils-mingw-w64-x86-64 nasm wine wine64 nsis
)

# The arm64 twins of the libraries the plug-in, its tests and its tools link. JUCE's
# modules are sources, and its CMake package (with the build machine's juceaide)
# serves the cross build as it is.
arm64_packages=(
    libstdc++6:arm64
    libfftw3-dev:arm64 libflac-dev:arm64
    libpng-dev:arm64 libjpeg-dev:arm64 zlib1g-dev:arm64
    libasound2-dev:arm64 libjack-jackd2-dev:arm64
    libfreetype-dev:arm64 libfontconfig1-dev:arm64
    libx11-dev:arm64 libxrandr-dev:arm64 libxinerama-dev:arm64 libxcursor-dev:arm64 libxext-dev:arm64
    libxcomposite-dev:arm64 libxtst-dev:arm64
    lv2-dev:arm64 libgtest-dev:arm64
)

if [ "$(id -u)" -ne 0 ]; then
    sudo=sudo
else
    sudo=
fi

if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    $sudo dpkg --add-architecture arm64
fi

missing=()
for package in "${packages[@]}" "${arm64_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

if [ "${#missing[@]}" -gt 0 ]; then
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

$sudo "$(dirname "$0")/clap-headers.sh" > /dev/null
