#!/usr/bin/env bash
# Runs a command while holding the machine's build lock, so that builds started by
# several people (or several scripts) on one machine take turns instead of starving
# each other. A command started under the lock may call this again without waiting.
set -euo pipefail

lock_file=${ONDRAVELL_BUILD_LOCK:-/tmp/ondravell-build.lock}

if [ -n "${ONDRAVELL_HOLDS_BUILD_LOCK:-}" ]; then
    exec "$@"
fi

export ONDRAVELL_HOLDS_BUILD_LOCK=1
exec flock "$lock_file" "$@"
