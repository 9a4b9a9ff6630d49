# Sourced by the scripts that fetch Debian source packages (scripts/windows-deps.sh,
# scripts/clap-headers.sh): apt state of their own, with a deb-src list derived from
# the machine's own apt sources, so the machine's apt set-up is left as it was and no
# archive is named anywhere but in the machine's own configuration.
#
#   debian_sources_init DIR     makes DIR the private apt state, derives its deb-src
#                               list, refreshes its indexes at most once a day and
#                               sets the array debian_apt_options for apt-get/apt-cache
#   debian_source_version PKG   prints the newest version of source package PKG
#   debian_source_fetch PKG VERSION LOG
#                               fetches and unpacks PKG=VERSION into the current folder

debian_sources_init() {
    local apt_dir=$1
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/archives/partial" "$apt_dir/sources.list.d"

    # Every deb entry of the machine's own sources, as a deb-src entry.
    local list="$apt_dir/sources.list" file line
    : > "$list.new"
    : > "$list.new.sources"

    for file in /etc/apt/sources.list.d/*.sources; do
        [ -e "$file" ] || continue
        sed -e 's/^Types:.*$/Types: deb-src/' "$file" >> "$list.new.sources"
        echo >> "$list.new.sources"
    done

    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -e "$file" ] || continue
        while read -r line; do
            case "$line" in
                deb\ *) echo "deb-src ${line#deb }" >> "$list.new" ;;
            esac
        done < "$file"
    done

    mv "$list.new" "$list"
    mv "$list.new.sources" "$apt_dir/sources.list.d/machine.sources"

    debian_apt_options=(
        -o "Dir::Etc::SourceList=$apt_dir/sources.list"
        -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
        -o "Dir::State=$apt_dir"
        -o "Dir::State::Lists=$apt_dir/lists"
        -o "Dir::State::status=/var/lib/dpkg/status"
        -o "Dir::Cache=$apt_dir"
        -o "Dir::Cache::Archives=$apt_dir/archives"
        -o "APT::Sandbox::User=root"
    )

    # The source indexes are refreshed at most once a day: the versions name the
    # folders the callers keep, and Debian 12's point releases change them rarely.
    local stamp="$apt_dir/updated"
    if [ ! -e "$stamp" ] || [ -n "$(find "$stamp" -mmin +1440)" ]; then
        apt-get "${debian_apt_options[@]}" update -qq >&2
        touch "$stamp"
    fi
}

debian_source_version() {
    apt-cache "${debian_apt_options[@]}" showsrc --only-source "$1" | sed -n 's/^Version: //p' \
        | while read -r version; do echo "$version"; done \
        | sort -V | tail -n 1
}

debian_source_fetch() {
    apt-get "${debian_apt_options[@]}" source -qq --only-source "$1=$2" > "$3" 2>&1 \
        || { cat "$3" >&2; return 1; }
}
