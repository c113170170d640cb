#!/bin/sh
# Builds tovra with its tests and runs every one of them on a virtual X server.
set -eu
cd "$(dirname "$0")/.."

scripts/install-deps.sh test
cmake -S . -B build -DTOVRA_BUILD_TESTS=ON
cmake --build build -j"$(nproc)"
xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --test-dir build --output-on-failure -j"$(nproc)" "$@"
