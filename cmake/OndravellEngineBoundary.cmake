# Our own format wrappers and the adapter they share meet the processor through
# Source/plugin/PluginProcessorBase.h alone and know nothing of the chain. Relative includes
# reach any file of the tree whatever the include paths say, so the rule is checked
# on what the compiler read: every module made from a wrapper's objects reads the
# objects' dependency files when it is linked, and a header of the engine (or a
# header that exposes the chain) among them fails the build and removes the module,
# so that the next build checks it again.

# What the wrappers must not reach: folders and files.
set (ondravell_engine_boundary
    "${PROJECT_SOURCE_DIR}/Source/engine"
    "${PROJECT_SOURCE_DIR}/Source/plugin/PluginProcessor.h"
    "${PROJECT_SOURCE_DIR}/Source/plugin/parameters/ChainLimits.h")

#   ondravell_check_engine_boundary (module objects_target)
function (ondravell_check_engine_boundary module objects_target)
    # The dependency files GCC and clang write stay next to the objects with the
    # Makefile generators, the project's; Ninja folds them into its own log.
    if (NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" OR NOT CMAKE_GENERATOR MATCHES "Makefiles")
        return()
    endif()

    list (JOIN ondravell_engine_boundary "|" forbidden)
    add_custom_command (TARGET ${module} POST_BUILD
        COMMAND "${CMAKE_COMMAND}"
                "-DOBJECTS=$<JOIN:$<TARGET_OBJECTS:${objects_target}>,|>"
                "-DBASE_DIR=$<TARGET_PROPERTY:${objects_target},BINARY_DIR>"
                "-DFORBIDDEN=${forbidden}"
                "-DMODULE=$<TARGET_FILE:${module}>"
                -P "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
        VERBATIM)
endfunction()

#==============================================================================
# Run as a script by the command above.
if (NOT CMAKE_SCRIPT_MODE_FILE)
    return()
endif()

string (REPLACE "|" ";" objects "${OBJECTS}")
string (REPLACE "|" ";" forbidden "${FORBIDDEN}")
set (reached "")

foreach (object IN LISTS objects)
    set (dependency_file "${object}.d")

    if (NOT EXISTS "${dependency_file}")
        file (REMOVE "${MODULE}")
        message (FATAL_ERROR "${dependency_file} is missing: the compiler wrote no dependency file to check")
    endif()

    file (READ "${dependency_file}" dependencies)
    string (REPLACE "\\\n" " " dependencies "${dependencies}")
    string (REGEX MATCHALL "[^ \t\r\n]+" paths "${dependencies}")

    foreach (path IN LISTS paths)
        string (REGEX REPLACE ":$" "" path "${path}")
        get_filename_component (path "${path}" ABSOLUTE BASE_DIR "${BASE_DIR}")

        foreach (boundary IN LISTS forbidden)
            string (FIND "${path}/" "${boundary}/" at)

            if (at EQUAL 0)
                list (APPEND reached "  ${object}\n    includes ${path}\n")
            endif()
        endforeach()
    endforeach()
endforeach()

if (reached)
    list (REMOVE_DUPLICATES reached)
    string (JOIN "" reached ${reached})
    file (REMOVE "${MODULE}")
    message (FATAL_ERROR "A format wrapper reaches the engine; it may include Source/PluginProcessorBase.h "
                         "and the parameter table, never the chain:\n${reached}")
endif()
