# JUCE's own code, where it must change: the VST3 wrapper, the renderer's FLAC
# reader and, on Linux, the plug-in's X11 window code are built from a copy of the
# JUCE modules they come from, made in the build tree at configure time and changed
# there by the patches in cmake/juce-patches/ (each says what it mends and why).
# The system's JUCE is never touched; every other target builds from it.
#
#   vst3-state-bounds.patch     juce_audio_plugin_client: the VST3 wrapper's state
#                               loaders check every length and offset they read
#   vst3-process-no-copy.patch  juce_audio_processors: no channel-mapping copy (and
#                               so no allocation) in every process call
#   flac-reader-no-seek.patch   juce_audio_formats: the FLAC reader, which only the
#                               renderer compiles, decodes on instead of seeking
#   x11-window-manager-atoms.patch
#                               juce_gui_basics: the window-manager atoms JUCE uses
#                               unchecked are made when it opens its X display, on
#                               its own connection (Linux only, the plug-in's shared
#                               code only)
#
# ONDRAVELL_JUCE_PATCHES=OFF builds all of them from the system's JUCE as it is, to
# see what the patches mend (the state and real-time host tests, the damaged FLAC
# render test and, on an X server without a window manager, the editor and bare
# display host tests fail then).

option (ONDRAVELL_JUCE_PATCHES "Build the VST3 wrapper, the renderer's FLAC reader and (on Linux) the plug-in's X11 window code from a patched copy of JUCE's modules (cmake/juce-patches/)" ON)

set (ondravell_juce_patches
    "${CMAKE_CURRENT_LIST_DIR}/juce-patches/vst3-state-bounds.patch"
    "${CMAKE_CURRENT_LIST_DIR}/juce-patches/vst3-process-no-copy.patch"
    "${CMAKE_CURRENT_LIST_DIR}/juce-patches/flac-reader-no-seek.patch"
    "${CMAKE_CURRENT_LIST_DIR}/juce-patches/x11-window-manager-atoms.patch")

# The modules the patches change, and in them the files they change.
set (ondravell_patched_juce_modules juce_audio_plugin_client juce_audio_processors juce_audio_formats juce_gui_basics)
set (ondravell_patched_juce_files
    juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp
    juce_audio_processors/format_types/juce_VST3Common.h
    juce_audio_formats/codecs/juce_FlacAudioFormat.cpp
    juce_gui_basics/native/x11/juce_linux_XWindowSystem.cpp)

set (ondravell_patched_juce_dir "${CMAKE_BINARY_DIR}/juce-patched/modules")

# Makes the copy and applies the patches, unless a copy made from the same JUCE
# and the same patches is there already (so that a new configure does not touch
# the files and rebuild the wrapper).
function (ondravell_make_patched_juce_copy)
    find_program (ONDRAVELL_PATCH_PROGRAM patch REQUIRED)

    set (fingerprint "${JUCE_MODULES_DIR};${JUCE_VERSION}")

    foreach (patch_file IN LISTS ondravell_juce_patches)
        file (SHA256 "${patch_file}" patch_hash)
        string (APPEND fingerprint ";${patch_hash}")
    endforeach()

    set (stamp "${ondravell_patched_juce_dir}/../applied-patches.txt")

    if (EXISTS "${stamp}")
        file (READ "${stamp}" applied)

        if (applied STREQUAL fingerprint)
            return()
        endif()
    endif()

    file (REMOVE_RECURSE "${ondravell_patched_juce_dir}" "${stamp}")

    foreach (module IN LISTS ondravell_patched_juce_modules)
        file (COPY "${JUCE_MODULES_DIR}/${module}" DESTINATION "${ondravell_patched_juce_dir}")
    endforeach()

    # JUCE's sources have CRLF line ends, the patches (as git keeps text) LF ones:
    # the files the patches change get LF ends first, which the compiler does not mind.
    foreach (source IN LISTS ondravell_patched_juce_files)
        file (READ "${ondravell_patched_juce_dir}/${source}" text)
        string (REPLACE "\r\n" "\n" text "${text}")
        file (WRITE "${ondravell_patched_juce_dir}/${source}" "${text}")
    endforeach()

    foreach (patch_file IN LISTS ondravell_juce_patches)
        execute_process (COMMAND "${ONDRAVELL_PATCH_PROGRAM}" -p1 --batch --forward --no-backup-if-mismatch
                                 -d "${ondravell_patched_juce_dir}" -i "${patch_file}"
                         RESULT_VARIABLE result
                         OUTPUT_VARIABLE output
                         ERROR_VARIABLE output)

        if (NOT result EQUAL 0)
            message (FATAL_ERROR "Ondravell: ${patch_file} does not apply to JUCE ${JUCE_VERSION} in ${JUCE_MODULES_DIR}:\n${output}")
        endif()
    endforeach()

    file (WRITE "${stamp}" "${fingerprint}")
endfunction()

# The VST3 target compiles the wrapper sources from the copy, and finds the copy's
# module headers before the system's (the wrapper includes juce_VST3Common.h as
# <juce_audio_processors/format_types/juce_VST3Common.h>).
function (ondravell_build_vst3_from_patched_juce)
    if (NOT ONDRAVELL_JUCE_PATCHES OR NOT TARGET Ondravell_VST3)
        return()
    endif()

    ondravell_make_patched_juce_copy()

    get_target_property (wrapper_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
    list (TRANSFORM wrapper_sources REPLACE "^${JUCE_MODULES_DIR}/" "${ondravell_patched_juce_dir}/")
    set_property (TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES ${wrapper_sources})

    target_include_directories (Ondravell_VST3 BEFORE PRIVATE "${ondravell_patched_juce_dir}")

    set_property (DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ondravell_juce_patches})
    message (STATUS "Ondravell: the VST3 is built from JUCE patched by cmake/juce-patches/ (${ondravell_patched_juce_dir})")
endfunction()

# The source of JUCE's FLAC reader that a file including it compiles (the renderer's
# FlacFormat.cpp), as ONDRAVELL_JUCE_FLAC_READER_SOURCE: the patched copy's.
function (ondravell_use_patched_flac_reader source_file)
    set (reader juce_audio_formats/codecs/juce_FlacAudioFormat.cpp)

    if (ONDRAVELL_JUCE_PATCHES)
        ondravell_make_patched_juce_copy()
        set (path "${ondravell_patched_juce_dir}/${reader}")
        set_property (DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ondravell_juce_patches})
    else()
        set (path "${JUCE_MODULES_DIR}/${reader}")
    endif()

    set_property (SOURCE "${source_file}" APPEND PROPERTY COMPILE_DEFINITIONS "ONDRAVELL_JUCE_FLAC_READER_SOURCE=\"${path}\"")
    set_property (SOURCE "${source_file}" APPEND PROPERTY OBJECT_DEPENDS "${path}")
endfunction()

# The plug-in's shared code (Ondravell, which every format links and which alone
# compiles juce_gui_basics for them) compiles the module from the copy, on Linux,
# where its X11 window code is. juce_gui_basics is one target for the whole tree, so
# its sources choose the copy only for a target marked ONDRAVELL_PATCHED_JUCE_GUI:
# the host test programs, which compile JUCE's windowing as hosts of their own, keep
# the system's.
function (ondravell_build_plugin_gui_from_patched_juce)
    if (NOT ONDRAVELL_JUCE_PATCHES OR NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
        return()
    endif()

    ondravell_make_patched_juce_copy()

    get_target_property (module_sources juce_gui_basics INTERFACE_SOURCES)
    set (chosen_sources)

    foreach (source IN LISTS module_sources)
        string (REGEX REPLACE "^${JUCE_MODULES_DIR}/" "${ondravell_patched_juce_dir}/" patched "${source}")
        list (APPEND chosen_sources "$<IF:$<BOOL:$<TARGET_PROPERTY:ONDRAVELL_PATCHED_JUCE_GUI>>,${patched},${source}>")
    endforeach()

    set_property (TARGET juce_gui_basics PROPERTY INTERFACE_SOURCES ${chosen_sources})
    set_property (TARGET Ondravell PROPERTY ONDRAVELL_PATCHED_JUCE_GUI ON)

    set_property (DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ondravell_juce_patches})
    message (STATUS "Ondravell: the plug-in's X11 window code is built from JUCE patched by cmake/juce-patches/ (${ondravell_patched_juce_dir})")
endfunction()
