#!/bin/sh
# Builds tovra and its whole test suite with clang, warnings as errors, and runs every test as
# scripts/test.sh does with the default compiler: the unit and GL tests with no display server,
# the window tests on a virtual X server.
#   scripts/ci-clang.sh [CONFIG...]    each CONFIG is COMPILER:BUILD_TYPE; by default
#                                      clang++-14:Debug (Debian's default clang) and
#                                      clang++-16:Release (g++:Release works too)
# Each configuration builds in build-<compiler>-<type>/ (clang++-14:Debug in build-clang++-14-debug).
# Fails on the first configuration that does not build warning-free or fails a test. JOBS
# (default: the number of processors) bounds the parallel compilations and tests.
set -eu
cd "$(dirname "$0")/.."

scripts/install-deps.sh test
jobs=${JOBS:-$(nproc)}
[ "$#" -gt 0 ] || set -- clang++-14:Debug clang++-16:Release
for config in "$@"; do
    compiler=${config%%:*}
    type=${config#*:}
    [ "$type" != "$config" ] || type=Debug
    build=build-$compiler-$(echo "$type" | tr '[:upper:]' '[:lower:]')
    start=$(date +%s)
    echo "== $compiler, $type, in $build"
    # The benchmarks are compiled in the optimised configurations only: a Debug build of them
    # measures nothing, and the other trees check them warning-free.
    benchmarks=ON
    [ "$type" != Debug ] || benchmarks=OFF
    CXX=$compiler CC=$(echo "$compiler" | sed 's/clang++/clang/; s/g++/gcc/') \
        cmake -S . -B "$build" -DCMAKE_BUILD_TYPE="$type" -DTOVRA_BUILD_TESTS=ON \
        -DTOVRA_BUILD_BENCHMARKS="$benchmarks" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
    cmake --build "$build" -j"$jobs"
    env -u DISPLAY -u WAYLAND_DISPLAY \
        ctest --test-dir "$build" --output-on-failure -j"$jobs" -LE e2e
    xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
        ctest --test-dir "$build" --output-on-failure -L e2e
    echo "== $compiler, $type: built and passed in $(($(date +%s) - start)) s"
done
