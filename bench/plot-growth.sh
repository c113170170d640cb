#!/bin/sh
# Plots the growth pairs of tovra-bench: the seconds N floats take to append, 6 at a time, to an
# empty vertex buffer under exact growth, factor-2 growth and after reserve(N), beside raw GL
# doubling, exact growth and one store of N, on log-log axes, so that the O(N) and O(N²) lines
# are seen at a glance. Needs gnuplot (Debian gnuplot-nox).
#
# Usage: bench/plot-growth.sh [BUILD_DIR] [OUTPUT.png]
#   BUILD_DIR  a build with the benchmarks (default build-bench; built here if needed)
#   OUTPUT     default docs/images/growth.png; the figures go beside it as OUTPUT's name .dat
#   MIN_TIME=1 seconds per pair
#   CSV=FILE   plot the growth pairs of an earlier run instead of running them: the CSV that
#              tovra-bench (or bench/ratios.sh) wrote with --benchmark_out=FILE
#              --benchmark_out_format=csv; with repetitions, their medians are plotted
set -eu
cd "$(dirname "$0")/.."

build=${1:-build-bench}
output=${2:-docs/images/growth.png}
data=${output%.png}.dat

if [ -n "${CSV:-}" ]; then
    csv=$CSV
else
    if [ -z "${DISPLAY:-}" ]; then
        exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$build" "$output"
    fi
    if [ ! -f "$build/CMakeCache.txt" ]; then
        cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOVRA_BUILD_BENCHMARKS=ON >/dev/null
    fi
    cmake --build "$build" --target tovra-bench -j"$(nproc)" >/dev/null

    csv=$build/bench/growth.csv
    "$build/bench/tovra-bench" --benchmark_filter='^grow-(exact|geometric|reserved)-[0-9]' \
        --benchmark_min_time="${MIN_TIME:-1}" --benchmark_out="$csv" \
        --benchmark_out_format=csv >"$build/bench/growth.log" 2>&1
fi

# One row per N: the seconds of each path, "?" where a policy did not run at that N.
awk -F, '
    /^name,/ { for (i = 1; i <= NF; ++i) { gsub(/"/, "", $i); column[$i] = i }; next }
    /^"grow-(exact|geometric|reserved)-[0-9]/ {
        name = $1; gsub(/"/, "", name)
        # Of a repetitions run, the medians (written after the repetitions, so they win).
        if (name ~ /_(mean|stddev|cv)$/) next
        sub(/_median$/, "", name)
        split(name, part, "-"); policy = part[2]; n = part[3] + 0
        lib[policy, n] = $column["lib_s"]; raw[policy, n] = $column["raw_s"]; sizes[n] = 1
    }
    END {
        print "# N exact geometric reserved raw-exact raw-doubling raw-reserved (seconds)"
        count = 0
        for (n in sizes) order[++count] = n + 0
        for (i = 1; i <= count; ++i) for (j = i + 1; j <= count; ++j)
            if (order[j] < order[i]) { t = order[i]; order[i] = order[j]; order[j] = t }
        for (i = 1; i <= count; ++i) {
            n = order[i]; line = n
            line = line " " ((("exact", n) in lib) ? lib["exact", n] : "?")
            line = line " " ((("geometric", n) in lib) ? lib["geometric", n] : "?")
            line = line " " ((("reserved", n) in lib) ? lib["reserved", n] : "?")
            line = line " " ((("exact", n) in raw) ? raw["exact", n] : "?")
            line = line " " ((("geometric", n) in raw) ? raw["geometric", n] : "?")
            line = line " " ((("reserved", n) in raw) ? raw["reserved", n] : "?")
            print line
        }
    }' "$csv" >"$data"

gnuplot <<PLOT
set terminal pngcairo size 900,600 font ",11"
set output "$output"
set datafile missing "?"
set logscale xy
set format x "10^{%L}"
set format y "10^{%L}"
set xlabel "N, floats appended 6 at a time to an empty vertex buffer"
set ylabel "seconds (CPU time of the calling thread)"
set title "Growing a buffer: tovra beside raw GL (llvmpipe)"
set key top left
set grid
plot "$data" using 1:2 with linespoints lw 2 pt 7 title "tovra, exact growth (default)", \
     "$data" using 1:5 with linespoints lw 1 dt 2 pt 6 title "raw GL, exact growth", \
     "$data" using 1:3 with linespoints lw 2 pt 5 title "tovra, setGrowth(2)", \
     "$data" using 1:6 with linespoints lw 1 dt 2 pt 4 title "raw GL, doubling", \
     "$data" using 1:4 with linespoints lw 2 pt 9 title "tovra, reserve(N) first", \
     "$data" using 1:7 with linespoints lw 1 dt 2 pt 8 title "raw GL, one store of N"
PLOT
# How each path's time grows when N doubles: about 2 for O(N), about 4 for O(N²).
awk '!/^#/ {
        if (NR > 2) {
            line = sprintf("%8d -> %8d:", previous[1], $1)
            for (i = 2; i <= 7; ++i)
                line = line sprintf(" %6s", ($i == "?" || previous[i] == "?") ? "-" : sprintf("%.2f", $i / previous[i]))
            print line
        }
        for (i = 1; i <= 7; ++i) previous[i] = $i
        if (NR > 2 && $3 != "?" && step[3] != "?") { s = $3 / step[3]; if (s > largest) largest = s }
        step[3] = $3
    }
    BEGIN { print "time(2N) / time(N):      exact  geom.   res. raw-ex raw-2x raw-res" }
    END {
        printf "largest step of setGrowth(2): %.2f against a goal of <= 2.20: %s\n", largest,
            largest <= 2.2 ? "meets" : "MISSES"
    }' "$data"
echo "wrote $output and $data"
