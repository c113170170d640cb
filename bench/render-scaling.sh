#!/bin/sh
# How tovra-render scales with its threads: frames per second of `tovra-render --threads K`
# with LP_NUM_THREADS=1 (llvmpipe rasterising on one thread per context) pinned to K CPUs, for
# K = 1, 2 and 4, against the goal of 0.8 × K × the one-thread figure. Each thread renders the
# same number of poses (FRAMES_PER_THREAD, default 120, at 640 × 360, written as PNGs to a
# temporary folder), so every run has the same start-up share. The runs of all K alternate,
# REPEAT times (default 5), and each K's median counts: what else loads the machine then
# reaches every K alike. Writes the figures beside OUTPUT as its .dat and plots them with
# gnuplot (Debian gnuplot-nox). A benchmark: it asserts nothing, and exits 0 when every run did.
#
# Usage: bench/render-scaling.sh [BUILD_DIR] [OUTPUT.png]
#   BUILD_DIR  default build-bench (configured and built here if needed)
#   OUTPUT     default docs/images/render-scaling.png
#   CPUS=0,1,2,3   the CPUs to pin to, the first K of them for K threads
set -eu
cd "$(dirname "$0")/.."

build=${1:-build-bench}
output=${2:-docs/images/render-scaling.png}
data=${output%.png}.dat
per=${FRAMES_PER_THREAD:-120}
repeat=${REPEAT:-5}
cpus=${CPUS:-0,1,2,3}

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOVRA_BUILD_BENCHMARKS=ON >/dev/null
fi
cmake --build "$build" --target tovra-render -j"$(nproc)" >/dev/null

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT INT TERM

for round in $(seq "$repeat"); do
    for k in 1 2 4; do
        pinned=$(echo "$cpus" | cut -d, -f1-"$k")
        rm -rf "$scratch/out"
        LP_NUM_THREADS=1 taskset -c "$pinned" env -u DISPLAY "$build/tovra-render" \
            --orbit $((per * k)) --threads "$k" --out "$scratch/out" >"$scratch/run" 2>&1 || {
            cat "$scratch/run" >&2
            exit 1
        }
        # "tovra-render: 240 frames in 2.6 s, 90.63 frames per second (...)"
        fps=$(sed -n 's/.* s, \([0-9.]*\) frames per second.*/\1/p' "$scratch/run")
        echo "$k $fps" >>"$scratch/fps"
    done
    echo "round $round of $repeat done" >&2
done

median() {
    grep "^$1 " "$scratch/fps" | cut -d' ' -f2 | sort -n |
        awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
one=$(median 1)
{
    echo "# threads fps(median of $repeat) ideal(K x one) goal(0.8 K x one) fps/(K x one)"
    echo "# $(date -u +%Y-%m-%d) $(nproc) CPUs, load $(cut -d' ' -f1-3 /proc/loadavg), pinned to $cpus, $per frames per thread, 640x360"
    for k in 1 2 4; do
        fps=$(median "$k")
        awk -v k="$k" -v f="$fps" -v o="$one" \
            'BEGIN { printf "%d %.2f %.2f %.2f %.3f\n", k, f, k * o, 0.8 * k * o, f / (k * o) }'
    done
} >"$data"

echo "tovra-render --threads K, LP_NUM_THREADS=1, on CPUs $cpus (median of $repeat):"
printf "%-8s %-8s %-10s %-8s %s\n" threads fps "K x one" ratio "goal >= 0.8"
grep -v '^#' "$data" | while read -r k fps ideal goal ratio; do
    verdict=$(awk -v r="$ratio" 'BEGIN { print (r >= 0.8) ? "meets" : "misses" }')
    printf "%-8s %-8s %-10s %-8s %s\n" "$k" "$fps" "$ideal" "$ratio" "$verdict"
done

if command -v gnuplot >/dev/null 2>&1; then
    gnuplot <<PLOT
set terminal pngcairo size 640,400 noenhanced
set output "$output"
set title "tovra-render --threads K (LP_NUM_THREADS=1, K CPUs)"
set xlabel "threads K"
set ylabel "frames per second"
set xtics (1, 2, 4)
set xrange [0.5:4.5]
set yrange [0:*]
set key top left
set grid
plot "$data" using 1:2 with linespoints lw 2 pt 7 title "measured (median)", \
     "$data" using 1:3 with lines dt 2 title "K x one thread", \
     "$data" using 1:4 with lines dt 3 title "goal: 0.8 x K x one thread"
PLOT
    echo "plot: $output, figures: $data"
fi
