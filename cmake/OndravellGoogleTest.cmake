# GoogleTest for the test programs: Debian's libgtest-dev where the build machine's
# libraries serve the build (Linux, arm64 through multiarch); for Windows, compiled
# with the rest from the sources Debian's googletest package installs.
if (CMAKE_SYSTEM_NAME STREQUAL "Linux")
    find_package (GTest REQUIRED)
elseif (NOT TARGET GTest::gtest)
    set (INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set (BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    # GoogleTest's own build names its targets GTest::gtest and GTest::gtest_main too.
    add_subdirectory (/usr/src/googletest "${PROJECT_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
endif()

include (GoogleTest)

# The X display ctest runs under (DISPLAY from the outer xvfb-run) is one pointer, one
# keyboard focus, one screen of pixels and one stacking order: a test that maps windows
# there or moves the pointer is disturbed by any other that does, so all of them take
# this one lock and `ctest -j` runs them one at a time. Tests that start an X server of
# their own (xvfb-run inside the test's command) share none of it and take the lock
# below instead.
set (ONDRAVELL_SHARED_DISPLAY_LOCK OndravellSharedXDisplay)

# xvfb-run -a takes the first display number that has no lock file, and two started at
# the same moment can take the same one: the second server fails, and its test talks to
# the first one's until that one goes ("no X display"). The tests whose command starts
# an X server of their own with xvfb-run take this lock, so they run one at a time,
# beside every test that needs no server of its own.
set (ONDRAVELL_OWN_X_SERVER_LOCK OndravellXvfbRunDisplayNumber)

# gtest_discover_tests for a program of which only the tests that DISPLAY_TESTS (a
# gtest filter) matches use the shared display: those take its lock, the rest of the
# program runs beside anything. PROPERTIES go to both.
function (ondravell_discover_tests_on_shared_display target)
    cmake_parse_arguments (PARSE_ARGV 1 arg "" "DISPLAY_TESTS" "PROPERTIES")

    gtest_discover_tests (${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                          TEST_FILTER "${arg_DISPLAY_TESTS}"
                          PROPERTIES ${arg_PROPERTIES} RESOURCE_LOCK ${ONDRAVELL_SHARED_DISPLAY_LOCK})
    gtest_discover_tests (${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                          TEST_FILTER "-${arg_DISPLAY_TESTS}"
                          PROPERTIES ${arg_PROPERTIES})
endfunction()
