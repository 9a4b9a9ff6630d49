# The LV2 binary exports LV2's two entry points and nothing else: no symbol of
# ours, and none of the C++ runtime's template code or type information, which
# would otherwise be exported weak (or unique, tying loaded copies together).
# Strict validators refuse a plug-in binary that exports more.
#
# cmake -DNM=<nm> -DBINARY=<the .so> -P CheckLv2Exports.cmake

execute_process (COMMAND "${NM}" -D --defined-only "${BINARY}"
                 OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result)

if (NOT result EQUAL 0)
    message (FATAL_ERROR "${NM} could not read ${BINARY}: ${errors}")
endif()

# Each line is "address type name"; the type of a function in the text section is T.
string (REPLACE "\n" ";" lines "${listing}")
set (exported "")

foreach (line IN LISTS lines)
    if (line MATCHES "^[0-9a-fA-F]* *([A-Za-z]) (.+)$")
        list (APPEND exported "${CMAKE_MATCH_2} (${CMAKE_MATCH_1})")
    endif()
endforeach()

list (SORT exported)
set (expected "lv2_descriptor (T)" "lv2ui_descriptor (T)")

if (NOT exported STREQUAL expected)
    list (JOIN exported "\n    " shown)
    message (FATAL_ERROR "${BINARY} should export lv2_descriptor and lv2ui_descriptor alone (T: functions); it exports:\n    ${shown}")
endif()

message (STATUS "${BINARY} exports lv2_descriptor and lv2ui_descriptor alone")
