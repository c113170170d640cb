#!/bin/sh
# Builds tovra and its whole test suite with AddressSanitizer and UndefinedBehaviorSanitizer
# (the "sanitize" preset, build-sanitize/) and runs every test on a virtual X server. Any
# sanitizer finding fails its test; the script exits non-zero when a test fails.
set -eu
cd "$(dirname "$0")/.."

scripts/install-deps.sh test
cmake --preset sanitize
cmake --build --preset sanitize -j"$(nproc)"
xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --preset sanitize -j"$(nproc)" "$@"
