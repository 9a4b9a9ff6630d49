# The CLAP plug-in: our own wrapper (Source/formats/clap/) around the same processor
# the other formats run, through the adapter the LV2 wrapper uses too
# (Source/formats/shared/). CLAP's headers are CLAP's own, from Debian's Qtractor
# sources, kept outside the work tree by scripts/clap-headers.sh.

# The newest folder scripts/clap-headers.sh made, unless one is given.
file (GLOB ondravell_clap_header_folders LIST_DIRECTORIES true "/var/cache/ondravell/clap-headers/*/include")
set (ondravell_default_clap_include_dir "")
if (ondravell_clap_header_folders)
    list (SORT ondravell_clap_header_folders COMPARE NATURAL ORDER DESCENDING)
    list (GET ondravell_clap_header_folders 0 ondravell_default_clap_include_dir)
endif()
set (ONDRAVELL_CLAP_INCLUDE_DIR "${ondravell_default_clap_include_dir}" CACHE PATH
     "CLAP's headers (the include folder scripts/clap-headers.sh prints)")

if (NOT EXISTS "${ONDRAVELL_CLAP_INCLUDE_DIR}/clap/clap.h")
    if ("CLAP" IN_LIST ONDRAVELL_FORMATS)
        message (FATAL_ERROR "No CLAP headers in \"${ONDRAVELL_CLAP_INCLUDE_DIR}\": run scripts/clap-headers.sh "
                             "(scripts/install-deps.sh does) or set ONDRAVELL_CLAP_INCLUDE_DIR")
    endif()

    message (STATUS "Ondravell: no CLAP headers, the CLAP wrapper is left out")
    return()
endif()

# The wrapper's code, apart from the plug-in binary, so that tests and the sanitizer
# trees can build modules of their own from it; the adapter it shares with the LV2
# wrapper is compiled into its own objects, hidden in the binary like the rest.
add_library (OndravellClapWrapper OBJECT
    ${ondravell_wrapper_adapter_sources}
    Source/formats/clap/ClapEditor.cpp
    Source/formats/clap/ClapEntry.cpp
    Source/formats/clap/ClapExtensions.cpp
    Source/formats/clap/ClapOutgoingEvents.cpp
    Source/formats/clap/ClapPlugin.cpp)
ondravell_link_plugin_code (OndravellClapWrapper PUBLIC)
target_include_directories (OndravellClapWrapper SYSTEM PUBLIC "${ONDRAVELL_CLAP_INCLUDE_DIR}")
target_compile_definitions (OndravellClapWrapper PRIVATE
    ONDRAVELL_VERSION="${PROJECT_VERSION}"
    ONDRAVELL_HOMEPAGE="${ondravell_homepage}")
set_target_properties (OndravellClapWrapper PROPERTIES
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
ondravell_enable_strict_warnings (OndravellClapWrapper)

# A module of the wrapper's objects as hosts load it: the plug-in binary below, and
# a test's own copy of it in the sanitizer trees. It exports clap_entry and nothing
# else (ClapExports.map on Linux; on Windows only what is marked for export is).
function (ondravell_make_clap_module target)
    target_link_libraries (${target} PRIVATE OndravellClapWrapper)
    ondravell_check_engine_boundary (${target} OndravellClapWrapper)
    set_target_properties (${target} PROPERTIES
        PREFIX ""
        SUFFIX ".clap"
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)

    if (CMAKE_SYSTEM_NAME STREQUAL "Linux")
        set (exports "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../Source/formats/clap/ClapExports.map")
        target_link_options (${target} PRIVATE "LINKER:--version-script=${exports}")
        set_property (TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${exports}")
    endif()
endfunction()

# Without the CLAP format the wrapper is built only for what asks for it.
if (NOT "CLAP" IN_LIST ONDRAVELL_FORMATS)
    set_target_properties (OndravellClapWrapper PROPERTIES EXCLUDE_FROM_ALL ON)
    return()
endif()

add_library (Ondravell_CLAP MODULE $<TARGET_OBJECTS:OndravellClapWrapper>)
ondravell_make_clap_module (Ondravell_CLAP)
set_target_properties (Ondravell_CLAP PROPERTIES
    OUTPUT_NAME Ondravell
    LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/Ondravell_artefacts/$<CONFIG>/CLAP")

if (ONDRAVELL_SANITIZERS)
    # The sanitizers' runtime comes with the program that loads the module.
    target_link_options (Ondravell_CLAP PRIVATE -Wl,-z,undefs)
else()
    target_link_options (Ondravell_CLAP PRIVATE -Wl,--no-undefined)
endif()

ondravell_enable_strict_warnings (Ondravell_CLAP)
