#!/bin/sh
# Builds the demo and runs it from the project root, where it finds its assets.
# Without a display it runs on a virtual X server for a few seconds, saves what the window
# showed as build/tovra-demo.png and closes the window as a window manager would.
set -eu
cd "$(dirname "$0")/.."

scripts/install-deps.sh demo
cmake -S . -B build
cmake --build build --target tovra-demo tovra-xwin -j"$(nproc)"

if [ -n "${DISPLAY:-}" ] && ./build/tovra-xwin probe; then
    exec ./build/tovra-demo
fi

seconds=${TOVRA_DEMO_SECONDS:-3}
shot="$PWD/build/tovra-demo.png"
xvfb-run -a -s "-screen 0 1280x1024x24" sh -c '
    ./build/tovra-demo &
    demo=$!
    status=0
    if ./build/tovra-xwin wait Scene 30; then
        sleep "$1"
        ./build/tovra-xwin shot Scene "$2" || status=$?
        ./build/tovra-xwin close Scene || status=$?
    else
        status=1
    fi
    wait "$demo" || status=$?
    exit "$status"
' run-demo "$seconds" "$shot"
echo "No display here: the demo ran on a virtual X server; its window is saved in $shot"
