#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# in build-fuzz/ and runs each for the given number of seconds (default 60):
#   StateFuzzer          arbitrary bytes restored as a saved state into a real processor
#   ParameterTextFuzzer  arbitrary text parsed by every parameter class
# Usage: scripts/fuzz.sh [seconds]      e.g. scripts/fuzz.sh 3600 for a long run.
#        scripts/fuzz.sh --ci            a fixed seed and a fixed number of inputs per target
#                                        (about a minute each here), so that a run that passed
#                                        once passes again: CI must not turn red by chance.
# A crash or a broken check stops the run and fails the script; the input that did
# it is left in build-fuzz/artifacts/. Inputs that reached new code are kept in
# build-fuzz/corpus/ and picked up again by the next run.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
ci_runs=false

if [ "$seconds" = "--ci" ]; then
    ci_runs=true
fi
build_dir=build-fuzz
jobs=${ONDRAVELL_JOBS:-$(nproc)}
root=$PWD

# Only the shared code and the fuzz targets; the plug-in client code needs one
# format to compile, and Standalone is the cheapest.
cmake -S . -B "$build_dir" \
    -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g -DNDEBUG" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g -DNDEBUG" \
    -DONDRAVELL_SANITIZERS="address;undefined" \
    -DONDRAVELL_BUILD_FUZZERS=ON \
    -DONDRAVELL_FORMATS=Standalone \
    -DONDRAVELL_BUILD_TESTS=OFF \
    -DONDRAVELL_BUILD_TOOLS=OFF \
    -DONDRAVELL_BUILD_BENCHMARKS=OFF \
    > "$build_dir.configure.log" 2>&1 || { cat "$build_dir.configure.log"; exit 1; }

scripts/with-build-lock.sh cmake --build "$build_dir" -j "$jobs" --target StateFuzzer ParameterTextFuzzer

export ASAN_OPTIONS="detect_leaks=1"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$root/tests/sanitizers/ubsan.supp"

mkdir -p "$build_dir/artifacts"
summary=()

run_fuzzer() {
    local target=$1 seeds=$2 ci_inputs=$3; shift 3
    local corpus="$build_dir/corpus/$target" log="$build_dir/$target.log"
    mkdir -p "$corpus"

    local budget=(-max_total_time="$seconds") budget_text="$seconds s"

    if $ci_runs; then
        budget=(-seed=1 -runs="$ci_inputs")
        budget_text="$ci_inputs inputs, seed 1"
    fi

    echo "== $target for $budget_text"
    # New inputs go to the first directory; the committed seeds are only read.
    if ! "$build_dir/tests/fuzz/$target" "$corpus" "$seeds" \
            "${budget[@]}" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
            -artifact_prefix="$build_dir/artifacts/$target-" "$@" > "$log" 2>&1; then
        tail -n 80 "$log"
        echo "$target FAILED after $(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$' || echo '?') inputs; see $log" >&2
        exit 1
    fi

    local runs corpus_size
    runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$')
    corpus_size=$(find "$corpus" -type f | wc -l)
    summary+=("$target: $runs inputs ($budget_text), nothing found; corpus of $corpus_size inputs")
}

run_fuzzer StateFuzzer tests/fuzz/corpus/state 200000 -max_len=4096 -dict=tests/fuzz/state.dict
run_fuzzer ParameterTextFuzzer tests/fuzz/corpus/text 600000 -max_len=256

printf '%s\n' "${summary[@]}"
