#!/usr/bin/env bash
# Checks the Debian package the way a user and Debian see it: lintian reports no
# error, the files sit where hosts look for them, every binary is built for the
# package's architecture and links only that architecture's libraries, and the
# plug-ins from the unpacked package pass the host-level tests and load in Ardour
# (when the Ardour test host is installed). A package for another architecture (the
# arm64 one on an amd64 machine) runs its programs under qemu and leaves out what
# needs the machine's own hosts. One line per check, then "package: N passed, M failed".
#
#   tests/package/check-package.sh PACKAGE.deb [BUILD_DIR]
#
# BUILD_DIR (default build) holds the host-level test programs and the parameters.json
# the build writes from the parameter rows.
set -uo pipefail
cd "$(dirname "$0")/../.."

package=$(realpath "${1:?usage: check-package.sh PACKAGE.deb [BUILD_DIR]}")
build_dir=$(realpath "${2:-build}")
# What the LV2 checks expect of the twelve controls: the rows the build wrote out.
export ONDRAVELL_PARAMETER_FACTS=$(realpath "${ONDRAVELL_PARAMETER_FACTS:-$build_dir/parameters.json}")

passed=0
failed=0

check() {
    local what=$1
    shift

    if "$@" > "$work/last-check.log" 2>&1; then
        echo "PASS $what"
        passed=$((passed + 1))
    else
        echo "FAIL $what"
        sed 's/^/    /' "$work/last-check.log" | tail -n 40
        failed=$((failed + 1))
    fi
}

work=$(mktemp -d "${TMPDIR:-/tmp}/ondravell-package.XXXXXX")
root="$work/root"

# Errors fail; the warnings that remain are listed in docs/developing.md with their reasons.
check "lintian reports no error" lintian --fail-on error --tag-display-limit 0 "$package"

dpkg-deb -x "$package" "$root"

architecture=$(dpkg-deb -f "$package" Architecture)
native=$(dpkg --print-architecture)

# Everything architecture-specific comes from Debian's names for the package's
# architecture: its multiarch folder, its CPU (the VST3 folder, qemu), and the ELF
# machine its own C library is built for.
multiarch=$(dpkg-architecture -a "$architecture" -qDEB_HOST_MULTIARCH 2> /dev/null)
cpu=$(dpkg-architecture -a "$architecture" -qDEB_HOST_GNU_CPU 2> /dev/null)
vst3_folder=$cpu-linux
elf_machine=$(readelf -h "/lib/$multiarch/libc.so.6" | sed -n 's/^ *Machine: *//p')
[ -n "$elf_machine" ] || { echo "check-package: no $architecture C library here to tell its binaries by"; exit 1; }

# The package's own programs, run directly on their own architecture, under qemu on another.
emulator=()
[ "$architecture" = "$native" ] || emulator=("qemu-$cpu-static")

expected=(
    usr/lib/vst3/Ondravell.vst3/Contents/$vst3_folder/Ondravell.so
    usr/lib/lv2/Ondravell.lv2/manifest.ttl
    usr/lib/lv2/Ondravell.lv2/dsp.ttl
    usr/lib/lv2/Ondravell.lv2/ui.ttl
    usr/lib/lv2/Ondravell.lv2/presets.ttl
    usr/lib/lv2/Ondravell.lv2/libOndravell.so
    usr/lib/vst/Ondravell.so
    usr/lib/clap/Ondravell.clap
    usr/bin/ondravell
    usr/bin/ondravell-render
    usr/share/applications/ondravell.desktop
    usr/share/icons/hicolor/256x256/apps/ondravell.png
    usr/share/man/man1/ondravell.1.gz
    usr/share/man/man1/ondravell-render.1.gz
    usr/share/doc/ondravell/copyright
    usr/share/doc/ondravell/changelog.gz
)

missing_files() {
    local missing=0

    for file in "${expected[@]}"; do
        [ -e "$root/$file" ] || { echo "missing: $file"; missing=1; }
    done

    return $missing
}

check "every file is where hosts and the desktop look for it" missing_files

# Each library it needs is one of this architecture's (multiarch keeps them apart).
binaries_are_for_the_architecture() {
    local file library wrong=0

    while IFS= read -r file; do
        readelf -h "$file" | grep -qF "$elf_machine" || { echo "$file: not built for $elf_machine"; wrong=1; }

        while IFS= read -r library; do
            [ -e "/lib/$multiarch/$library" ] || [ -e "/usr/lib/$multiarch/$library" ] \
                || { echo "$file needs $library, which is not an installed $architecture library"; wrong=1; }
        done < <(readelf -d "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
    done < <(find "$root/usr/bin" "$root/usr/lib" -type f \( -name '*.so' -o -name '*.clap' -o -path '*/usr/bin/*' \))

    return $wrong
}

check "every binary is built for $architecture and links only $architecture libraries" binaries_are_for_the_architecture

# The factory presets: each preset of the bank as a VST3 preset, flat in the folder
# where hosts such as Ardour look (they do not descend further), and as a VST 2
# program beside the bank.
vst3_presets=usr/share/vst3/presets/Halvenbrook/Ondravell
vst_presets=usr/share/ondravell/presets/vst

presets_are_where_hosts_find_them() {
    local missing=0 name

    while IFS= read -r name; do
        [ -f "$root/$vst3_presets/$name.vstpreset" ] || { echo "missing: $vst3_presets/$name.vstpreset"; missing=1; }
        [ -f "$root/$vst_presets/$name.fxp" ] || { echo "missing: $vst_presets/$name.fxp"; missing=1; }
    done < <(python3 -c 'import json, sys; print("\n".join(p["name"] for p in json.load(open(sys.argv[1]))["presets"]))' presets/factory.json)

    [ -f "$root/$vst_presets/Ondravell Factory.fxb" ] || { echo "missing: $vst_presets/Ondravell Factory.fxb"; missing=1; }

    if find "$root/$vst3_presets" -mindepth 1 -type d | grep -q .; then
        echo "sub-folders in $vst3_presets"
        missing=1
    fi

    return $missing
}

check "the factory presets are where hosts find them" presets_are_where_hosts_find_them

# Dependencies come from dpkg-shlibdeps: FFTW and the image libraries at least.
depends_on_the_linked_libraries() {
    local depends
    depends=$(dpkg-deb -f "$package" Depends)
    echo "Depends: $depends"
    grep -q "libfftw3-single3" <<< "$depends" && grep -q "libpng16-16" <<< "$depends" && grep -q "libc6" <<< "$depends"
}

check "dependencies are read from the binaries" depends_on_the_linked_libraries

prints_the_package_version() {
    local version printed
    version=$(dpkg-deb -f "$package" Version)
    printed=$("${emulator[@]}" "$root/usr/bin/ondravell-render" --version)
    echo "package $version, ondravell-render says: $printed"
    [ "$printed" = "ondravell-render $version" ]
}

check "ondravell-render --version prints the package's version" prints_the_package_version

# The manual pages and the changelog are filled in from the build's version: an
# unfilled template or a copy left at an older version fails here.
documents_carry_the_package_version() {
    local version page title latest wrong=0
    version=$(dpkg-deb -f "$package" Version)

    for page in ondravell ondravell-render; do
        title=$(zcat "$root/usr/share/man/man1/$page.1.gz" | sed -n 's/^\.TH .*"ondravell \([^"]*\)".*/\1/p')
        [ "$title" = "$version" ] || { echo "$page.1 says version '$title'"; wrong=1; }
    done

    latest=$(zcat "$root/usr/share/doc/ondravell/changelog.gz" | sed -n '1s/^ondravell (\([^)]*\)).*/\1/p')
    [ "$latest" = "$version" ] || { echo "the changelog's latest entry is '$latest'"; wrong=1; }

    echo "package $version"
    return $wrong
}

check "the manual pages and the changelog carry the package's version" documents_carry_the_package_version

man_page_reads() {
    MANWIDTH=80 man -l "$root/usr/share/man/man1/ondravell-render.1.gz" | grep -q -- "--set"
}

if command -v man > /dev/null; then
    check "the manual page of ondravell-render reads" man_page_reads
fi

desktop_entry_is_valid() {
    if command -v desktop-file-validate > /dev/null; then
        desktop-file-validate "$root/usr/share/applications/ondravell.desktop"
    else
        grep -q "^Exec=ondravell$" "$root/usr/share/applications/ondravell.desktop"
    fi
}

check "the desktop entry starts the installed application" desktop_entry_is_valid

# The packaged LV2 bundle as hosts with no JUCE in them read it.
check "the packaged LV2 bundle's descriptions validate and describe the twelve controls" \
    python3 tests/host/lv2/lv2_bundle_test.py --bundle "$root/usr/lib/lv2/Ondravell.lv2"

# What follows loads the plug-ins into this machine's hosts.
if [ "$architecture" != "$native" ]; then
    echo "SKIP the host-level tests, LV2 hosts and Ardour: the package is for $architecture, this machine is $native (scripts/arm64.sh runs the tests under qemu)"
    echo "package: $passed passed, $failed failed"
    [ "$failed" -eq 0 ] && rm -rf "$work"
    [ "$failed" -eq 0 ]
    exit
fi

# The host-level tests, on the plug-ins of the package instead of the build's.
host_tests_pass_on_the_packaged_plugins() {
    ONDRAVELL_TEST_VST3_BUNDLE="$root/usr/lib/vst3/Ondravell.vst3" \
    ONDRAVELL_TEST_LV2_BUNDLE="$root/usr/lib/lv2/Ondravell.lv2" \
    ONDRAVELL_TEST_VST2_PLUGIN="$root/usr/lib/vst/Ondravell.so" \
    ONDRAVELL_TEST_VST3_PRESETS="$root/$vst3_presets" \
    ONDRAVELL_TEST_VST_PRESETS="$root/$vst_presets" \
        xvfb-run -a -s "-screen 0 1280x1024x24" "$build_dir/tests/host/OndravellHostTests" --gtest_brief=1
}

check "the host-level tests pass on the packaged VST3, VST 2.4 and LV2" host_tests_pass_on_the_packaged_plugins

# The packaged CLAP as the plainest host loads it; the CLAP host tests of the build
# load the build's own, exporting clap_entry alone like this one.
check "the packaged CLAP loads, processes and keeps its state" \
    env ONDRAVELL_TEST_CLAP_PLUGIN="$root/usr/lib/clap/Ondravell.clap" \
        "$build_dir/tests/OndravellClapSmokeTests" --gtest_brief=1
check "the packaged CLAP exports clap_entry alone" \
    bash -c '[ "$(nm -D --defined-only "$1" | awk "{ print \$3 }")" = clap_entry ]' _ "$root/usr/lib/clap/Ondravell.clap"

# The packaged LV2 bundle as hosts with no JUCE in them run it.
check "lv2apply renders drums through the packaged LV2 bundle" \
    python3 tests/host/lv2/lv2apply_test.py --lv2-dir "$root/usr/lib/lv2" \
        --render "$root/usr/bin/ondravell-render" --work "$work/lv2apply"

# Two installed copies, as a user with the package and an own build has them: the
# packaged bundle in the system folder and the build's in ~/.lv2 (where `cmake
# --install` puts it). The plug-in from one copy and the UI from the other in one
# process; then the hosts with no JUCE in them, searching both folders as lilv does.
home_copy="$work/home/.lv2"
mkdir -p "$home_copy"
cp -r "$build_dir/Ondravell_artefacts/Release/LV2/Ondravell.lv2" "$home_copy/"

check "the packaged LV2 and a second copy in ~/.lv2: plug-in from one, UI from the other" \
    env ONDRAVELL_TEST_LV2_SYSTEM_BINARY="$root/usr/lib/lv2/Ondravell.lv2/libOndravell.so" \
        ONDRAVELL_TEST_LV2_USER_BINARY="$home_copy/Ondravell.lv2/libOndravell.so" \
        xvfb-run -a -s "-screen 0 1024x768x24" "$build_dir/tests/OndravellLv2TwoCopiesTests" --gtest_brief=1
check "the packaged LV2 binary exports LV2's two entry points alone" \
    cmake -DNM=nm -DBINARY="$root/usr/lib/lv2/Ondravell.lv2/libOndravell.so" -P tests/host/lv2/CheckLv2Exports.cmake
check "GStreamer, ecasound and lv2file render with the package and a copy in ~/.lv2" \
    python3 tests/host/lv2/lv2_hosts_test.py --lv2-dir "$home_copy:$root/usr/lib/lv2" \
        --render "$root/usr/bin/ondravell-render" --work "$work/lv2-hosts"

# Ardour, when the DAW test has installed it: its scanners and a session with
# each format, on the packaged plug-ins laid out as the build lays them out.
if command -v ardour7-lua > /dev/null; then
    artefacts="$work/artefacts"
    mkdir -p "$artefacts"
    ln -s "$root/usr/lib/vst3" "$artefacts/VST3"
    ln -s "$root/usr/lib/vst" "$artefacts/VST"
    ln -s "$root/usr/lib/lv2" "$artefacts/LV2"

    check "Ardour scans and runs the packaged plug-ins" \
        env ONDRAVELL_RENDER="$root/usr/bin/ondravell-render" ONDRAVELL_VST3_PRESETS="$root/$vst3_presets" \
            scripts/daw-test.sh "$artefacts"
else
    echo "SKIP Ardour is not installed (scripts/daw-test.sh installs it)"
fi

echo "package: $passed passed, $failed failed"

if [ "$failed" -eq 0 ]; then
    rm -rf "$work"
else
    echo "check-package: the unpacked package and logs are in $work"
fi

[ "$failed" -eq 0 ]
