# The LV2 plug-in: our own wrapper (Source/formats/lv2/) around the same
# processor the other formats run, on the plain C interface of Debian's lv2-dev.
# Its descriptions are written at build time from the parameter table by
# ondravell-lv2-description, with the factory bank as its presets; the build fails
# if they cannot be written.

set (ONDRAVELL_LV2_HOMEPAGE "${ondravell_homepage}" CACHE STRING "The maker's homepage in the LV2 description")

pkg_check_modules (LV2 REQUIRED lv2)

# The wrapper's code, apart from the plug-in binary, so that the unit tests (and
# their sanitized builds, which build no formats) drive it through its entry points.
# The adapter it shares with the CLAP wrapper is compiled into each wrapper's own
# objects, hidden in each binary like the rest.
add_library (OndravellLv2Wrapper OBJECT
    ${ondravell_wrapper_adapter_sources}
    Source/formats/lv2/Lv2ControlPorts.cpp
    Source/formats/lv2/Lv2Entry.cpp
    Source/formats/lv2/Lv2OtherCopyUi.cpp
    Source/formats/lv2/Lv2PluginInstance.cpp
    Source/formats/lv2/Lv2UiInstance.cpp)
ondravell_link_plugin_code (OndravellLv2Wrapper PUBLIC)
# The plug-in's URI, the wrapper's own (Lv2Uris in Lv2Ports.h), for everything that
# compiles the wrapper's headers; the description generator below gets the same.
target_compile_definitions (OndravellLv2Wrapper PUBLIC ONDRAVELL_LV2_URI="${ondravell_lv2_uri}")
target_include_directories (OndravellLv2Wrapper SYSTEM PUBLIC ${LV2_INCLUDE_DIRS})
# dl_iterate_phdr, dlopen: finding the other loaded copy of the binary (Lv2OtherCopyUi).
target_link_libraries (OndravellLv2Wrapper PUBLIC ${CMAKE_DL_LIBS})
set_target_properties (OndravellLv2Wrapper PROPERTIES
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
ondravell_enable_strict_warnings (OndravellLv2Wrapper)

# A module of the wrapper's objects as hosts load it: the plug-in binary below, and
# the tests' own copy of it in the sanitizer trees (tests/CMakeLists.txt). It
# exports LV2's two entry points and nothing else (Lv2Exports.map), so that no
# symbol of one loaded copy stands in for another's and strict validators pass it.
function (ondravell_make_lv2_module target)
    set (exports "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../Source/formats/lv2/Lv2Exports.map")
    target_link_libraries (${target} PRIVATE OndravellLv2Wrapper)
    target_link_options (${target} PRIVATE "LINKER:--version-script=${exports}")
    set_property (TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${exports}")
    ondravell_check_engine_boundary (${target} OndravellLv2Wrapper)
    set_target_properties (${target} PROPERTIES
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
endfunction()

if (NOT "LV2" IN_LIST ONDRAVELL_FORMATS)
    return()
endif()

# LV2 knows a plug-in's version as two numbers, minor and micro, and takes a minor
# of 0 or any odd minor or micro for a development build. The project's version
# MAJOR.MINOR.PATCH becomes minor = 100 * MAJOR + 2 * MINOR and micro = 2 * PATCH:
# always even, never 0, and growing with every release (1.0.0 is 100.0, 1.1.0 is
# 102.0, 1.1.2 is 102.4, 2.0.0 is 200.0), so hosts that keep the newest of two
# installed copies pick the newer release. A MINOR of 50 or more would overtake
# the next MAJOR, hence the check.
if (PROJECT_VERSION_MINOR GREATER_EQUAL 50)
    message (FATAL_ERROR "The LV2 version mapping needs a minor project version below 50")
endif()

math (EXPR ondravell_lv2_minor_version "100 * ${PROJECT_VERSION_MAJOR} + 2 * ${PROJECT_VERSION_MINOR}")
math (EXPR ondravell_lv2_micro_version "2 * ${PROJECT_VERSION_PATCH}")

add_executable (ondravell-lv2-description
    Source/formats/lv2/GenerateLv2Description.cpp
    Source/formats/lv2/Lv2Description.cpp)
ondravell_link_plugin_code (ondravell-lv2-description PRIVATE)
# The bank's one reader, which the renderer and make-presets use too (tools/presets),
# and the URI definition that comes with the wrapper's headers.
target_link_libraries (ondravell-lv2-description PRIVATE OndravellFactoryBank)
target_compile_definitions (ondravell-lv2-description PRIVATE ONDRAVELL_LV2_URI="${ondravell_lv2_uri}")
target_compile_definitions (ondravell-lv2-description PRIVATE
    ONDRAVELL_LV2_HOMEPAGE="${ONDRAVELL_LV2_HOMEPAGE}"
    ONDRAVELL_LV2_MINOR_VERSION=${ondravell_lv2_minor_version}
    ONDRAVELL_LV2_MICRO_VERSION=${ondravell_lv2_micro_version})
ondravell_enable_strict_warnings (ondravell-lv2-description)

add_library (Ondravell_LV2 MODULE $<TARGET_OBJECTS:OndravellLv2Wrapper>)
ondravell_make_lv2_module (Ondravell_LV2)
set_target_properties (Ondravell_LV2 PROPERTIES
    OUTPUT_NAME Ondravell
    LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/Ondravell_artefacts/$<CONFIG>/LV2/Ondravell.lv2")
target_link_options (Ondravell_LV2 PRIVATE -Wl,--no-undefined)
ondravell_enable_strict_warnings (Ondravell_LV2)

add_custom_command (TARGET Ondravell_LV2 POST_BUILD
    COMMAND ondravell-lv2-description "$<TARGET_FILE_DIR:Ondravell_LV2>" "$<TARGET_FILE_NAME:Ondravell_LV2>"
                                      "${ONDRAVELL_FACTORY_BANK}"
    VERBATIM)
add_dependencies (Ondravell_LV2 ondravell-lv2-description)

# A changed bank links the binary again, which writes the descriptions again.
set_property (TARGET Ondravell_LV2 APPEND PROPERTY LINK_DEPENDS "${ONDRAVELL_FACTORY_BANK}")

# The bundle folder, for the tests and the install steps.
set (ondravell_lv2_bundle "$<TARGET_FILE_DIR:Ondravell_LV2>")
