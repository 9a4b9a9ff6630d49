#!/usr/bin/env bash
# The built plug-ins in a real host: Debian's Ardour 7, headless (ardour7-lua with
# the "None (Dummy)" backend), loads the VST3, VST 2.4 and LV2 builds on a stereo
# and a mono track and checks instances, channels, parameters (fresh, changed,
# saved and reopened) and the rattle of a drum recording bounced through each
# track against ondravell-render. One line per check, then "daw: N passed, M failed".
#
#   scripts/daw-test.sh [ARTEFACT_DIR]
#
# ARTEFACT_DIR holds VST3/, VST/ and LV2/ as the build leaves them (default
# build/Ondravell_artefacts/Release); ondravell-render comes from build/ unless
# ONDRAVELL_RENDER names another, the parameter rows from build/parameters.json unless
# ONDRAVELL_PARAMETER_FACTS names another, and the VST3 factory presets from build/presets/vst3
# unless ONDRAVELL_VST3_PRESETS names another folder (without them, Ardour's preset
# list is not checked). Installs Ardour (headless use only) when it is
# missing. Runs in a scratch folder with a scratch HOME, kept when a check fails
# (ONDRAVELL_DAW_WORK names a folder to use instead).
set -euo pipefail
cd "$(dirname "$0")/.."

artefacts=$(realpath "${1:-build/Ondravell_artefacts/Release}")
render=$(realpath "${ONDRAVELL_RENDER:-build/tools/render/ondravell-render}")
# The parameter rows as the build writes them, which run.py checks the hosts against.
export ONDRAVELL_PARAMETER_FACTS=$(realpath "${ONDRAVELL_PARAMETER_FACTS:-build/parameters.json}")

for needed in "$artefacts/VST3/Ondravell.vst3" "$artefacts/VST/Ondravell.so" "$artefacts/LV2/Ondravell.lv2/manifest.ttl" "$render" "$ONDRAVELL_PARAMETER_FACTS"; do
    if [ ! -e "$needed" ]; then
        echo "daw-test: $needed is missing; build first (scripts/build.sh)" >&2
        exit 1
    fi
done

# Ardour is big, so it is installed here rather than by install-deps.sh; gdb tells
# a crash in Ardour's own code from one in the plug-in.
if [ "$(id -u)" -ne 0 ]; then
    sudo=sudo
else
    sudo=
fi

missing=()
for package in ardour gdb; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

if [ "${#missing[@]}" -gt 0 ]; then
    echo "daw-test: installing ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" > /dev/null
fi

if [ -n "${ONDRAVELL_DAW_WORK:-}" ]; then
    work=$ONDRAVELL_DAW_WORK
    mkdir -p "$work"
else
    work=$(mktemp -d "${TMPDIR:-/tmp}/ondravell-daw.XXXXXX")
fi

presets=${ONDRAVELL_VST3_PRESETS:-build/presets/vst3}
preset_arguments=()

if [ -d "$presets" ]; then
    preset_arguments=(--vst3-presets "$(realpath "$presets")")
else
    echo "daw-test: no VST3 factory presets in $presets; Ardour's preset list is not checked"
fi

status=0
python3 tests/daw/run.py --artefacts "$artefacts" --render "$render" --work "$work" "${preset_arguments[@]}" || status=$?

if [ "$status" -eq 0 ] && [ -z "${ONDRAVELL_DAW_WORK:-}" ]; then
    rm -rf "$work"
else
    echo "daw-test: sessions, bounces and logs are in $work"
fi

exit "$status"
