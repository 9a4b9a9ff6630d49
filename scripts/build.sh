#!/usr/bin/env bash
# Configures and builds the plug-in (and, unless told otherwise, its tests) in build/.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${ONDRAVELL_BUILD_DIR:-build}
jobs=${ONDRAVELL_JOBS:-$(nproc)}

cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release "$@" > "$build_dir.configure.log" 2>&1 \
    || { cat "$build_dir.configure.log"; exit 1; }
# ONDRAVELL_BUILD_TARGETS, when set, limits the build to those targets.
cmake --build "$build_dir" -j "$jobs" ${ONDRAVELL_BUILD_TARGETS:+--target $ONDRAVELL_BUILD_TARGETS}
