# Sourced by scripts/sanitize.sh and scripts/fuzz.sh: the sanitizer builds they share.
#
#   configure_sanitized_build asan   clang, AddressSanitizer (with LeakSanitizer) and
#                                    UndefinedBehaviorSanitizer, in build-asan/: the unit
#                                    tests and the libFuzzer targets, one JUCE compile for both
#   configure_sanitized_build tsan   GCC and ThreadSanitizer, in build-tsan/: the threaded
#                                    tests alone
#
# Only the shared code, the tests and (in the ASan tree) the renderer with its tests:
# the plug-in client code needs one format to compile, and Standalone is the
# cheapest; the tests that load the built formats stay out. The ASan tree also
# builds the VST3, the VST 2.4 and the CLAP plug-in, sanitized, for the damaged-state
# tests, the CLAP host tests and the fuzzers that go through their wrappers.

sanitized_build_dir() {
    echo "build-$1"
}

configure_sanitized_build() {
    local kind=$1 build_dir
    build_dir=$(sanitized_build_dir "$kind")

    case "$kind" in
        asan|tsan) ;;
        *)         echo "unknown sanitizer build '$kind' (asan or tsan)" >&2; return 2 ;;
    esac

    # The trees' options live in CMakePresets.json.
    cmake --preset "$kind" > "$build_dir.configure.log" 2>&1 || { cat "$build_dir.configure.log"; return 1; }
}

sanitizer_environment() {
    local root=$1
    export ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1"
    export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$root/tests/sanitizers/ubsan.supp"
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/sanitizers/tsan.supp"
}
