# The CLAP plug-in: our own wrapper (Source/formats/clap/) around the same processor
# the other formats run, through the adapter the LV2 wrapper uses too
# (Source/formats/shared/). CLAP's headers are CLAP's own, from Debian's Qtractor
# sources, kept outside the work tree by scripts/clap-headers.sh.

# The newest folder scripts/clap-headers.sh made, unless one is given.
file (GLOB ondravell_clap_header_folders LIST_DIRECTORIES true "/var/cache/ondravell/clap-headers/*/include")
list (SORT ondravell_clap_header_folders COMPARE NATURAL ORDER DESCENDING)
list (GET ondravell_clap_header_folders 0 ondravell_default_clap_include_dir)
set (ONDRAVELL_CLAP_INCLUDE_DIR "${ondravell_default_clap_include_dir}" CACHE PATH
     "CLAP's headers (the include folder scripts/clap-headers.sh prints)")

if (NOT EXISTS "${ONDRAVELL_CLAP_INCLUDE_DIR}/clap/clap.h")
    message (FATAL_ERROR "No CLAP headers in \"${ONDRAVELL_CLAP_INCLUDE_DIR}\": run scripts/clap-headers.sh "
                         "(scripts/install-deps.sh does) or set ONDRAVELL_CLAP_INCLUDE_DIR")
endif()
