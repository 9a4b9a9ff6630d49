# The parameter rows (Source/parameters/ParameterEntries.h) for what is not C++:
#
#   ${ONDRAVELL_PARAMETER_FACTS}   the rows as JSON, written whenever the plug-in is
#                                  built; the Python programs that check the built
#                                  plug-in in hosts (tests/daw/run.py and those that
#                                  import it) read it, named by the environment
#                                  variable ONDRAVELL_PARAMETER_FACTS
#   README.md's parameter table    written from the rows by
#                                  `ondravell-parameter-facts --update-readme README.md`;
#                                  the test ReadmeParameterTable fails when it differs
#
# Linux alone: the programs that read the JSON run there.

set (ONDRAVELL_PARAMETER_FACTS "${PROJECT_BINARY_DIR}/parameters.json")

# Sets ENVIRONMENT on the named tests so that they find the JSON.
function (ondravell_tests_read_parameter_facts)
    set_property (TEST ${ARGN} APPEND PROPERTY ENVIRONMENT "ONDRAVELL_PARAMETER_FACTS=${ONDRAVELL_PARAMETER_FACTS}")
endfunction()

if (NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
    return()
endif()

add_subdirectory ("${CMAKE_CURRENT_LIST_DIR}/../tools/parameters" "${PROJECT_BINARY_DIR}/tools/parameters")

add_custom_command (OUTPUT "${ONDRAVELL_PARAMETER_FACTS}"
    COMMAND ondravell-parameter-facts --json "${ONDRAVELL_PARAMETER_FACTS}"
    DEPENDS ondravell-parameter-facts
    COMMENT "Writing the parameter rows as JSON"
    VERBATIM)
add_custom_target (OndravellParameterFacts ALL DEPENDS "${ONDRAVELL_PARAMETER_FACTS}")

# The README is checked in the trees that run their own programs unsanitized (a check
# of the sources, which needs no other); and a README whose table lost a row must
# fail that check, saying how to refresh it.
if (ONDRAVELL_BUILD_TESTS AND NOT CMAKE_CROSSCOMPILING AND NOT ONDRAVELL_SANITIZERS)
    add_test (NAME ReadmeParameterTable
              COMMAND ondravell-parameter-facts --check-readme "${PROJECT_SOURCE_DIR}/README.md")

    file (READ "${PROJECT_SOURCE_DIR}/README.md" ondravell_readme)
    string (REGEX REPLACE "\n\\| [^\n]* \\| Width \\| [^\n]*\n" "\n" ondravell_stale_readme "${ondravell_readme}")
    file (WRITE "${PROJECT_BINARY_DIR}/stale-readme/README.md" "${ondravell_stale_readme}")
    add_test (NAME ReadmeParameterTableCheckFailsWhenStale
              COMMAND ondravell-parameter-facts --check-readme "${PROJECT_BINARY_DIR}/stale-readme/README.md")
    set_tests_properties (ReadmeParameterTableCheckFailsWhenStale PROPERTIES
                          PASS_REGULAR_EXPRESSION "is not the one the parameter rows give.*\\| \\(none\\) \\| Width \\|.*--update-readme README.md")
endif()
