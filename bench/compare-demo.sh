#!/bin/sh
# The whole demo against tovra-raw-demo, the same scene in plain GL: both run as processes on
# one virtual X server, alternating (demo then raw, then raw then demo), for several rounds of
# a fixed number of frames; the median over the rounds of each round's ratio demo / raw gives:
#
#   frames per second      (frames 1 to N, from the frame hook's times)   goal >= 0.99
#   time to the first frame (the hook's frame-1 time minus the launch)    goal <= 1.05
#   peak resident memory    (the child's ru_maxrss, from wait4)            goal <= 1.05
#
# Usage: bench/compare-demo.sh [--rounds N] [--frames N] [--check-calls] [BUILD_DIR]
#   BUILD_DIR      a build with the benchmarks (default build-bench); the script builds the
#                  four targets it needs there
#   --check-calls  first records one short run of each with apitrace and fails unless both
#                  make the same GL calls with the same arguments (names of objects aside)
#   TOVRA_BENCH_CPUS=2,3  runs both programs (and the X server it starts) on those CPUs only,
#                         with as many renderer threads
#   TOVRA_BENCH_VERBOSE=1 also prints each round's two runs (time to first frame in ns, frames
#                         per second, peak resident KiB) on standard error
# It asserts no timing: the exit status is 0 whenever both programs ran and printed the
# demo's output, whatever the ratios.
set -eu
cd "$(dirname "$0")/.."

rounds=15
frames=600
check_calls=0
build=build-bench
while [ $# -gt 0 ]; do
    case "$1" in
        --rounds) rounds=$2; shift 2 ;;
        --frames) frames=$2; shift 2 ;;
        --check-calls) check_calls=1; shift ;;
        -h|--help) awk 'NR > 1 && /^#/ { print } /^set/ { exit }' "$0"; exit 0 ;;
        -*) echo "unknown option $1" >&2; exit 2 ;;
        *) build=$1; shift ;;
    esac
done

if [ -z "${DISPLAY:-}" ]; then
    # Pinned, the X server shares the CPUs with the programs, as on a machine of that many.
    exec ${TOVRA_BENCH_CPUS:+taskset -c "$TOVRA_BENCH_CPUS"} \
        xvfb-run -a -s "-screen 0 1280x1024x24" "$0" --rounds "$rounds" --frames "$frames" \
        $( [ "$check_calls" -eq 1 ] && echo --check-calls ) "$build"
fi

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOVRA_BUILD_BENCHMARKS=ON >/dev/null
fi
cmake --build "$build" --target tovra-demo tovra-frame-hook tovra-raw-demo tovra-bench-launch \
    -j"$(nproc)" >/dev/null

demo=$build/tovra-demo
raw=$build/bench/tovra-raw-demo
hook=$PWD/$build/libtovra-frame-hook.so
launch=$build/bench/tovra-bench-launch
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

pin=""
if [ -n "${TOVRA_BENCH_CPUS:-}" ]; then
    pin="taskset -c $TOVRA_BENCH_CPUS"
    LP_NUM_THREADS=$(echo "$TOVRA_BENCH_CPUS" | tr ',' '\n' | wc -l)
    export LP_NUM_THREADS
fi

printf '%s\n' "GLFW Inited" "Glew Inited" "Viewport" "VBO" "VBO - FBO" "Shader - FBO" "Shader" \
    "Render Loop Begin !" "Render Loop End !" >"$work/expected"

if [ "$check_calls" -eq 1 ]; then
    for program in "$demo" "$raw"; do
        name=$(basename "$program")
        TOVRA_CLOSE_AFTER=3 LD_PRELOAD=$hook \
            apitrace trace -o "$work/$name.trace" "$program" >/dev/null 2>&1
        # Call numbers, addresses and the process's name differ; nothing else may.
        apitrace dump -v --color=never "$work/$name.trace" |
            sed -e 's/^[0-9]* //' -e 's/0x[0-9a-f]*/PTR/g' -e '/process.name/d' >"$work/$name.calls"
    done
    if ! cmp -s "$work/tovra-demo.calls" "$work/tovra-raw-demo.calls"; then
        echo "tovra-demo and tovra-raw-demo make different GL calls:" >&2
        diff "$work/tovra-demo.calls" "$work/tovra-raw-demo.calls" | head -20 >&2
        exit 1
    fi
    echo "Same GL calls: $(wc -l <"$work/tovra-demo.calls") lines of apitrace dump each"
fi

# One run of a program: appends "ttff_ns fps maxrss_kib" to $work/<name>.results.
run() {
    name=$(basename "$1")
    rm -f "$work/frames" "$work/launch"
    # shellcheck disable=SC2086
    TOVRA_CLOSE_AFTER=$2 TOVRA_FRAME_LOG=$work/frames LD_PRELOAD=$hook \
        $pin "$launch" "$work/launch" "$1" >"$work/out" 2>"$work/err" || {
        echo "$name failed:" >&2
        cat "$work/err" >&2
        exit 1
    }
    if ! cmp -s "$work/out" "$work/expected"; then
        echo "$name did not print the demo's output:" >&2
        cat "$work/out" "$work/err" >&2
        exit 1
    fi
    awk -v frames="$2" '
        FILENAME ~ /launch$/ { launched = $2; rss = $6 }
        FILENAME ~ /frames$/ && $2 == 1 { first = $8 }
        FILENAME ~ /frames$/ && $2 == frames { last = $8 }
        END {
            if (first == "" || last == "" || last <= first) exit 1
            printf "%.0f %.6f %d\n", first - launched, (frames - 1) / ((last - first) / 1e9), rss
        }' "$work/launch" "$work/frames" >>"$work/$name.results"
}

# Warm-up, not counted: the first start of each reads the driver from disk.
run "$demo" 10
run "$raw" 10
rm -f "$work"/*.results

round=1
while [ "$round" -le "$rounds" ]; do
    if [ $((round % 2)) -eq 1 ]; then
        run "$demo" "$frames"
        run "$raw" "$frames"
    else
        run "$raw" "$frames"
        run "$demo" "$frames"
    fi
    round=$((round + 1))
done

# The median of the rounds' ratios demo / raw of column $2 (a round's two runs follow each
# other, so a change in the machine's load between rounds cancels out), then the lowest and
# highest of them.
report() {
    paste "$demo_results" "$raw_results" |
        awk -v column="$2" '{ printf "%.9f\n", $column / $(column + 3) }' | sort -g |
        awk -v what="$1" -v sense="$3" -v goal="$4" '
            { v[NR] = $1 }
            END {
                ratio = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
                meets = (sense == ">=") ? ratio >= goal : ratio <= goal
                printf "%-22s %7.3f  %5.3f-%-5.3f  %2s %4.2f  %s\n", what, ratio, v[1], v[NR],
                    sense, goal, meets ? "meets" : "MISSES"
            }'
}

demo_results=$work/tovra-demo.results
[ -n "${TOVRA_BENCH_VERBOSE:-}" ] && paste "$work/tovra-demo.results" "$work/tovra-raw-demo.results" >&2
raw_results=$work/tovra-raw-demo.results
echo "tovra-demo / tovra-raw-demo: median of $rounds alternating rounds of $frames frames" \
    "on one X server${pin:+ ($pin)}"
printf '%-22s %7s  %-11s  %7s  %s\n' "measure" "ratio" "rounds" "goal" "verdict"
report "frames per second" 2 ">=" 0.99
report "time to first frame" 1 "<=" 1.05
report "peak resident memory" 3 "<=" 1.05
