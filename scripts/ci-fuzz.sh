#!/bin/sh
# Builds the libFuzzer targets with clang under AddressSanitizer and UndefinedBehaviorSanitizer
# (in build-fuzz/), writes their starting inputs, and runs both side by side.
#
# Unless told otherwise it is a fixed run, the same on every machine: a fixed seed and a fixed
# number of inputs (TOVRA_FUZZ_RUNS, 60000 for the image target and 5 times that for the
# cheaper buffer target; about a minute each here), from the written inputs only. So what it
# finds, it finds on every run of that commit, and a run that passed here passes in CI.
# TOVRA_FUZZ_SECONDS=N makes it a search instead: N seconds each, a random seed, from the
# inputs found worth keeping in earlier searches (build-fuzz/fuzz/work-*/, which they extend).
#
# A crash, a sanitizer finding, a leak, an input that runs over 10 seconds or a failed check of
# the target fails the script; libFuzzer leaves the input that did it in
# build-fuzz/fuzz/findings/ (replay: build-fuzz/fuzz/<target> FILE). The buffer target needs a
# display and runs on a virtual X server.
set -eu
cd "$(dirname "$0")/.."

seconds=${TOVRA_FUZZ_SECONDS:-}
runs=${TOVRA_FUZZ_RUNS:-60000}
build=build-fuzz

scripts/install-deps.sh test
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTOVRA_BUILD_FUZZERS=ON -DTOVRA_SANITIZE=ON \
    -DTOVRA_BUILD_TESTS=OFF -DTOVRA_BUILD_EXAMPLES=OFF -DTOVRA_BUILD_BENCHMARKS=OFF
cmake --build "$build" -j"$(nproc)" \
    --target tovra-fuzz-texture-buffer tovra-fuzz-dynamic-buffer tovra-fuzz-corpus

fuzz="$PWD/$build/fuzz"
rm -rf "$fuzz/corpus"
"$fuzz/tovra-fuzz-corpus" "$fuzz/corpus"
mkdir -p "$fuzz/findings" "$fuzz/work-texture-buffer" "$fuzz/work-dynamic-buffer"

ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1
LSAN_OPTIONS=suppressions=$PWD/tests/sanitizer/lsan.supp:print_suppressions=0
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS

# run NAME RUNS [PREFIX...]: fuzzes target NAME, its log in $fuzz/NAME.log.
run() {
    name=$1
    count=$2
    shift 2
    if [ -n "$seconds" ]; then
        set -- "$@" "$fuzz/tovra-fuzz-$name" -max_total_time="$seconds" "$fuzz/work-$name" \
            "$fuzz/corpus/$name"
    else
        # Nothing that differs from machine to machine steers it: the starting inputs are
        # named in sorted order (a folder lists them in its file system's order), comparisons
        # are not traced (their operands include addresses, which differ from run to run), and
        # address randomisation is off. What it adds goes to a scratch folder.
        rm -rf "$fuzz/fixed-$name"
        mkdir -p "$fuzz/fixed-$name"
        find "$fuzz/corpus/$name" -type f | LC_ALL=C sort | paste -s -d, - >"$fuzz/$name.seeds"
        set -- "$@" setarch "$(uname -m)" -R "$fuzz/tovra-fuzz-$name" -seed=1 -runs="$count" \
            -use_cmp=0 -seed_inputs=@"$fuzz/$name.seeds" "$fuzz/fixed-$name"
    fi
    "$@" -timeout=10 -rss_limit_mb=2560 -print_final_stats=1 \
        -artifact_prefix="$fuzz/findings/$name-" >"$fuzz/$name.log" 2>&1
}

status=0
run texture-buffer "$runs" &
images=$!
run dynamic-buffer $((runs * 5)) xvfb-run -a -s "-screen 0 1280x1024x24" || status=1
wait "$images" || status=1

for name in texture-buffer dynamic-buffer; do
    done_runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$fuzz/$name.log")
    if [ -n "$seconds" ]; then
        echo "fuzz $name: ${done_runs:-?} inputs in ${seconds}s"
    else
        echo "fuzz $name: ${done_runs:-?} inputs (seed 1)"
    fi
done
if [ "$status" -ne 0 ]; then
    for name in texture-buffer dynamic-buffer; do
        if grep -q -E "ERROR|runtime error|SUMMARY|Test unit written" "$fuzz/$name.log"; then
            echo "--- $name" >&2
            tail -n 60 "$fuzz/$name.log" >&2
        fi
    done
    echo "fuzz: a target failed; its input is in $fuzz/findings/" >&2
fi
exit "$status"
