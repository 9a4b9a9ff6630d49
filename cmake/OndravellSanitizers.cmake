# Sanitizer instrumentation for every target of the build, JUCE's module sources
# included (they are compiled inside our targets). Included before any target is
# created, since add_compile_options only reaches targets made after it.
#
# ONDRAVELL_SANITIZERS is a list of -fsanitize= kinds: "address;undefined" for the
# memory and undefined-behaviour run, "thread" for the race run (scripts/sanitize.sh);
# the libFuzzer build (scripts/fuzz.sh) adds "fuzzer-no-link" by itself.

# The fuzz targets need libFuzzer's coverage instrumentation on everything they reach.
if (ONDRAVELL_BUILD_FUZZERS AND NOT "fuzzer-no-link" IN_LIST ONDRAVELL_SANITIZERS)
    list (APPEND ONDRAVELL_SANITIZERS fuzzer-no-link)
endif()

if (NOT ONDRAVELL_SANITIZERS)
    return()
endif()

list (JOIN ONDRAVELL_SANITIZERS "," ondravell_sanitizer_kinds)
message (STATUS "Ondravell: every target is built with -fsanitize=${ondravell_sanitizer_kinds}")

add_compile_options (-fsanitize=${ondravell_sanitizer_kinds} -fno-omit-frame-pointer -g)
add_link_options (-fsanitize=${ondravell_sanitizer_kinds})

# Undefined behaviour ends the run instead of printing a line that nobody reads;
# with GCC the float-to-integer overflow check is not part of "undefined" and is
# added by name.
if ("undefined" IN_LIST ONDRAVELL_SANITIZERS)
    if (CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        add_compile_options (-fsanitize=float-cast-overflow)
        add_link_options (-fsanitize=float-cast-overflow)
    endif()

    add_compile_options (-fno-sanitize-recover=all)
    add_link_options (-fno-sanitize-recover=all)
endif()

# Tests and fuzz targets ask which sanitizers are active (the allocation counter,
# for one, cannot replace operator new under them).
add_compile_definitions (ONDRAVELL_SANITIZED=1)
