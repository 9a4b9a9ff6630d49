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
