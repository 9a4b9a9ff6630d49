# Runs `cmake --install` of one component of the build in BUILD_DIR into a fresh
# staging root STAGE_DIR (as DESTDIR), so that nothing lands in the real home, and
# checks what landed there.
#
#   cmake -DBUILD_DIR=... -DSTAGE_DIR=... -DCOMPONENT=plugins -DFILES=/path/a,/path/b
#         -P CheckInstall.cmake
#       each of FILES (comma-separated) is installed;
#   cmake -DBUILD_DIR=... -DSTAGE_DIR=... -DCOMPONENT=presets -DPRESET_DIR=... -DBANK=presets/factory.json
#         -P CheckInstall.cmake
#       every preset of the bank is installed flat into PRESET_DIR as NAME.vstpreset,
#       and nothing else.

cmake_minimum_required (VERSION 3.22)

file (REMOVE_RECURSE "${STAGE_DIR}")

execute_process (COMMAND "${CMAKE_COMMAND}" -E env "DESTDIR=${STAGE_DIR}"
                         "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --component ${COMPONENT}
                 RESULT_VARIABLE install_result
                 OUTPUT_VARIABLE install_output
                 ERROR_VARIABLE install_output)

if (NOT install_result EQUAL 0)
    message (FATAL_ERROR "cmake --install failed:\n${install_output}")
endif()

if (COMPONENT STREQUAL "presets")
    file (READ "${BANK}" bank)
    string (JSON num_presets LENGTH "${bank}" presets)
    math (EXPR last "${num_presets} - 1")
    set (expected_files "")

    foreach (index RANGE ${last})
        string (JSON name GET "${bank}" presets ${index} name)
        list (APPEND expected_files "${PRESET_DIR}/${name}.vstpreset")
    endforeach()
else()
    string (REPLACE "," ";" expected_files "${FILES}")
endif()

set (missing "")
foreach (file IN LISTS expected_files)
    if (NOT EXISTS "${STAGE_DIR}${file}")
        string (APPEND missing "\n  ${file}")
    endif()
endforeach()

file (GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${STAGE_DIR}" "${STAGE_DIR}/*")
list (LENGTH installed num_installed)
list (LENGTH expected_files num_expected)
file (REMOVE_RECURSE "${STAGE_DIR}")

if (NOT missing STREQUAL "")
    message (FATAL_ERROR "Not installed:${missing}\n${install_output}")
endif()

# The presets are all that component holds; the plug-in bundles hold more files
# than the ones named.
if (COMPONENT STREQUAL "presets" AND NOT num_installed EQUAL num_expected)
    message (FATAL_ERROR "Installed ${num_installed} files for ${num_expected} presets: ${installed}")
endif()

message (STATUS "Installed the ${COMPONENT}: ${num_expected} files checked")
