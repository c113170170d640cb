#!/bin/sh
# Builds the debug tree (the "debug" preset, build-debug/) and runs the fault tests: every GL
# call the library makes that can fail, made to fail by the preloaded libtovra-gl-fault at
# each of its calls, once and for good, in each library operation (on a headless context) and
# in the demo (on a virtual X server). Any unsound case fails its test.
set -eu
cd "$(dirname "$0")/.."

scripts/install-deps.sh test
cmake --preset debug
# Only what the fault tests run: the rest of the suite runs in the other CI steps.
cmake --build --preset debug -j"$(nproc)" --target tovra-fault-tests tovra-fault-driver \
    tovra-gl-fault tovra-demo tovra-frame-hook
env -u DISPLAY -u WAYLAND_DISPLAY \
    ctest --preset debug -j"$(nproc)" -L faults -LE e2e "$@"
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
    ctest --preset debug -L e2e -R '^faults[.]' "$@"
