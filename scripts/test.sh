#!/bin/sh
# Builds tovra with its tests and runs every one of them: the unit and GL tests with no display
# server at all (the GL tests make a headless EGL context), then the tests that need a window
# on a virtual X server, one at a time.
set -eu
cd "$(dirname "$0")/.."

scripts/install-deps.sh test
cmake -S . -B build -DTOVRA_BUILD_TESTS=ON
cmake --build build -j"$(nproc)"
env -u DISPLAY -u WAYLAND_DISPLAY \
    ctest --test-dir build --output-on-failure -j"$(nproc)" -LE e2e "$@"
# -noreset: the window tests run one after the other; the server need not reset each time the
# last client leaves between two of them.
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
    ctest --test-dir build --output-on-failure -L e2e "$@"
