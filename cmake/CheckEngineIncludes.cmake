# Stops the build when a file of the engine includes anything of ours from outside
# its folder, or a JUCE module other than juce_core and juce_audio_basics: the engine
# depends on no code of the plug-in, the parameters, the editor or a format. Its
# include path reaches none of those; this catches the relative paths that would.
#
#   cmake -DFOLDER=Source/engine [-DALLOWED=Source/platform] -P cmake/CheckEngineIncludes.cmake
#
# A quoted include must name a file inside FOLDER, relative to the file that
# includes it, or a file of one of the ALLOWED folders (the libraries the engine
# links, whose own folder is on its include path); an include in angle brackets is
# the system's, FFTW's or JUCE's.

cmake_minimum_required (VERSION 3.22)

if (NOT IS_DIRECTORY "${FOLDER}")
    message (FATAL_ERROR "CheckEngineIncludes: no folder \"${FOLDER}\"")
endif()

get_filename_component (folder "${FOLDER}" REALPATH)
set (allowed_juce_modules juce_core juce_audio_basics)

file (GLOB_RECURSE files "${folder}/*.h" "${folder}/*.cpp")
set (outside "")

foreach (file IN LISTS files)
    get_filename_component (file_dir "${file}" DIRECTORY)
    file (STRINGS "${file}" include_lines REGEX "^[ \t]*#[ \t]*include")

    foreach (line IN LISTS include_lines)
        if (line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
            set (name "${CMAKE_MATCH_1}")
            get_filename_component (included "${name}" ABSOLUTE BASE_DIR "${file_dir}")
            string (FIND "${included}/" "${folder}/" at)
            set (found FALSE)

            if (at EQUAL 0 AND EXISTS "${included}")
                set (found TRUE)
            else()
                foreach (allowed_folder IN LISTS ALLOWED)
                    if (EXISTS "${allowed_folder}/${name}" AND NOT name MATCHES "\\.\\.")
                        set (found TRUE)
                    endif()
                endforeach()
            endif()

            if (NOT found)
                list (APPEND outside "${file}: \"${name}\"")
            endif()
        elseif (line MATCHES "^[ \t]*#[ \t]*include[ \t]*<(juce_[^/>]+)/")
            if (NOT CMAKE_MATCH_1 IN_LIST allowed_juce_modules)
                list (APPEND outside "${file}: <${CMAKE_MATCH_1}/...>")
            endif()
        endif()
    endforeach()
endforeach()

if (outside)
    list (JOIN outside "\n  " listed)
    message (FATAL_ERROR "The engine includes from outside its folder (it may use its own files, "
                         "the system's, FFTW and the juce_core and juce_audio_basics headers alone):\n  ${listed}")
endif()
