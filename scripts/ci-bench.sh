#!/bin/sh
# Continuous integration of the benchmarks, as a smoke check: builds them in Release, runs
# every pair once and briefly (each fails on a GL error left pending or a wrong result), then
# one short round of the demo against the raw-GL demo, after checking that both make the same
# GL calls. No timing is asserted; bench/ratios.sh and bench/compare-demo.sh measure.
set -eu
cd "$(dirname "$0")/.."

scripts/install-deps.sh test
# The Release tree CI shares with scripts/ci-consumer.sh and scripts/ci-package.sh.
build=${TOVRA_RELEASE_BUILD:-build-ci-release}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOVRA_BUILD_BENCHMARKS=ON \
    -DTOVRA_BUILD_TESTS=OFF -DTOVRA_BUILD_EXAMPLES=ON
cmake --build "$build" -j"$(nproc)" \
    --target tovra-bench tovra-raw-demo tovra-bench-launch tovra-demo tovra-frame-hook

# Benchmark 1.7 takes the minimum time as a plain number of seconds.
xvfb-run -a -s "-screen 0 1280x1024x24" "$build/bench/tovra-bench" --benchmark_min_time=0.01
bench/compare-demo.sh --rounds 1 --frames 100 --check-calls "$build"
