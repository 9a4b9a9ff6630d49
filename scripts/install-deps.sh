#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the demo need.
set -euo pipefail

packages=(
    build-essential cmake pkg-config ccache git python3
    juce-modules-source
    libfftw3-dev
    libflac-dev
    fst-dev
    libpng-dev libjpeg-dev zlib1g-dev
    libasound2-dev libjack-jackd2-dev
    libfreetype-dev libfontconfig1-dev fonts-dejavu-core
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev libxtst-dev
    lv2-dev liblilv-dev lilv-utils sordi jalv jackd2
    gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-bad ecasound lv2file
    googletest libgtest-dev libbenchmark-dev libzita-convolver-dev
    clang libclang-rt-14-dev
    xvfb xauth dbus-daemon at-spi2-core libatspi2.0-dev
    hydrogen-data sox
    dpkg-dev lintian desktop-file-utils
)

if [ "$(id -u)" -ne 0 ]; then
    sudo=sudo
else
    sudo=
fi

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

if [ "${#missing[@]}" -gt 0 ]; then
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
