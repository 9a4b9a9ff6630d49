# Reads the plug-in definitions JUCE generated for the build (Defs.txt) and
# checks the AAX identity in them; then lets JUCE's own tool write the Windows
# version resource from the build's identity (Info.txt) and checks that too.
#
#   cmake -DDEFS_FILE=... -DINFO_FILE=... -DJUCEAIDE=... -DWORK_DIR=... -DVERSION=x.y.z -P CheckPluginDefinitions.cmake

cmake_minimum_required (VERSION 3.22)

set (failures "")

# The project's version as each form shows it: "x.y.z", JUCE's version code and the
# version resource's four numbers.
string (REPLACE "." ";" version_parts "${VERSION}")
list (GET version_parts 0 version_major)
list (GET version_parts 1 version_minor)
list (GET version_parts 2 version_patch)
math (EXPR version_code "(${version_major} << 16) + (${version_minor} << 8) + ${version_patch}" OUTPUT_FORMAT HEXADECIMAL)
set (version_commas "${version_major},${version_minor},${version_patch},0")

function (expect_equal what actual expected)
    if (NOT "${actual}" STREQUAL "${expected}")
        set (failures "${failures}\n  ${what}: got '${actual}', expected '${expected}'" PARENT_SCOPE)
    endif()
endfunction()

#==============================================================================
file (READ "${DEFS_FILE}" defs_text)
string (ASCII 30 record_separator)
string (ASCII 31 unit_separator)
set (definitions "")
if (defs_text MATCHES "MODULE_DEFINITIONS${unit_separator}([^${record_separator}]*)")
    set (definitions "${CMAKE_MATCH_1}")
endif()

if (definitions STREQUAL "")
    message (FATAL_ERROR "No MODULE_DEFINITIONS record in ${DEFS_FILE}")
endif()

# NAME=VALUE pairs; the channel configurations hold commas, not semicolons, so
# the list splits cleanly.
foreach (definition IN LISTS definitions)
    if (definition MATCHES "^([A-Za-z0-9_]+)=(.*)$")
        set (def_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
    endif()
endforeach()

# Resolves the aliases JUCE uses (JucePlugin_AAXProductId=JucePlugin_PluginCode).
function (resolve name out_var)
    set (value "${def_${name}}")
    while (value MATCHES "^JucePlugin_[A-Za-z0-9_]+$" AND DEFINED def_${value})
        set (value "${def_${value}}")
    endwhile()
    set (${out_var} "${value}" PARENT_SCOPE)
endfunction()

function (four_cc text out_var)
    set (hex "0x")
    foreach (index RANGE 0 3)
        string (SUBSTRING "${text}" ${index} 1 char)
        string (HEX "${char}" char_hex)
        string (APPEND hex "${char_hex}")
    endforeach()
    set (${out_var} "${hex}" PARENT_SCOPE)
endfunction()

four_cc ("HbRk" hbrk)
four_cc ("OdVl" odvl)

set (checks
    "JucePlugin_AAXIdentifier|example.halvenbrook.Ondravell"
    "JucePlugin_AAXManufacturerCode|${hbrk}"
    "JucePlugin_AAXProductId|${odvl}"
    "JucePlugin_AAXCategory|0"
    "JucePlugin_AAXDisableBypass|0"
    "JucePlugin_AAXDisableMultiMono|0"
    "JucePlugin_AAXDisableAudioSuite|0"
    "JucePlugin_Name|\"Ondravell\""
    "JucePlugin_Desc|\"Ondravell\""
    "JucePlugin_Manufacturer|\"Halvenbrook\""
    "JucePlugin_ManufacturerWebsite|\"\""
    "JucePlugin_ManufacturerEmail|\"\""
    "JucePlugin_ManufacturerCode|${hbrk}"
    "JucePlugin_PluginCode|${odvl}"
    "JucePlugin_VersionString|\"${VERSION}\""
    "JucePlugin_VersionCode|${version_code}"
    "JucePlugin_IsSynth|0"
    "JucePlugin_WantsMidiInput|0"
    "JucePlugin_ProducesMidiOutput|0"
    "JucePlugin_IsMidiEffect|0"
    "JucePlugin_PreferredChannelConfigurations|{2,2},{1,1}"
    "JucePlugin_VSTUniqueID|${odvl}"
    "JucePlugin_VSTCategory|kPlugCategEffect"
    "JucePlugin_Vst3Category|\"Fx\""
    "JUCE_VST3_CAN_REPLACE_VST2|1")

foreach (check IN LISTS checks)
    string (REPLACE "|" ";" pair "${check}")
    list (GET pair 0 name)
    list (GET pair 1 expected)

    if (NOT DEFINED def_${name})
        string (APPEND failures "\n  ${name} is not defined")
        continue()
    endif()

    resolve (${name} actual)
    expect_equal ("${name}" "${actual}" "${expected}")
endforeach()

# The component flags are left to JUCE, whose default for an effect is 0.
if (DEFINED def_JucePlugin_Vst3ComponentFlags)
    expect_equal ("JucePlugin_Vst3ComponentFlags" "${def_JucePlugin_Vst3ComponentFlags}" "0")
endif()

#==============================================================================
file (MAKE_DIRECTORY "${WORK_DIR}")
set (rc_file "${WORK_DIR}/resources.rc")
file (REMOVE "${rc_file}")

execute_process (COMMAND "${JUCEAIDE}" rcfile "${INFO_FILE}" "${rc_file}"
                 RESULT_VARIABLE rc_result)

if (NOT rc_result EQUAL 0 OR NOT EXISTS "${rc_file}")
    string (APPEND failures "\n  juceaide could not write the version resource (${rc_result})")
else()
    file (READ "${rc_file}" rc_text)

    foreach (expected IN ITEMS
             "FILEVERSION  ${version_commas}"
             "BLOCK \"040904E4\""
             "VALUE \"FileDescription\",  \"Ondravell\\0\""
             "VALUE \"FileVersion\",  \"${VERSION}\\0\""
             "VALUE \"ProductName\",  \"Ondravell\\0\""
             "VALUE \"ProductVersion\",  \"${VERSION}\\0\""
             "VALUE \"Translation\", 0x409, 1252")
        string (FIND "${rc_text}" "${expected}" position)

        if (position EQUAL -1)
            string (APPEND failures "\n  the version resource lacks: ${expected}")
        endif()
    endforeach()
endif()

if (NOT failures STREQUAL "")
    message (FATAL_ERROR "Plug-in definitions differ:${failures}")
endif()

message (STATUS "AAX identity, plug-in definitions and version resource as expected")
