#!/usr/bin/env bash
# Times knapsack against two general MIP solvers, CBC and HiGHS, on a grid of
# the standard instance classes and of harder ones, and checks every answer
# exactly: each peer's chosen items are added up again with Python integers,
# their weight is checked against the capacity, and the total is compared with
# the one knapsack prints.
#
# The classes, by the names of bench/make_class (w uniform in 1..R unless said,
# capacity 50/101 of the total weight unless said):
#   uncorrelated, weakly-correlated, strongly-correlated,
#   inverse-strongly-correlated, almost-strongly-correlated, subset-sum
#                      the standard classes, on every n and R of the grid
#   similar-weights    w in 100000..100100, v in 1..1000: R unused ("-")
#   huge-capacity      w and v up to 10^8 under a capacity of 2147483647,
#                      n up to 1000 only
#   spanner-uncorrelated, spanner-weakly, spanner-strongly
#                      every item a multiple (1..10) of one of two spanner
#                      items, drawn as the uncorrelated, weakly or strongly
#                      correlated class and divided by 11
#   mstr               v = w + 3R/10 where 6 divides w, else w + 2R/10
#   pceil              v = 3 ceil(w/3)
#   circle             v = floor(2/3 sqrt(4R^2 - (w - 2R)^2))
#   groups-2, groups-5, groups-10 (any groups-G or groups-G-E-F-S)
#                      20% small items (w, v in 1..100), the others dealt to
#                      groups k = 1..G-1 of w and v near C/2^k + C/10^5, under
#                      the capacity C itself: run at C = 10^6 and 10^8 whatever
#                      --ranges says (the R column shows "C=" and C), n up to
#                      1200 only
#
# Usage: bench/peers.sh [OPTIONS] [BUILD_DIR]   (BUILD_DIR from the bench preset,
#        default build/bench: its knapsack and bench/make_class are used)
#   --quick            n 100 and 1000, R 10^3 and 10^4, limit 10 s: a few minutes
#   --classes LIST     comma-separated class names (make_class prints them)
#   --sizes LIST       item counts, default 100,1000,10000,100000
#   --ranges LIST      coefficient ranges R, default 10^3 to 10^7; pairs with
#                      n*R/2 beyond 2^31 are skipped (the capacity would not fit);
#                      unused by similar-weights, huge-capacity and groups
#   --runs K           runs per program and instance, median reported (default 3)
#   --limit S          CPU seconds per run before "timeout" (default 60)
#   --memory MIB       address space of every process (default 4096)
#   --highs-gap G      relative gap at which HiGHS may stop (default 0: proven optimum)
#   --seed S           seed of every instance (default 1)
#   --knapsack PATH    the program to time (default BUILD_DIR/knapsack)
# Needs cbc (Debian coinor-cbc) and scipy for /usr/bin/python3 (python3-scipy).
# The table goes to standard output; bench/peer_plot.sh draws it.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
python=/usr/bin/python3
classes=uncorrelated,weakly-correlated,strongly-correlated,inverse-strongly-correlated
classes+=,almost-strongly-correlated,subset-sum,similar-weights,huge-capacity
classes+=,spanner-uncorrelated,spanner-weakly,spanner-strongly,mstr,pceil,circle
classes+=,groups-2,groups-5,groups-10
sizes=100,1000,10000,100000
ranges=1000,10000,100000,1000000,10000000
runs=3
limit=
memory=4096
gap=0
seed=1
knapsack=
build=build/bench
quick=0
while [ $# -gt 0 ]; do
    case $1 in
        --quick) quick=1 ;;
        --classes) classes=$2; shift ;;
        --sizes) sizes=$2; shift ;;
        --ranges) ranges=$2; shift ;;
        --runs) runs=$2; shift ;;
        --limit) limit=$2; shift ;;
        --memory) memory=$2; shift ;;
        --highs-gap) gap=$2; shift ;;
        --seed) seed=$2; shift ;;
        --knapsack) knapsack=$2; shift ;;
        -h | --help) sed -n '2,/^set -e/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
        -*) echo "peers.sh: unknown option $1 (try --help)" >&2; exit 2 ;;
        *) build=$1 ;;
    esac
    shift
done
if [ "$quick" = 1 ]; then
    sizes=100,1000
    ranges=1000,10000
    limit=${limit:-10}
fi
limit=${limit:-60}
for number in "$runs" "$limit" "$memory" "${seed}1"; do
    if ! [[ "$number" =~ ^[0-9]*[1-9][0-9]*$ ]]; then
        echo "peers.sh: --runs, --limit and --memory take positive whole numbers, --seed a whole" \
            "number" >&2
        exit 2
    fi
done
knapsack=${knapsack:-$build/knapsack}
make_class=$build/bench/make_class

missing=0
for program in "$knapsack" "$make_class"; do
    if [ ! -x "$program" ]; then
        echo "peers.sh: $program not found: build it with 'cmake --workflow --preset bench'" >&2
        missing=1
    fi
done
if ! command -v cbc >/dev/null; then
    echo "peers.sh: cbc not found: install it with 'apt-get install coinor-cbc'" >&2
    missing=1
fi
if ! "$python" -c 'import scipy.optimize' 2>/dev/null; then
    echo "peers.sh: $python cannot import scipy: install it with 'apt-get install python3-scipy'" >&2
    missing=1
fi
[ "$missing" = 0 ] || exit 1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() { sort -g | awk '{ v[NR] = $1 } END { printf "%.1f", v[int((NR + 1) / 2)] }'; }

# Runs "$@" with the CPU and memory limits, input and output redirected,
# and sets elapsed (ms) and status. The limits are set by the subshell that
# then becomes the program, so the time is that of the bare process.
timed() {
    local input=$1 output=$2
    shift 2
    local start=$EPOCHREALTIME
    status=0
    # The outer redirection only silences bash's own "Killed" report.
    { (
        ulimit -t "$limit" -v $((memory * 1024))
        exec "$@"
    ) <"$input" >"$output" 2>"$work/stderr"; } 2>/dev/null || status=$?
    local end=$EPOCHREALTIME
    elapsed=$(awk -v s="${start/,/.}" -v e="${end/,/.}" 'BEGIN { printf "%.3f", (e - s) * 1000 }')
}

# Sets result to the median time of the program, or to why it gave none;
# the output file keeps what the last run printed. A run killed at the CPU
# limit (SIGXCPU or SIGKILL) is a timeout and ends the runs of that program on
# the instance, as does any other failure.
time_runs() {
    local name=$1 input=$2 output=$3
    shift 3
    : >"$work/times"
    result=
    for ((run = 0; run < runs; run++)); do
        timed "$input" "$output" "$@"
        if [ "$status" = 152 ] || [ "$status" = 137 ]; then
            result=timeout
            return
        elif [ "$status" != 0 ]; then
            result=error
            if grep -qi memory "$work/stderr"; then result=memory; fi
            echo "peers.sh: $name exited with $status: $(head -c 300 "$work/stderr")" >&2
            return
        fi
        echo "$elapsed" >>"$work/times"
    done
    result=$(median <"$work/times")
}

# Compares a peer's chosen items (file $2) with knapsack's total ($3, or "")
# and appends the verdict to the answers column.
judge() {
    local peer=$1 chosen=$2 reference=$3 total weight capacity
    if ! read -r total weight capacity < <("$python" "$here/peers.py" check "$instance" "$chosen") ||
        [ -z "$capacity" ]; then
        notes+="${notes:+,}$peer:unreadable-choice"
        return
    fi
    peer_totals+=" $total"
    if ((weight > capacity)); then
        notes+="${notes:+,}$peer:infeasible(weight=$weight>$capacity)"
        unproven+=" $peer"
    elif [ -n "$reference" ] && ((total < reference)); then
        notes+="${notes:+,}$peer:below(-$((reference - total)))"
        unproven+=" $peer"
    elif [ -n "$reference" ] && ((total > reference)); then
        notes+="${notes:+,}$peer:ABOVE(+$((total - reference)))"
    fi
}

cpu=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')
cbc_version=$(cbc -quit </dev/null | awk '/^Version:/ { print $2 }')
highs_version=$("$python" -c 'import scipy; print(scipy.__version__)')
echo "# knapsack ($knapsack): whole process, reading and writing included"
echo "# CBC $cbc_version: whole cbc process on an LP file written beforehand (reading it included)"
echo "# HiGHS (scipy $highs_version scipy.optimize.milp): the milp call alone, Python start-up"
echo "#   and reading the instance excluded; mip_rel_gap $gap"
echo "# median of $runs runs in ms; limit $limit s of CPU time per run (\"timeout\"), $memory MiB"
echo "#   of address space per process (\"memory\" where a program failed for lack of it)"
echo "# ratio: the faster peer's median / knapsack's; answers: each peer's chosen items added up"
echo "#   exactly and compared with knapsack's total (\"agree\" when equal and within the capacity)"
runs_wanted=$runs
runs=9
time_runs /bin/true /dev/null /dev/null /bin/true
runs=$runs_wanted
echo "# an empty process (/bin/true) takes $result ms by the same clock: the floor of every"
echo "#   whole-process time below"
echo "# $cpu, $(nproc) cores, $(date -u '+%Y-%m-%d %H:%M UTC'), seed $seed"
printf '%-28s %6s %11s %11s %11s %11s %9s %15s %s\n' \
    '#class' n R knapsack_ms CBC_ms HiGHS_ms ratio total answers

row() {
    local class=$1 n=$2 range=$3 label=$4
    instance=$work/instance.txt
    if ! "$make_class" "$class" "$n" "$range" "$seed" >"$instance" 2>"$work/make.err"; then
        echo "peers.sh: make_class $class $n $range: $(cat "$work/make.err")" >&2
        return
    fi

    time_runs knapsack "$instance" "$work/knapsack.out" "$knapsack"
    local k_ms=$result reference=
    if [[ "$k_ms" != [a-z]* ]]; then
        reference=$(cat "$work/knapsack.out")
        if ! [[ "$reference" =~ ^-?[0-9]+$ ]]; then
            echo "peers.sh: knapsack printed '$(head -c 100 <<<"$reference")', not a number" >&2
            k_ms=not-a-number
            reference=
        fi
    fi

    "$python" "$here/peers.py" lp "$instance" "$work/model.lp"
    rm -f "$work/cbc.sol"
    time_runs CBC /dev/null "$work/cbc.log" cbc "$work/model.lp" solve solution "$work/cbc.sol"
    local c_ms=$result c_ok=0
    if [[ "$c_ms" != [a-z]* ]]; then
        if "$python" "$here/peers.py" cbc-chosen "$work/cbc.sol" "$work/cbc.chosen" >"$work/cbc.status"; then
            c_ok=1
        else
            echo "peers.sh: CBC on $class $n $range: $(cat "$work/cbc.status")" >&2
            c_ms=failed
        fi
    fi

    # milp stops itself at the time limit, but not in every phase (on 100,000
    # items it has run past twice the limit), so the process has a CPU limit
    # too: the limit for each run and 10 s for Python start-up and reading.
    local h_ms h_ok=0 h_out h_status=0
    h_out=$(
        ulimit -t $((limit * runs + 10)) -v $((memory * 1024))
        exec "$python" "$here/peers.py" highs "$instance" "$limit" "$runs" "$gap" "$work/highs.chosen"
    ) 2>"$work/highs.err" || h_status=$?
    if [ "$h_status" = 0 ]; then
        h_ms=$(tr ' ' '\n' <<<"$h_out" | median)
        h_ok=1
    elif [ "$h_status" = 152 ] || [ "$h_status" = 137 ]; then
        h_ms=timeout
    else
        h_ms=${h_out:-error}
        if grep -q MemoryError "$work/highs.err"; then h_ms=memory; fi
        if [ "$h_ms" != timeout ]; then
            echo "peers.sh: HiGHS exited with $h_status: $(tail -c 300 "$work/highs.err")" >&2
        fi
    fi

    notes=
    peer_totals=
    unproven=
    if [ "$c_ok" = 1 ]; then judge CBC "$work/cbc.chosen" "$reference"; fi
    if [ "$h_ok" = 1 ]; then judge HiGHS "$work/highs.chosen" "$reference"; fi
    local answers=$notes
    if [ -z "$answers" ]; then
        if [ -z "$peer_totals" ]; then
            answers=-
        elif [ -n "$reference" ]; then
            answers=agree
        else
            answers="no-knapsack-answer;peers:${peer_totals# }"
            answers=${answers// /,}
        fi
    fi

    # The faster peer among those whose answer stands: one whose set is
    # infeasible, or totals less than knapsack's, proved nothing.
    local faster="" peer ms
    for peer in CBC HiGHS; do
        ms=$c_ms
        [ "$peer" = HiGHS ] && ms=$h_ms
        [[ "$ms" == [a-z]* || " $unproven " == *" $peer "* ]] && continue
        if [ -z "$faster" ] || awk -v a="$ms" -v b="$faster" 'BEGIN { exit !(a < b) }'; then
            faster=$ms
        fi
    done
    # Three significant digits, whole numbers from 100 on.
    ratio_of() {
        awk -v prefix="$1" -v p="$2" -v q="$3" 'BEGIN {
            x = p / q; printf "%s%sx", prefix, (x >= 100 ? sprintf("%.0f", x) : sprintf("%.3g", x)) }'
    }
    local ratio=-
    if [ -n "$reference" ] && [ -n "$faster" ]; then
        ratio=$(ratio_of "" "$faster" "$k_ms")
    elif [ -n "$reference" ] && [ "$c_ms$h_ms" = timeouttimeout ]; then
        ratio=$(ratio_of ">" "$((limit * 1000))" "$k_ms")
    elif [ "$k_ms" = timeout ] && [ -n "$faster" ]; then
        ratio=$(ratio_of "<" "$faster" "$((limit * 1000))")
    fi
    printf '%-28s %6s %11s %11s %11s %11s %9s %15s %s\n' \
        "$class" "$n" "$label" "$k_ms" "$c_ms" "$h_ms" "$ratio" "${reference:--}" "$answers"
}

IFS=, read -ra class_list <<<"$classes"
IFS=, read -ra size_list <<<"$sizes"
IFS=, read -ra range_list <<<"$ranges"
for class in "${class_list[@]}"; do
    for n in "${size_list[@]}"; do
        case $class in
            similar-weights)
                # Weights near 100050 each: half the total must stay within 32 bits.
                if ((n * 100100 / 2 < 2147483648)); then row "$class" "$n" 1 -; fi
                ;;
            huge-capacity)
                # Weights up to 10^8 under a capacity of 2147483647: the dense
                # row would have 2^31 entries whatever n is, so a few items do.
                if ((n <= 1000)); then row "$class" "$n" 100000000 100000000; fi
                ;;
            groups-*)
                # RANGE is the capacity C itself, which fits whatever n is; the
                # groups' items are near C/2^k, so a few hundred items suffice.
                if ((n <= 1200)); then
                    for capacity in 1000000 100000000; do
                        row "$class" "$n" "$capacity" "C=$capacity"
                    done
                fi
                ;;
            *)
                for range in "${range_list[@]}"; do
                    if ((n * range / 2 < 2147483648)); then row "$class" "$n" "$range" "$range"; fi
                done
                ;;
        esac
    done
done
exit 0
