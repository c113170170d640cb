#!/bin/sh
# The demo's normal run (a few frames, closed by the frame hook) under valgrind's memcheck on a
# virtual X server. Fails when memcheck finds an invalid read or write, an invalid free, a use
# of uninitialised memory or a definite leak that is the project's: where the innermost frame
# outside the C and C++ runtimes is the demo (with the library linked in) or the frame hook, in
# the error's own stack, in the stack of the block it concerns, or in the stack that made the
# uninitialised value. Errors wholly inside Mesa, LLVM, the X libraries or the dynamic loader
# are counted and shown as filtered, not failed.
#   scripts/valgrind-demo.sh [FRAMES]
# TOVRA_BUILD_DIR names the build tree (build unless set); the demo and the hook are built
# there first. The XML report is left in $TOVRA_BUILD_DIR/valgrind-demo.xml.
set -eu
cd "$(dirname "$0")/.."

frames=${1:-3}
build=${TOVRA_BUILD_DIR:-build}

scripts/install-deps.sh test
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --target tovra-demo tovra-frame-hook -j"$(nproc)"

demo="$PWD/$build/tovra-demo"
hook="$PWD/$build/libtovra-frame-hook.so"
report="$PWD/$build/valgrind-demo.xml"
out=$(mktemp)
trap 'rm -f "$out"' EXIT

started=$(date +%s)
status=0
# The hook goes through LD_PRELOAD, which valgrind hands on to the program it runs.
xvfb-run -a -s "-screen 0 1280x1024x24" \
    env LD_PRELOAD="$hook" TOVRA_CLOSE_AFTER="$frames" \
    valgrind --tool=memcheck --track-origins=yes --num-callers=40 \
    --leak-check=full --show-leak-kinds=definite --errors-for-leak-kinds=definite \
    --xml=yes --xml-file="$report" "$demo" >"$out" 2>&1 || status=$?
seconds=$(($(date +%s) - started))

awk -v demo="$demo" -v hook="$hook" -v frames="$frames" -v seconds="$seconds" '
    function owner(object) {
        if (object == demo || object == hook) return "project";
        if (object ~ /vgpreload|\/libc\.so|\/libstdc\+\+\.so|\/libm\.so/) return "runtime";
        return "other";
    }
    /<error>/ { inError = 1; kind = ""; what = ""; decided = 0; blame = ""; where = "" }
    inError && /<kind>/ { kind = $0; gsub(/.*<kind>|<\/kind>.*/, "", kind) }
    inError && /<text>|<what>/ && what == "" { what = $0; gsub(/^ *<[a-z]*>|<\/[a-z]*> *$/, "", what) }
    inError && /<stack>/ { stackDecided = 0 }
    inError && /<frame>/ { object = ""; fn = ""; file = ""; line = "" }
    inError && /<obj>/ { object = $0; gsub(/.*<obj>|<\/obj>.*/, "", object) }
    inError && /<fn>/ { fn = $0; gsub(/.*<fn>|<\/fn>.*/, "", fn) }
    inError && /<file>/ { file = $0; gsub(/.*<file>|<\/file>.*/, "", file) }
    inError && /<line>/ { line = $0; gsub(/.*<line>|<\/line>.*/, "", line) }
    inError && /<\/frame>/ && !stackDecided {
        o = owner(object);
        if (o != "runtime") {
            stackDecided = 1;
            if (o == "project" && blame == "") { blame = "project"; where = fn " (" file ":" line ")" }
        }
    }
    /<\/error>/ {
        inError = 0;
        errors++;
        if (blame == "project") {
            project++;
            printf "valgrind: the project'\''s: %s: %s\n    at %s\n", kind, what, where;
        } else {
            filtered[kind]++;
        }
    }
    END {
        printf "valgrind: %d frames in %ds; %d error(s) reported, %d in the project", frames, seconds, errors, project;
        sep = "; filtered (driver, X):";
        for (k in filtered) { printf "%s %s x%d", sep, k, filtered[k]; sep = "," }
        printf "\n";
        exit (project > 0 ? 1 : 0);
    }
' "$report" || status=1

if ! grep -q "Render Loop End !" "$out"; then
    echo "valgrind: the demo did not end normally" >&2
    cat "$out" >&2
    status=1
fi
exit "$status"
