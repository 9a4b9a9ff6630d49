# For the install checks run with `cmake -P` (tests/host/CheckInstall.cmake,
# tools/presets/CheckPresetInstall.cmake): `cmake --install` of one component of the
# build in BUILD_DIR into a fresh staging root STAGE_DIR (as DESTDIR), stopping the
# check with cmake's output if it fails. Leaves that output in install_output.
macro (ondravell_stage_install component)
    file (REMOVE_RECURSE "${STAGE_DIR}")

    execute_process (COMMAND "${CMAKE_COMMAND}" -E env "DESTDIR=${STAGE_DIR}"
                             "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --component ${component}
                     RESULT_VARIABLE install_result
                     OUTPUT_VARIABLE install_output
                     ERROR_VARIABLE install_output)

    if (NOT install_result EQUAL 0)
        message (FATAL_ERROR "cmake --install failed:\n${install_output}")
    endif()
endmacro()
