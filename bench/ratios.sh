#!/bin/sh
# Runs tovra-bench with repetitions and prints each pair's ratio lib / raw against its goal:
# the median over the repetitions of each run's median over its rounds, and the middle half
# of the rounds. The whole Google Benchmark output is kept in BUILD_DIR/bench/ratios.log.
#
# Usage: bench/ratios.sh [BUILD_DIR] [TOVRA-BENCH FLAGS...]
#   BUILD_DIR  a build with the benchmarks (default build-bench; built here if needed)
#   REPETITIONS=5 MIN_TIME=1   repetitions of each pair and seconds per repetition
#   TOVRA_BENCH_CPUS=2,3       runs on those CPUs only, with as many renderer threads
# e.g. bench/ratios.sh build-bench --benchmark_filter='frame|draws'
# It asserts no timing: the exit status is 0 whenever every benchmark ran without error.
set -eu
cd "$(dirname "$0")/.."

build=build-bench
case "${1:-}" in
    -*|"") ;;
    *) build=$1; shift ;;
esac

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$build" "$@"
fi

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOVRA_BUILD_BENCHMARKS=ON >/dev/null
fi
cmake --build "$build" --target tovra-bench -j"$(nproc)" >/dev/null

pin=""
if [ -n "${TOVRA_BENCH_CPUS:-}" ]; then
    pin="taskset -c $TOVRA_BENCH_CPUS"
    LP_NUM_THREADS=$(echo "$TOVRA_BENCH_CPUS" | tr ',' '\n' | wc -l)
    export LP_NUM_THREADS
fi

log=$build/bench/ratios.log
status=0
# shellcheck disable=SC2086
$pin "$build/bench/tovra-bench" --benchmark_repetitions="${REPETITIONS:-5}" \
    --benchmark_min_time="${MIN_TIME:-1}" "$@" >"$log" 2>&1 || status=$?

echo "tovra-bench, ${REPETITIONS:-5} repetitions of ${MIN_TIME:-1} s per pair${pin:+ ($pin)};" \
    "$(grep -m1 '^gl_renderer' "$log" || echo 'renderer unknown')"
# The table is the last part of the output, from its heading on.
sed -n "/^Ratios lib \/ raw/,\$p" "$log"
[ "$status" -eq 0 ] || echo "tovra-bench failed (status $status); see $log" >&2
exit "$status"
