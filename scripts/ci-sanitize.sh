#!/bin/sh
# Builds tovra and its whole test suite with AddressSanitizer and UndefinedBehaviorSanitizer
# (the "sanitize" preset, build-sanitize/) and runs every test as scripts/test.sh does: the
# unit and GL tests with no display server, side by side, then the window tests on one virtual
# X server. Any sanitizer finding fails its test; the script exits non-zero when a test fails.
#
# The tests run with Mesa's shader disk cache off (tests/CMakeLists.txt): its worker thread,
# stopped by Mesa's own exit handler, could still be on its way out when LeakSanitizer stopped
# the process's threads to look for leaks, and the leak checker's tracer then crashed ("Tracer
# caught signal 11 ... LeakSanitizer has encountered a fatal error") after a test had passed.
# Should that crash still happen, a test whose only failure is exactly it (its tests passed,
# no sanitizer report) is run once more, and the number of such reruns is printed; any other
# failure, or the same crash twice, fails the run.
#   scripts/ci-sanitize.sh [CTEST_ARGS...]
set -eu
cd "$(dirname "$0")/.."

scripts/install-deps.sh test
jobs=${JOBS:-$(nproc)}
build=build-sanitize
cmake --preset sanitize
cmake --build --preset sanitize -j"$jobs"

reruns=0
status=0

# tracer_only FILE: whether the output in FILE failed only through the leak checker's crash.
tracer_only() {
    grep -q "Tracer caught signal" "$1" &&
        grep -q "LeakSanitizer has encountered a fatal error" "$1" &&
        grep -q "^\[  PASSED  \]" "$1" &&
        ! grep -q -e "^\[  FAILED  \]" -e "ERROR: AddressSanitizer" -e "ERROR: LeakSanitizer: detected" \
            -e "runtime error" -e "Failure$" "$1"
}

# The two ways the tests run, as in scripts/test.sh.
without_display() {
    env -u DISPLAY -u WAYLAND_DISPLAY ctest --preset sanitize "$@"
}
on_display() {
    xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --preset sanitize "$@"
}

# run NAME WAY CTEST_ARGS...: runs the tests through WAY, the log in $build/NAME.log; reruns
# once a failure that is the tracer's crash alone.
run() {
    name=$1
    way=$2
    shift 2
    log="$PWD/$build/$name.log"
    if "$way" --output-log "$log" "$@"; then
        return 0
    fi
    failed="$build/Testing/Temporary/LastTestsFailed.log"
    again=""
    for number in $(cut -d: -f1 "$failed"); do
        out="$build/$name-$number.out"
        # The test's block of the log: from its result line to the next result or start line.
        awk -v number="$number" '
            $0 ~ "Test +#" number ":" { inside = 1; print; next }
            inside && (/^ *[0-9]+\/[0-9]+ Test +#/ || /^ *Start +[0-9]+:/ || /tests passed,/) { inside = 0 }
            inside { print }' "$log" >"$out"
        if tracer_only "$out"; then
            again="$again $number"
        else
            status=1
        fi
    done
    for number in $again; do
        reruns=$((reruns + 1))
        echo "== sanitizers: test $number failed only through the leak checker's crash at exit; once more"
        "$way" -I "$number,$number" || status=1
    done
}

run no-display without_display -j"$jobs" -LE e2e "$@"
run display on_display -L e2e "$@"
echo "== sanitizers: $reruns test(s) rerun after the leak checker's own crash at exit"
exit "$status"
