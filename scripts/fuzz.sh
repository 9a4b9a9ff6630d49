#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# in build-asan/ (the tree scripts/sanitize.sh runs the unit tests in) and runs each for
# the given number of seconds (default 60):
#   StateFuzzer          arbitrary bytes restored as a saved state into a real processor
#   ParameterTextFuzzer  arbitrary text parsed by every parameter class
#   Lv2StateFuzzer       arbitrary LV2 saved states (the chunk and the 1.0.0 StateString)
#                        restored through the LV2 plug-in's state interface
#   Lv2RunFuzzer         the LV2 plug-in's run() under hostile port values, connections,
#                        call lengths, samples and restores between runs
#   AudioFileFuzzer      arbitrary WAV, AIFF and FLAC files opened and read as ondravell-render does
#   RenderStateFuzzer    arbitrary files read and applied as ondravell-render's --state
#                        (saved states, .fxp programs and .fxb banks)
#   RenderArgumentsFuzzer  arbitrary command lines read by ondravell-render's own argument code
#   Vst3StateFuzzer      arbitrary VST3 states restored through the built (sanitized) VST3's
#                        setState, JUCE's wrapper and all, and the controller's
#   Vst2StateFuzzer      arbitrary chunks, .fxp and .fxb files restored through the built
#                        VST 2.4 plug-in's effSetChunk (and setParameter for lists of values)
#   ClapStateFuzzer      arbitrary saved states loaded into the (sanitized) CLAP plug-in
#                        through its state extension, from streams of every chunk size
#   ClapTextFuzzer       arbitrary text through the CLAP plug-in's text_to_value for every
#                        parameter, and the values it reads back through value_to_text
# Usage: scripts/fuzz.sh [seconds]      e.g. scripts/fuzz.sh 3600 for a long run.
#        scripts/fuzz.sh --ci            a fixed seed and a fixed number of inputs per target
#                                        (about a minute each here), so that a run that passed
#                                        once passes again: CI must not turn red by chance.
# Each fuzzer runs with a 1 MB stack (ulimit -s 1024), so that deep recursion shows
# with inputs -max_len allows (an 8 MB stack needs states far longer), and under a
# 1 GB limit for any one allocation (-malloc_limit_mb), so that a size taken from
# the data is caught when it is allocated rather than when memory runs out.
# The targets run side by side, as many at a time as there are jobs (ONDRAVELL_JOBS,
# else one per core). A crash or a broken check fails the script once every target has
# run: the end of each failing target's log is shown, then the summary in the order
# below; the input that did it is left in build-asan/artifacts/. Inputs that reached new code are kept in
# build-asan/corpus/ and picked up again by the next run.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
ci_runs=false

if [ "$seconds" = "--ci" ]; then
    ci_runs=true
fi
jobs=${ONDRAVELL_JOBS:-$(nproc)}

source scripts/sanitized-build.sh
configure_sanitized_build asan
build_dir=$(sanitized_build_dir asan)

scripts/with-build-lock.sh cmake --build "$build_dir" -j "$jobs" --target StateFuzzer ParameterTextFuzzer \
    Lv2StateFuzzer Lv2RunFuzzer AudioFileFuzzer RenderStateFuzzer RenderArgumentsFuzzer \
    Vst3StateFuzzer Vst2StateFuzzer ClapStateFuzzer ClapTextFuzzer

sanitizer_environment "$PWD"
export ASAN_OPTIONS="detect_leaks=1"

mkdir -p "$build_dir/artifacts"

# The targets run $jobs at a time, each on one core and into a log of its own; the
# results are read back in the order they were started, so the summary and any
# failure read the same however the runs overlapped. Each target has its own corpus
# folder and artifact prefix (the committed seeds are only read), so a run gives what
# it gives alone: with --ci the same inputs, in parallel or not.
started=()
budget_texts=()

run_fuzzer() {
    local target=$1 seeds=$2 ci_inputs=$3; shift 3
    local corpus="$build_dir/corpus/$target" log="$build_dir/$target.log"
    mkdir -p "$corpus"
    rm -f "$build_dir/$target.status"

    local budget=(-max_total_time="$seconds") budget_text="$seconds s"

    if $ci_runs; then
        budget=(-seed=1 -runs="$ci_inputs")
        budget_text="$ci_inputs inputs, seed 1"
    fi

    # Wait for a free core; a finished run's status is in its .status file.
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
        wait -n || true
    done

    started+=("$target")
    budget_texts+=("$budget_text")
    echo "== $target for $budget_text"
    # New inputs go to the first directory; the committed seeds are only read.
    (
        status=0
        (ulimit -s 1024 && exec "$build_dir/tests/fuzz/$target" "$corpus" "$seeds" \
            "${budget[@]}" -timeout=10 -rss_limit_mb=4096 -malloc_limit_mb=1024 -print_final_stats=1 \
            -artifact_prefix="$build_dir/artifacts/$target-" "$@") > "$log" 2>&1 || status=$?
        echo "$status" > "$build_dir/$target.status"
    ) &
}

executed_inputs() {
    grep -o 'stat::number_of_executed_units: [0-9]*' "$1" | grep -o '[0-9]*$' || echo '?'
}

report_fuzzers() {
    wait
    local summary=() failed=() index target log status
    for index in "${!started[@]}"; do
        target=${started[$index]}
        log="$build_dir/$target.log"
        status=$(cat "$build_dir/$target.status" 2> /dev/null || echo '?')
        if [ "$status" != 0 ]; then
            echo
            echo "== $target: the last lines of $log"
            tail -n 80 "$log"
            failed+=("$target FAILED (exit status $status) after $(executed_inputs "$log") inputs; see $log")
        else
            summary+=("$target: $(executed_inputs "$log") inputs (${budget_texts[$index]}), nothing found; corpus of $(find "$build_dir/corpus/$target" -type f | wc -l) inputs")
        fi
    done
    echo
    printf '%s\n' "${summary[@]}"
    if [ ${#failed[@]} -gt 0 ]; then
        printf '%s\n' "${failed[@]}" >&2
        exit 1
    fi
}

run_fuzzer StateFuzzer tests/fuzz/corpus/state 200000 -max_len=4096 -dict=tests/fuzz/state.dict
run_fuzzer ParameterTextFuzzer tests/fuzz/corpus/text 600000 -max_len=256
run_fuzzer Lv2StateFuzzer tests/fuzz/corpus/lv2-state 50000 -max_len=4096 -dict=tests/fuzz/state.dict
run_fuzzer Lv2RunFuzzer tests/fuzz/corpus/lv2-run 40000 -max_len=256
run_fuzzer AudioFileFuzzer tests/fuzz/corpus/audio-file 25000 -max_len=8192 -dict=tests/fuzz/audio.dict
# The wrappers' framing words and the state's own, in one dictionary.
cat tests/fuzz/state.dict tests/fuzz/vst-state.dict > "$build_dir/vst-state.dict"

# --state takes the VST 2.4 program and bank files too: their seeds are the VST 2.4
# plug-in's (the factory .fxp and .fxb among them), read from a second folder.
run_fuzzer RenderStateFuzzer tests/fuzz/corpus/state 150000 -max_len=4096 -dict="$build_dir/vst-state.dict" tests/fuzz/corpus/vst2-state
run_fuzzer RenderArgumentsFuzzer tests/fuzz/corpus/arguments 300000 -max_len=1024 -dict=tests/fuzz/arguments.dict
run_fuzzer Vst3StateFuzzer tests/fuzz/corpus/vst3-state 70000 -max_len=4096 -dict="$build_dir/vst-state.dict"
run_fuzzer Vst2StateFuzzer tests/fuzz/corpus/vst2-state 100000 -max_len=4096 -dict="$build_dir/vst-state.dict"

# The CLAP state is the processor's blob as it is, so the state seeds serve it.
run_fuzzer ClapStateFuzzer tests/fuzz/corpus/state 100000 -max_len=4096 -dict=tests/fuzz/state.dict
run_fuzzer ClapTextFuzzer tests/fuzz/corpus/text 300000 -max_len=256

report_fuzzers
