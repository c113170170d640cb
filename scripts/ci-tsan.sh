#!/bin/sh
# ThreadSanitizer over the thread tests: builds the unit and GL test binaries with
# -fsanitize=thread (TOVRA_SANITIZE_THREAD, in build-tsan/) and runs, with no display server,
# every test whose name contains "Thread" — the convention of CONTRIBUTING.md: a test that
# runs the library on more than one thread has "Thread" in its suite or test name. A race or a
# lock-order inversion reported with a frame of the project fails its test; what the GL driver
# does among its own threads is suppressed (tests/sanitizer/tsan.supp). Prints how many tests
# ran.
#   scripts/ci-tsan.sh [CTEST_ARGS...]
# JOBS (default: the number of processors) bounds the parallel compilations and tests.
set -eu
cd "$(dirname "$0")/.."

scripts/install-deps.sh test
jobs=${JOBS:-$(nproc)}
build=build-tsan
filter=Thread

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVRA_BUILD_TESTS=ON \
    -DTOVRA_SANITIZE_THREAD=ON -DTOVRA_BUILD_BENCHMARKS=OFF
cmake --build "$build" -j"$jobs" --target tovra-unit-tests tovra-gl-tests tovra-headless-probe

count=$(ctest --test-dir "$build" -N -R "$filter" -LE e2e | sed -n 's/^Total Tests: *//p')
echo "== ThreadSanitizer: ${count:-0} tests whose names contain \"$filter\""
if [ "${count:-0}" -eq 0 ]; then
    echo "== ThreadSanitizer: no thread tests in this tree yet; nothing to run"
    exit 0
fi
env -u DISPLAY -u WAYLAND_DISPLAY \
    ctest --test-dir "$build" --output-on-failure -j"$jobs" -R "$filter" -LE e2e "$@"
