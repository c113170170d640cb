#!/bin/sh
# Builds the libFuzzer targets with clang under AddressSanitizer and UndefinedBehaviorSanitizer
# (in build-fuzz/), writes their starting inputs, and runs both side by side for a bounded
# time: TOVRA_FUZZ_SECONDS each, 60 unless set. A crash, a sanitizer finding, a leak, an input
# that runs over 10 seconds or a failed check of the target fails the script; libFuzzer leaves
# the input that did it in build-fuzz/fuzz/findings/ (replay: build-fuzz/fuzz/<target> FILE).
# The buffer target needs a display and runs on a virtual X server. Inputs found worth keeping
# accumulate in build-fuzz/fuzz/work-*/ from run to run.
set -eu
cd "$(dirname "$0")/.."

seconds=${TOVRA_FUZZ_SECONDS:-60}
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

# run NAME [PREFIX...]: fuzzes target NAME, its log in $fuzz/NAME.log.
run() {
    name=$1
    shift
    "$@" "$fuzz/tovra-fuzz-$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 \
        -print_final_stats=1 -artifact_prefix="$fuzz/findings/$name-" \
        "$fuzz/work-$name" "$fuzz/corpus/$name" >"$fuzz/$name.log" 2>&1
}

status=0
run texture-buffer &
images=$!
run dynamic-buffer xvfb-run -a -s "-screen 0 1280x1024x24" || status=1
wait "$images" || status=1

for name in texture-buffer dynamic-buffer; do
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$fuzz/$name.log")
    echo "fuzz $name: ${runs:-?} inputs in ${seconds}s"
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
