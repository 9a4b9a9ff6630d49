#!/usr/bin/env bash
# Builds the Debian package: installs what the build needs, builds the plug-ins,
# the standalone application and ondravell-render (Release), and writes
# build/ondravell_<version>_amd64.deb.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${ONDRAVELL_BUILD_DIR:-build}

scripts/install-deps.sh
scripts/build.sh "$@"

# dpkg-shlibdeps reads the dependencies from the binaries' own libraries.
(cd "$build_dir" && cpack -G DEB > cpack.log 2>&1) || { cat "$build_dir/cpack.log"; exit 1; }

package=$(ls -t "$build_dir"/ondravell_*_amd64.deb | head -n 1)
echo "$package"
