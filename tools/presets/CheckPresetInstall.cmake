# Runs `cmake --install` of the factory presets into a staging root (DESTDIR) and
# checks that every VST3 preset of the bank lies flat in the preset folder.
#
#   cmake -DBUILD_DIR=... -DSTAGE_DIR=... -DPRESET_DIR=... -DBANK=presets/factory.json
#         -P CheckPresetInstall.cmake

cmake_minimum_required (VERSION 3.22)

include ("${CMAKE_CURRENT_LIST_DIR}/../../cmake/OndravellStageInstall.cmake")
ondravell_stage_install (presets)

file (READ "${BANK}" bank)
string (JSON num_presets LENGTH "${bank}" presets)
math (EXPR last "${num_presets} - 1")
set (missing "")

foreach (index RANGE ${last})
    string (JSON name GET "${bank}" presets ${index} name)

    if (NOT EXISTS "${STAGE_DIR}${PRESET_DIR}/${name}.vstpreset")
        string (APPEND missing "\n  ${PRESET_DIR}/${name}.vstpreset")
    endif()
endforeach()

file (GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${STAGE_DIR}" "${STAGE_DIR}/*")
list (LENGTH installed num_installed)
file (REMOVE_RECURSE "${STAGE_DIR}")

if (NOT missing STREQUAL "")
    message (FATAL_ERROR "Not installed:${missing}\n${install_output}")
endif()

if (NOT num_installed EQUAL num_presets)
    message (FATAL_ERROR "Installed ${num_installed} files for ${num_presets} presets: ${installed}")
endif()

message (STATUS "Installed ${num_presets} VST3 presets into ${PRESET_DIR}")
