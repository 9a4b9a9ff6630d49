#!/usr/bin/env bash
# The Windows installer under Wine, in a fresh Wine prefix of its own:
#   - an older version installed silently, then this one over it: every file where it
#     belongs, the registry entries naming this version;
#   - the installed VST3 bundle and VST 2.4 DLL load in the Windows host tests;
#   - the silent uninstall removes every file, folder and registry entry it made.
#
#   installer-test.sh SETUP.EXE MAKE_OLDER_INSTALLER VERSION WINDOWS_HOST_TESTS.EXE
set -euo pipefail

setup=$1
make_older=$2
version=$3
host_tests=$4

work=$(mktemp -d "${TMPDIR:-/tmp}/ondravell-installer.XXXXXX")
export WINEPREFIX=$work/prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

cleanup() {
    wineserver -k 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

wineboot -i > /dev/null 2>&1
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f > /dev/null 2>&1
wineserver -w

drive=$WINEPREFIX/drive_c
vst3=$drive/Program\ Files/Common\ Files/VST3/Ondravell.vst3
vst2_folder=$drive/Program\ Files/VSTPlugins
clap=$drive/Program\ Files/Common\ Files/CLAP/Ondravell.clap
program=$drive/Program\ Files/Halvenbrook/Ondravell
presets=$drive/ProgramData/VST3\ Presets/Halvenbrook/Ondravell
start_menu=$drive/ProgramData/Microsoft/Windows/Start\ Menu/Programs/Ondravell.lnk

# Everything under drive_c before the first install, to compare with after the uninstall.
snapshot() {
    (cd "$drive" && find . -path ./windows -prune -o -path ./users -prune -o -print | sort)
}
before=$(snapshot)

registry_value() {
    wine reg query "$1" /v "$2" /reg:64 2> /dev/null | tr -d '\r' | awk -v name="$2" '$1 == name { $1 = ""; $2 = ""; sub (/^ +/, ""); print }'
}

uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Halvenbrook Ondravell'
product_key='HKLM\Software\Halvenbrook\Ondravell'

# An older version first, then this one over it.
"$make_older" 1.0.0 "$work/older-setup.exe" > /dev/null
wine "$work/older-setup.exe" /S || fail "the older installer exited with $?"
wineserver -w
[ "$(registry_value "$uninstall_key" DisplayVersion)" = 1.0.0 ] || fail "the older version is not registered"

wine "$setup" /S || fail "the installer exited with $?"
wineserver -w

for file in "$vst3/Contents/x86_64-win/Ondravell.vst3" "$vst2_folder/Ondravell.dll" "$clap" "$program/Ondravell.exe" \
            "$program/ondravell-render.exe" "$program/LICENSE.txt" "$program/Uninstall.exe" "$start_menu" \
            "$vst2_folder/Ondravell Presets/Ondravell Factory.fxb" "$vst2_folder/Ondravell Presets/Tight Funk Snare.fxp" \
            "$presets/Tight Funk Snare.vstpreset" "$presets/Rattle Only.vstpreset"; do
    [ -s "$file" ] || fail "not installed: ${file#"$drive"/}"
done

[ "$(find "$presets" -name '*.vstpreset' | wc -l)" -eq 13 ] || fail "not the thirteen VST3 presets"
[ "$(find "$vst2_folder/Ondravell Presets" -name '*.fxp' | wc -l)" -eq 13 ] || fail "not the thirteen .fxp programs"

[ "$(registry_value "$uninstall_key" DisplayVersion)" = "$version" ] || fail "the uninstall entry does not name $version"
[ "$(registry_value "$uninstall_key" Publisher)" = Halvenbrook ] || fail "the uninstall entry has no publisher"
[ "$(registry_value "$product_key" Version)" = "$version" ] || fail "the product key does not name $version"

echo "installed:"
(cd "$drive" && find "Program Files/Common Files/VST3" "Program Files/Common Files/CLAP" "Program Files/VSTPlugins" "Program Files/Halvenbrook" \
      "ProgramData/VST3 Presets" -type f | sort | sed -e 's|/|\\|g' -e 's/^/  C:\\/')

# The installed plug-ins, where Windows hosts find them, in the host tests.
ONDRAVELL_TEST_VST3_BUNDLE='C:\Program Files\Common Files\VST3\Ondravell.vst3' \
ONDRAVELL_TEST_VST2_PLUGIN='C:\Program Files\VSTPlugins\Ondravell.dll' \
    wine "$host_tests" --gtest_brief=1 --gtest_filter='WindowsVst3Scan.*:Vst2Host.*:Vst3Factory.*:Vst3Component.*' \
    | tr -d '\r' | tail -n 3 || fail "the installed plug-ins failed the host tests"

wine "$program/Uninstall.exe" /S || fail "the uninstaller exited with $?"
# The uninstaller copies itself away and runs from there: wait for it.
wineserver -w

after=$(snapshot)
if [ "$before" != "$after" ]; then
    fail "the uninstall left files or folders behind:"
    diff <(echo "$before") <(echo "$after") | sed -n 's/^> /  /p'
fi

wine reg query "$uninstall_key" /reg:64 > /dev/null 2>&1 && fail "the uninstall entry is still there"
wine reg query "$product_key" /reg:64 > /dev/null 2>&1 && fail "the product key is still there"
wine reg query 'HKLM\Software\Halvenbrook' /reg:64 > /dev/null 2>&1 && fail "the maker's key is still there"

if [ "$failures" -ne 0 ]; then
    echo "$failures installer checks failed"
    exit 1
fi

echo "installer: installed over an older version and uninstalled, every check passed"
