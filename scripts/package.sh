#!/usr/bin/env bash
# Builds the Debian package: installs what the build needs, builds the plug-ins,
# the standalone application and ondravell-render (Release), and writes
# build/ondravell_<version>_<architecture>.deb (amd64, or arm64 for the arm64 build:
# ONDRAVELL_BUILD_DIR=build-arm64 with the arm64 preset's settings, scripts/arm64.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${ONDRAVELL_BUILD_DIR:-build}

scripts/install-deps.sh
scripts/build.sh "$@"

# dpkg-shlibdeps reads the dependencies from the binaries' own libraries, looked up
# for the package's architecture.
architecture=$(sed -n 's/^ONDRAVELL_DEBIAN_ARCHITECTURE:INTERNAL=//p' "$build_dir/CMakeCache.txt")
(cd "$build_dir" && DEB_HOST_ARCH=$architecture cpack -G DEB > cpack.log 2>&1) || { cat "$build_dir/cpack.log"; exit 1; }

package=$(ls -t "$build_dir"/ondravell_*_"$architecture".deb | head -n 1)
echo "$package"
