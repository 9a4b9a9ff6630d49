# Runs the install step of the plug-ins into a staging root (DESTDIR) and
# checks that each built format landed in its folder.
#
#   cmake -DBUILD_DIR=... -DSTAGE_DIR=... -DVST3_DIR=... -DLV2_DIR=... -DVST_DIR=...
#         -DFORMATS=VST3,LV2,VST -P CheckInstall.cmake

cmake_minimum_required (VERSION 3.22)

include ("${CMAKE_CURRENT_LIST_DIR}/../../cmake/OndravellStageInstall.cmake")
ondravell_stage_install (plugins)

string (REPLACE "," ";" formats "${FORMATS}")

set (expected_files "")
if ("VST3" IN_LIST formats)
    list (APPEND expected_files "${VST3_DIR}/Ondravell.vst3/Contents/x86_64-linux/Ondravell.so")
endif()
if ("LV2" IN_LIST formats)
    list (APPEND expected_files "${LV2_DIR}/Ondravell.lv2/manifest.ttl"
                                "${LV2_DIR}/Ondravell.lv2/dsp.ttl"
                                "${LV2_DIR}/Ondravell.lv2/ui.ttl"
                                "${LV2_DIR}/Ondravell.lv2/presets.ttl"
                                "${LV2_DIR}/Ondravell.lv2/libOndravell.so")
endif()
if ("VST" IN_LIST formats)
    list (APPEND expected_files "${VST_DIR}/Ondravell.so")
endif()

set (missing "")
foreach (file IN LISTS expected_files)
    if (NOT EXISTS "${STAGE_DIR}${file}")
        string (APPEND missing "\n  ${file}")
    endif()
endforeach()

file (REMOVE_RECURSE "${STAGE_DIR}")

if (NOT missing STREQUAL "")
    message (FATAL_ERROR "Not installed:${missing}\n${install_output}")
endif()

message (STATUS "Installed: ${formats}")
