#!/usr/bin/env bash
# Plots the table of bench/peers.sh: median time of knapsack, CBC and HiGHS on
# each instance, one panel per class, log scale; a run stopped at the time
# limit is drawn open at the limit. Writes docs/peers.png unless told otherwise.
# Usage: bench/peers.sh ... >peers.txt; bench/peer_plot.sh peers.txt [OUT.png]
# (needs gnuplot: apt-get install gnuplot-nox)
set -euo pipefail
table=${1:?usage: bench/peer_plot.sh TABLE [OUT.png]}
out=${2:-docs/peers.png}
if ! command -v gnuplot >/dev/null; then
    echo "peer_plot.sh: gnuplot not found: install it with 'apt-get install gnuplot-nox'" >&2
    exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

limit=$(sed -n 's/^# median of .* limit \([0-9.]*\) s .*/\1/p' "$table")
limit=${limit:-60}
host=$(sed -n 's/^# \(.*\), seed .*/\1/p' "$table")

# One data file per class, in table order, with: position, label, then for
# knapsack, CBC and HiGHS the time or "?", then the same three at the limit
# where that program timed out, then at the limit where it gave no answer
# (refused for memory or failed).
awk -v dir="$work" -v limit_ms="$((${limit%.*} * 1000))" '
    function short(x) {
        if (x >= 1000 && x % 1000 == 0 && x < 1000000) return x / 1000 "k"
        return x
    }
    function power(x,   e) {
        for (e = 0; x >= 10 && x % 10 == 0; e++) x /= 10
        return x == 1 ? "1e" e : x (e ? "e" e : "")
    }
    function time(x) { return x ~ /^[0-9.]+$/ ? x : "?" }
    function stopped(x) { return x == "timeout" ? limit_ms : "?" }
    function failed(x) { return x ~ /^[0-9.]+$/ || x == "timeout" ? "?" : limit_ms }
    /^#/ || NF < 6 { next }
    {
        if (!($1 in count)) { classes[++nclasses] = $1 }
        file = dir "/" $1 ".dat"
        # R is "-" where the class has none, "C=" and the capacity for groups.
        if ($3 == "-") label = short($2)
        else if ($3 ~ /^C=/) label = short($2) "/C=" power(substr($3, 3))
        else label = short($2) "/" power($3)
        print count[$1]++, label, time($4), time($5), time($6), stopped($4), stopped($5),
            stopped($6), failed($4), failed($5), failed($6) > file
    }
    END { for (i = 1; i <= nclasses; i++) print classes[i] > (dir "/classes") }' "$table"
[ -s "$work/classes" ] || { echo "peer_plot.sh: no rows in $table" >&2; exit 1; }

panels=$(wc -l <"$work/classes")
columns=$((panels < 4 ? panels : 4))
rows=$(((panels + columns - 1) / columns))
colours=("#d62728" "#1f77b4" "#2ca02c")
{
    echo "set terminal pngcairo size $((columns * 360 + 40)),$((rows * 330 + 60)) font ',9'"
    echo "set output '$out'"
    echo "set datafile missing '?'"
    echo "set logscale y"
    echo "set yrange [0.5:${limit%.*}000 * 3]"
    echo "set format y '10^{%L}'"
    echo "set ylabel 'ms (median)'"
    echo "set grid ytics"
    echo "set xtics rotate by 45 right"
    echo "set key top left"
    echo "set multiplot layout $rows,$columns title \"Time per instance, n/R or n/C for groups (whole process; HiGHS: milp call alone). At the ${limit} s limit: open marks stopped there, crosses gave no answer. $host\""
    while read -r class; do
        data=$work/$class.dat
        echo "set title '$class'"
        echo "set xrange [-0.5:$(wc -l <"$data") - 0.5]"
        plot="'$data' using 1:3:xtic(2) with linespoints pt 7 lc rgb '${colours[0]}' lw 2 title 'knapsack'"
        plot+=", '' using 1:4 with linespoints pt 5 lc rgb '${colours[1]}' title 'CBC'"
        plot+=", '' using 1:5 with linespoints pt 9 lc rgb '${colours[2]}' title 'HiGHS'"
        # Marks at the limit, only for the columns that have any (gnuplot
        # warns about a plot with no points).
        for column in 6 7 8 9 10 11; do
            if awk -v c="$column" '$c != "?" { found = 1 } END { exit !found }' "$data"; then
                point=$((column < 9 ? (column == 6 ? 6 : column == 7 ? 4 : 8) : 2))
                plot+=", '' using 1:$column with points pt $point ps 1.5 lw 2"
                plot+=" lc rgb '${colours[(column - 6) % 3]}' notitle"
            fi
        done
        echo "plot $plot"
        echo "unset key"
    done <"$work/classes"
    echo "unset multiplot"
} >"$work/plot.gp"
mkdir -p "$(dirname "$out")"
# A program with no time in a whole class (knapsack refusing every huge
# capacity) draws nothing there, which gnuplot reports as a warning.
status=0
gnuplot "$work/plot.gp" 2>"$work/gnuplot.err" || status=$?
grep -v 'no valid points' "$work/gnuplot.err" >&2 || true
[ "$status" = 0 ] || exit "$status"
echo "wrote $out"
