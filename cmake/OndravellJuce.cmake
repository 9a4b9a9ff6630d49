# Shared build settings for the plug-in, its tests and its tools.

find_package (Threads REQUIRED)

# Debian's JUCE leaves out the bundled image and compression libraries; the
# system ones take their place wherever juce_graphics or juce_core are compiled.
add_library (ondravell_system_libraries INTERFACE)
target_link_libraries (ondravell_system_libraries INTERFACE PNG::PNG JPEG::JPEG ZLIB::ZLIB Threads::Threads)

# Warnings are errors in our own sources only: JUCE's module sources and the
# generated binary data are compiled into the same targets, so the flags go on
# our files rather than on the targets.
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
            set_property (SOURCE "${absolute}" TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS -Wall -Wextra -Werror)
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
