#!/bin/sh
# Soak test: the demo draws 100,000 frames on a virtual X server (the frame hook closes it),
# then its resident memory must be within 1 MiB of what it was after the first 1,000 frames,
# no GL error may be pending at either point, and the run must end normally.
#   scripts/soak.sh [FRAMES]
# TOVRA_BUILD_DIR names the build tree (build unless set); the demo and the hook are built
# there first. Prints one summary line; exits non-zero when a check fails.
set -eu
cd "$(dirname "$0")/.."

frames=${1:-100000}
build=${TOVRA_BUILD_DIR:-build}
if [ "$frames" -le 1000 ]; then
    echo "soak: FRAMES must be above 1000" >&2
    exit 2
fi

scripts/install-deps.sh demo
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --target tovra-demo tovra-frame-hook -j"$(nproc)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
log="$work/frames.log"

started=$(date +%s)
status=0
xvfb-run -a -s "-screen 0 1280x1024x24" \
    env LD_PRELOAD="$PWD/$build/libtovra-frame-hook.so" TOVRA_CLOSE_AFTER="$frames" \
    TOVRA_FRAME_LOG="$log" "./$build/tovra-demo" >"$work/out" 2>"$work/err" || status=$?
seconds=$(($(date +%s) - started))

# frame N rss_kib R gl_error E time_ns T
field() { awk -v frame="$1" -v name="$2" '$1 == "frame" && $2 == frame {
    for (i = 3; i < NF; i += 2) if ($i == name) print $(i + 1) }' "$log"; }
rss_early=$(field 1000 rss_kib)
rss_late=$(field "$frames" rss_kib)
error_early=$(field 1000 gl_error)
error_late=$(field "$frames" gl_error)
growth=$((${rss_late:-0} - ${rss_early:-0}))

echo "soak: $frames frames in ${seconds}s; resident memory ${rss_early:-?} KiB after 1000 frames," \
    "${rss_late:-?} KiB at the end (${growth} KiB more); GL error ${error_early:-?} / ${error_late:-?};" \
    "exit status $status"

failed=0
if [ "$status" -ne 0 ] || [ "$(tail -n 1 "$work/out")" != "Render Loop End !" ] || [ -s "$work/err" ]; then
    echo "soak: the demo did not end normally" >&2
    cat "$work/err" >&2
    failed=1
fi
if [ -z "$rss_early" ] || [ -z "$rss_late" ]; then
    echo "soak: the frame log lacks frame 1000 or frame $frames" >&2
    failed=1
elif [ "$growth" -gt 1024 ]; then
    echo "soak: resident memory grew by $growth KiB, more than 1 MiB" >&2
    failed=1
fi
if [ "${error_early:-x}" != 0 ] || [ "${error_late:-x}" != 0 ]; then
    echo "soak: a GL error was pending" >&2
    failed=1
fi
exit "$failed"
