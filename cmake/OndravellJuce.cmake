# Shared build settings for the plug-in, its tests and its tools.

find_package (Threads REQUIRED)

# What every target that compiles JUCE's modules shares: the JUCE options we build
# with and, since Debian's JUCE leaves out its bundled image and compression
# libraries, the system ones in their place. The plug-in, its tests, the host
# tests and the tools all link this one target.
add_library (ondravell_juce_settings INTERFACE)
target_compile_definitions (ondravell_juce_settings INTERFACE
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0)
target_link_libraries (ondravell_juce_settings INTERFACE
    PNG::PNG JPEG::JPEG ZLIB::ZLIB Threads::Threads
    juce::juce_recommended_config_flags)

# Warnings are errors in our own sources only: JUCE's module sources and the
# generated binary data are compiled into the same targets, so the flags go on
# our files rather than on the targets. Besides -Wall -Wextra they are the warnings
# JUCE recommends for code built on it (shadowing, sign conversion, and the like).
# Our sources are also compiled without floating-point contraction, on every
# architecture: the parameters' mapping, the state's printed values and the reverb
# must give the same bits everywhere, and a fused multiply-add (which GCC makes by
# default where the processor has one, as on aarch64) rounds once instead of twice.
function (ondravell_enable_strict_warnings target)
    get_target_property (sources ${target} SOURCES)
    get_target_property (target_dir ${target} SOURCE_DIR)
    foreach (source IN LISTS sources)
        if (source MATCHES "^\\$<")
            continue()
        endif()
        get_filename_component (absolute "${source}" ABSOLUTE BASE_DIR "${target_dir}")
        string (FIND "${absolute}" "${CMAKE_SOURCE_DIR}/" in_project)
        string (FIND "${absolute}" "${CMAKE_BINARY_DIR}/" in_build)
        if (in_project EQUAL 0 AND NOT in_build EQUAL 0 AND absolute MATCHES "\\.(cpp|c)$")
            set_property (SOURCE "${absolute}" TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS -ffp-contract=off -Wall -Wextra "$<TARGET_PROPERTY:juce::juce_recommended_warning_flags,INTERFACE_COMPILE_OPTIONS>" -Werror)
        endif()
    endforeach()
endfunction()

# Links a program to the plug-in's shared code, compiled with the plug-in's own
# definitions and include paths, the way JUCE links its format wrappers to it.
function (ondravell_link_plugin_code target scope)
    target_include_directories (${target} ${scope} $<TARGET_PROPERTY:Ondravell,INCLUDE_DIRECTORIES>)
    target_compile_definitions (${target} ${scope} $<TARGET_PROPERTY:Ondravell,COMPILE_DEFINITIONS>)
    target_link_libraries (${target} ${scope} Ondravell OndravellResources)
endfunction()

# JUCE's modules compiled once, into a static library, for the test programs that
# host plug-ins. A JUCE module target compiles its sources into every target that
# links it, and each module is one large translation unit, so two programs that link
# the same modules with the same JUCE options would compile them twice. They link
# this library instead: its modules are linked privately (so their sources stay in
# it), and the library hands on the include paths and definitions its modules were
# compiled with, as JUCE hands on a plug-in's shared code to its format wrappers.
#   ondravell_add_juce_library (name MODULES juce::... DEFINITIONS JUCE_...=1 ...)
function (ondravell_add_juce_library name)
    cmake_parse_arguments (PARSE_ARGV 1 arg "" "" "MODULES;DEFINITIONS")
    add_library (${name} STATIC)
    target_link_libraries (${name} PRIVATE ${arg_MODULES} ondravell_juce_settings)
    target_compile_definitions (${name} PRIVATE ${arg_DEFINITIONS})
    target_include_directories (${name} INTERFACE $<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>)
    target_compile_definitions (${name} INTERFACE $<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>)
endfunction()

# Compiles a target's own sources against JUCE modules' headers without compiling the
# modules: a JUCE module target compiles its sources into every target that links it,
# so a library linked into programs that compile the modules already would bring them
# a second copy of JUCE. The headers get the definitions those programs compile them
# with (the modules' own, ondravell_juce_settings' and JUCE's recommended configuration),
# so that no JUCE class differs between the library's objects and theirs. Nothing of
# this reaches the library's users, nor JUCE's include folder: a program without JUCE
# may link the library and use what of it needs no JUCE.
#   ondravell_compile_against_juce_headers (target juce::juce_core juce::juce_audio_basics ...)
function (ondravell_compile_against_juce_headers target)
    foreach (module IN LISTS ARGN)
        target_include_directories (${target} PRIVATE $<TARGET_PROPERTY:${module},INTERFACE_INCLUDE_DIRECTORIES>)
        target_compile_definitions (${target} PRIVATE $<TARGET_PROPERTY:${module},INTERFACE_COMPILE_DEFINITIONS>)
    endforeach()

    target_compile_definitions (${target} PRIVATE $<TARGET_PROPERTY:ondravell_juce_settings,INTERFACE_COMPILE_DEFINITIONS>)
    target_compile_options (${target} PRIVATE $<TARGET_PROPERTY:juce::juce_recommended_config_flags,INTERFACE_COMPILE_OPTIONS>)
endfunction()
