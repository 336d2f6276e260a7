#!/usr/bin/env bash
# Whole-process comparison of knapsack with the dense sweep alone over the
# full row (bench/dense_only), on the hard classes of the literature: what
# the program's choice of how to keep the row, and the steps handing over to
# the full row where their budget runs out, cost or save against always
# keeping the full row. Generates each instance once (seed 1), runs the two
# programs alternately, checks that they print the same total, and prints
# the median times and their ratio, marked with a * above 1.10; the last line
# gives the largest and the median ratio. A pair whose dense row would take
# more than 2 GiB (8 bytes an entry up to the capacity) is skipped.
# Usage: bench/handover.sh [--runs K] [--limit S] [--classes LIST] [--sizes LIST]
#                          [--ranges LIST] [BUILD_DIR]
#   --runs K        runs per program and instance, median reported (default 5)
#   --limit S       seconds per run under timeout(1) before "timeout" (default 20)
#   --classes LIST  comma-separated make_class names (default the hard classes:
#                   spanner-uncorrelated,spanner-weakly,spanner-strongly,mstr,pceil,circle)
#   --sizes LIST    item counts (default 50,200,500)
#   --ranges LIST   coefficient ranges R (default 1000,10000,100000)
#   BUILD_DIR       from the bench preset (default build/bench)
set -euo pipefail
classes=spanner-uncorrelated,spanner-weakly,spanner-strongly,mstr,pceil,circle
sizes=50,200,500
ranges=1000,10000,100000
runs=5
limit=20
build=build/bench
while [ $# -gt 0 ]; do
    case $1 in
        --runs) runs=$2; shift ;;
        --limit) limit=$2; shift ;;
        --classes) classes=$2; shift ;;
        --sizes) sizes=$2; shift ;;
        --ranges) ranges=$2; shift ;;
        -h | --help) sed -n '2,/^set -e/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
        -*) echo "handover.sh: unknown option $1 (try --help)" >&2; exit 2 ;;
        *) build=$1 ;;
    esac
    shift
done
for number in "$runs" "$limit"; do
    if ! [[ "$number" =~ ^[0-9]*[1-9][0-9]*$ ]]; then
        echo "handover.sh: --runs and --limit take positive whole numbers" >&2
        exit 2
    fi
done
knapsack=$build/knapsack
dense=$build/bench/dense_only
make_class=$build/bench/make_class
for program in "$knapsack" "$dense" "$make_class"; do
    if [ ! -x "$program" ]; then
        echo "handover.sh: $program not found: build it with 'cmake --workflow --preset bench'" >&2
        exit 2
    fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 2 GiB of 8-byte entries.
max_capacity=$(((1 << 31) / 8 - 1))

now() { date +%s%N; }

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Runs one program on the instance under the limit: appends its time in ns
# to NAME.times and leaves its output in NAME.out; status 124 on a timeout.
timed_run() {
    local name=$1 binary=$2 start status=0
    start=$(now)
    timeout "$limit" "$binary" <"$work/instance.txt" >"$work/$name.out" 2>"$work/$name.err" ||
        status=$?
    if [ "$status" = 0 ]; then
        echo $(($(now) - start)) >>"$work/$name.times"
    elif [ "$status" != 124 ]; then
        echo "handover.sh: $class $n $range: $name failed with status $status:" \
            "$(cat "$work/$name.err")" >&2
        exit 1
    fi
    return "$status"
}

printf '%-22s %7s %8s %12s %12s %8s\n' class n R 'knapsack ms' 'dense ms' ratio
: >"$work/ratios"
IFS=, read -ra class_list <<<"$classes"
IFS=, read -ra size_list <<<"$sizes"
IFS=, read -ra range_list <<<"$ranges"
for class in "${class_list[@]}"; do
    for n in "${size_list[@]}"; do
        for range in "${range_list[@]}"; do
            if ! "$make_class" "$class" "$n" "$range" 1 >"$work/instance.txt" 2>"$work/make.err"; then
                echo "handover.sh: make_class $class $n $range: $(cat "$work/make.err")" >&2
                exit 1
            fi
            read -r _ capacity <"$work/instance.txt"
            if [ "$capacity" -gt "$max_capacity" ]; then
                printf '%-22s %7s %8s %12s %12s %8s\n' "$class" "$n" "$range" skipped skipped \
                    "(capacity $capacity)"
                continue
            fi
            : >"$work/knapsack.times"
            : >"$work/dense.times"
            knapsack_out=0
            dense_out=0
            for ((run = 0; run < runs; run++)); do
                # A program that ran out of time once is not run again on
                # this instance: its column says timeout.
                knapsack_done=0
                dense_done=0
                if [ "$knapsack_out" = 0 ]; then
                    if timed_run knapsack "$knapsack"; then knapsack_done=1; else knapsack_out=1; fi
                fi
                if [ "$dense_out" = 0 ]; then
                    if timed_run dense "$dense"; then dense_done=1; else dense_out=1; fi
                fi
                if [ "$knapsack_done$dense_done" = 11 ] &&
                    ! cmp -s "$work/knapsack.out" "$work/dense.out"; then
                    echo "handover.sh: $class $n $range: knapsack printed" \
                        "$(cat "$work/knapsack.out"), dense_only $(cat "$work/dense.out")" >&2
                    exit 1
                fi
            done
            k=timeout
            d=timeout
            [ "$knapsack_out" = 0 ] && k=$(median <"$work/knapsack.times")
            [ "$dense_out" = 0 ] && d=$(median <"$work/dense.times")
            awk -v c="$class" -v n="$n" -v r="$range" -v k="$k" -v d="$d" -v out="$work/ratios" '
                function ms(t) { return t == "timeout" ? t : sprintf("%.1f", t / 1e6) }
                BEGIN {
                    ratio = ""
                    if (k != "timeout" && d != "timeout") {
                        ratio = sprintf("%.2f%s", k / d, k / d > 1.10 ? "*" : "")
                        printf "%.6f\n", k / d >>out
                    }
                    printf "%-22s %7s %8s %12s %12s %8s\n", c, n, r, ms(k), ms(d), ratio
                }'
        done
    done
done
if [ -s "$work/ratios" ]; then
    largest=$(sort -g "$work/ratios" | tail -n 1)
    middle=$(median <"$work/ratios")
    awk -v l="$largest" -v m="$middle" -v count="$(wc -l <"$work/ratios")" \
        'BEGIN { printf "largest ratio %.2f, median ratio %.2f (%d instances)\n", l, m, count }'
else
    echo "no instance finished under both programs"
fi
