#!/usr/bin/env bash
# The CLAP headers the CLAP wrapper is built against: CLAP's own, as Debian's source
# package of Qtractor carries them (src/clap/include, MIT). The source package comes
# through `apt-get source` with the deb-src list derived from the machine's own apt
# sources (scripts/lib/debian-sources.sh); its headers are kept in a folder outside the
# work tree named after the source version, and reused while that version stays.
#
#   scripts/clap-headers.sh        prints the include folder (the last line), making it first if needed
#
# ONDRAVELL_CLAP_HEADERS_ROOT (default /var/cache/ondravell/clap-headers) holds the
# folders: <root>/<qtractor source version>/include.
set -euo pipefail

root=${ONDRAVELL_CLAP_HEADERS_ROOT:-/var/cache/ondravell/clap-headers}
source_package=qtractor

mkdir -p "$root"
source "$(dirname "$0")/lib/debian-sources.sh"
debian_sources_init "$root/apt"

version=$(debian_source_version "$source_package")
[ -n "$version" ] || { echo "clap-headers: no source package $source_package" >&2; exit 1; }

prefix="$root/$(echo "$version" | tr ':~+' '...')"
if [ -e "$prefix/.complete" ]; then
    echo "$prefix/include"
    exit 0
fi

echo "clap-headers: fetching $source_package $version for its CLAP headers" >&2
rm -rf "$prefix" "$prefix.work"
mkdir -p "$prefix.work"
work="$prefix.work"

(cd "$work" && debian_source_fetch "$source_package" "$version" fetch.log) || exit 1

source_dir=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name "$source_package-*" | head -n 1)
headers="$source_dir/src/clap/include"
[ -e "$headers/clap/clap.h" ] || { echo "clap-headers: $source_package $version has no $headers/clap/clap.h" >&2; exit 1; }

mkdir -p "$prefix"
cp -a "$headers" "$prefix/include"
[ -e "$source_dir/src/clap/LICENSE" ] && cp "$source_dir/src/clap/LICENSE" "$prefix/LICENSE"
rm -rf "$work"
touch "$prefix/.complete"
echo "$prefix/include"
