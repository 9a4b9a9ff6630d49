#!/usr/bin/env bash
# Runs a Windows program of the Windows build under Wine: the build's preset maker,
# and every test ctest runs. The Wine prefix is a private one (ONDRAVELL_WINEPREFIX,
# by default beside the build tree's programs), made on first use with the crash
# dialog off, so that a crash prints its backtrace instead of waiting for a click.
set -euo pipefail

program=$1
shift

if [ -z "${ONDRAVELL_WINEPREFIX:-}" ]; then
    # The build tree is the program's folder or one above it.
    folder=$(cd "$(dirname "$program")" && pwd)
    while [ "$folder" != / ] && [ ! -e "$folder/CMakeCache.txt" ]; do
        folder=$(dirname "$folder")
    done
    [ "$folder" != / ] || { echo "wine-emulator: $program is in no build tree; set ONDRAVELL_WINEPREFIX" >&2; exit 1; }
    ONDRAVELL_WINEPREFIX=$folder/wine-prefix
fi

export WINEPREFIX=$ONDRAVELL_WINEPREFIX
export WINEDEBUG=${WINEDEBUG:--all}
# No prompts to install Wine's Mono or Gecko: nothing here needs them.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

if [ ! -e "$WINEPREFIX/.ondravell-ready" ]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    (
        flock 9
        if [ ! -e "$WINEPREFIX/.ondravell-ready" ]; then
            rm -rf "$WINEPREFIX"
            wineboot -i > /dev/null 2>&1
            wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f > /dev/null 2>&1
            wineserver -w
            touch "$WINEPREFIX/.ondravell-ready"
        fi
    ) 9> "$WINEPREFIX.lock"
fi

# A program that starts just as the prefix's Wine server shuts down (it ends a few
# seconds after its last client) can find the server's socket going away: wine then
# exits within a few milliseconds, before the program has run at all, and the run
# would fail for no fault of the program's. A real run takes at least a tenth of a
# second even with the server up, so a failure faster than that is taken for this and
# tried again, a few times at most.
for attempt in 1 2 3 4; do
    started=${EPOCHREALTIME/./}
    status=0
    wine "$program" "$@" || status=$?
    took_us=$(( ${EPOCHREALTIME/./} - started ))

    if [ "$status" -eq 0 ] || [ "$took_us" -ge 50000 ] || [ "$attempt" -eq 4 ]; then
        exit "$status"
    fi

    echo "wine-emulator: wine ended in $((took_us / 1000)) ms with status $status before $program ran; starting it again" >&2
    sleep 1
done
