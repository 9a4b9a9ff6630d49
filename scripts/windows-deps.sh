#!/usr/bin/env bash
# The libraries the Windows build links that Debian has no Windows builds of (libpng,
# libjpeg-turbo, FLAC and FFTW), built static for x86_64-w64-mingw32 from Debian 12's
# own source packages, with Debian's patches applied by dpkg-source. zlib is Debian's
# libz-mingw-w64-dev (scripts/install-deps.sh).
#
# The sources come through `apt-get source` with a deb-src list derived from the
# machine's own apt sources and private apt state (scripts/lib/debian-sources.sh), so
# the machine's apt set-up is left as it was. The result goes into a folder outside
# the work tree named after the source versions, and is reused for as long as those
# versions stay the same.
#
#   scripts/windows-deps.sh        prints the folder (the last line), building it first if needed
#
# ONDRAVELL_WINDOWS_DEPS_ROOT (default /var/cache/ondravell/windows-deps) holds the
# folders; ONDRAVELL_JOBS the number of compile jobs.
set -euo pipefail

root=${ONDRAVELL_WINDOWS_DEPS_ROOT:-/var/cache/ondravell/windows-deps}
jobs=${ONDRAVELL_JOBS:-$(nproc)}
host=x86_64-w64-mingw32
source_packages=(libpng1.6 libjpeg-turbo flac fftw3)

mkdir -p "$root"
source "$(dirname "$0")/lib/debian-sources.sh"
debian_sources_init "$root/apt"

key=""
declare -A versions
for package in "${source_packages[@]}"; do
    versions[$package]=$(debian_source_version "$package")
    [ -n "${versions[$package]}" ] || { echo "windows-deps: no source package $package" >&2; exit 1; }
    key+="${key:+_}$package-${versions[$package]}"
done
key=$(echo "$key" | tr ':~+' '...')

prefix="$root/$key"
if [ -e "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi

echo "windows-deps: building ${source_packages[*]} into $prefix" >&2
rm -rf "$prefix" "$prefix.work"
mkdir -p "$prefix.work" "$prefix"
work="$prefix.work"
start=$SECONDS

(
    cd "$work"
    for package in "${source_packages[@]}"; do
        debian_source_fetch "$package" "${versions[$package]}" "$package.fetch.log" || exit 1
    done
) || exit 1

source_dir() {
    find "$work" -mindepth 1 -maxdepth 1 -type d -name "$1-*" | head -n 1
}

cross_cmake=(
    -DCMAKE_SYSTEM_NAME=Windows
    -DCMAKE_SYSTEM_PROCESSOR=AMD64
    -DCMAKE_C_COMPILER=$host-gcc-posix
    -DCMAKE_CXX_COMPILER=$host-g++-posix
    -DCMAKE_RC_COMPILER=$host-windres
    -DCMAKE_FIND_ROOT_PATH="/usr/$host;$prefix"
    -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER
    -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY
    -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY
    -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_INSTALL_PREFIX="$prefix"
    -DCMAKE_POLICY_DEFAULT_CMP0074=NEW
)

run_logged() {
    local log=$1; shift
    "$@" > "$log" 2>&1 || { tail -n 60 "$log" >&2; echo "windows-deps: failed, see $log" >&2; exit 1; }
}

build_libpng() {
    local dir; dir=$(source_dir libpng1.6)
    run_logged "$work/libpng.log" cmake -S "$dir" -B "$work/libpng-build" "${cross_cmake[@]}" \
        -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DPNG_FRAMEWORK=OFF \
        -DZLIB_ROOT="/usr/$host"
    run_logged "$work/libpng-build.log" cmake --build "$work/libpng-build" -j "$jobs" --target install
}

build_libjpeg() {
    local dir; dir=$(source_dir libjpeg-turbo)
    run_logged "$work/libjpeg.log" cmake -S "$dir" -B "$work/libjpeg-build" "${cross_cmake[@]}" \
        -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF \
        -DCMAKE_ASM_NASM_COMPILER=nasm -DREQUIRE_SIMD=ON
    run_logged "$work/libjpeg-build.log" cmake --build "$work/libjpeg-build" -j "$jobs" --target install

    # JUCE (as Debian builds it against the system's libjpeg) includes jpegint.h, which
    # Debian's -dev package installs and an upstream install does not.
    cp "$dir/jpegint.h" "$prefix/include/"

    # With <windows.h> read first, jconfig.h leaves `boolean` to rpcndr.h's global
    # typedef; JUCE includes jpeglib.h inside a namespace of its own and names the type
    # there, so it is declared unconditionally (the same type, unsigned char).
    sed -i -e '/#ifndef __RPCNDR_H__/,/#endif/{/#ifndef __RPCNDR_H__/d;/#endif/d}' "$prefix/include/jconfig.h"
    grep -q '^typedef unsigned char boolean;' "$prefix/include/jconfig.h" \
        || { echo "windows-deps: jconfig.h has no boolean typedef to make unconditional" >&2; exit 1; }
}

build_flac() {
    local dir; dir=$(source_dir flac)
    # The CMake build: Debian's patch touches doc/Makefile.am, so the autotools build
    # would want automake. The stack protector's __stack_chk_fail is not in MinGW's C
    # runtime as linked here.
    run_logged "$work/flac.log" cmake -S "$dir" -B "$work/flac-build" "${cross_cmake[@]}" \
        -DBUILD_SHARED_LIBS=OFF -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF \
        -DBUILD_TESTING=OFF -DBUILD_DOCS=OFF -DINSTALL_MANPAGES=OFF -DWITH_OGG=OFF \
        -DWITH_STACK_PROTECTOR=OFF
    run_logged "$work/flac-build.log" cmake --build "$work/flac-build" -j "$jobs" --target install

    # A static libFLAC on Windows needs FLAC__NO_DLL wherever its headers are read,
    # which its flac.pc does not say.
    sed -i -e 's/^Cflags: \(.*\)$/Cflags: \1 -DFLAC__NO_DLL/' "$prefix/lib/pkgconfig/flac.pc"
    grep -q FLAC__NO_DLL "$prefix/lib/pkgconfig/flac.pc"
}

build_fftw() {
    local dir; dir=$(source_dir fftw3)
    mkdir -p "$work/fftw-build"
    # MinGW's C runtime has no posix_memalign: FFTW's own aligned allocator instead.
    (cd "$work/fftw-build" && run_logged "$work/fftw.log" "$dir/configure" --host=$host --prefix="$prefix" \
        CC=$host-gcc-posix --disable-shared --enable-static --enable-float --enable-sse2 --enable-avx --enable-avx2 \
        --enable-threads --with-our-malloc --disable-fortran --disable-doc --disable-maintainer-mode)
    run_logged "$work/fftw-build.log" make -C "$work/fftw-build" -j "$jobs" install
}

build_libpng
build_libjpeg
build_flac
build_fftw

rm -rf "$work"
touch "$prefix/.complete"
echo "windows-deps: built in $((SECONDS - start)) s" >&2
echo "$prefix"
