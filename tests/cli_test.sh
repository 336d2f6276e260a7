#!/usr/bin/env bash
# End-to-end cases of the built program: the bytes on standard input, the
# exact bytes expected on standard output, the exit status and the exact
# standard error. Inputs and outputs are printf %b strings.
# Usage: cli_test.sh PATH_TO_KNAPSACK results|refusals|limits [CASE]
#        cli_test.sh --list results|refusals|limits
# With CASE (counted from 1) only that case runs, so that each case is a test
# of its own; --list prints one line per case, its number and a name made of
# its input, for the build to register them.
set -u
if [ "$1" = --list ]; then
    knapsack=
    listing=1
else
    knapsack=$1
    listing=
fi
group=$2
selected=${3-}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
index=0
cases=0
failures=0

# begin DESCRIPTION: counts one case and says whether it is to run now; when
# listing, prints its number and a name of letters, digits, '+', '-' and '_'
# (an empty input gets the number alone).
begin() {
    index=$((index + 1))
    if [ -n "$listing" ]; then
        local name
        name=$(printf '%s' "$1" | tr -cs 'A-Za-z0-9+-' '_' | cut -c 1-48)
        name=${name#_}
        name=${name%_}
        printf '%d %02d%s\n' "$index" "$index" "${name:+_$name}"
        return 1
    fi
    [ -z "$selected" ] || [ "$selected" = "$index" ]
}

# verify NAME EXPECTED_OUT EXPECTED_STATUS EXPECTED_ERR ACTUAL_STATUS
# compares $tmp/out and $tmp/err, left by the run, with what was expected.
verify() {
    local name=$1 want_out=$2 want_status=$3 want_err=$4 status=$5
    cases=$((cases + 1))
    printf '%b' "$want_out" >"$tmp/want_out"
    if [ -n "$want_err" ]; then printf '%b\n' "$want_err" >"$tmp/want_err"; else : >"$tmp/want_err"; fi
    if [ "$status" != "$want_status" ] || ! cmp -s "$tmp/out" "$tmp/want_out" ||
        ! cmp -s "$tmp/err" "$tmp/want_err"; then
        failures=$((failures + 1))
        printf 'FAIL: %s\n  input:    %q\n' "$name" "$(head -c 200 "$tmp/in" 2>/dev/null)"
        printf '  expected: status %s, stdout %q, stderr %q\n' "$want_status" \
            "$(cat "$tmp/want_out")" "$(cat "$tmp/want_err")"
        printf '  actual:   status %s, stdout %q, stderr %q\n' "$status" \
            "$(cat "$tmp/out")" "$(cat "$tmp/err")"
    fi
}

# check INPUT EXPECTED_OUT EXPECTED_STATUS [EXPECTED_ERR]
check() {
    begin "$1" || return 0
    printf '%b' "$1" >"$tmp/in"
    "$knapsack" <"$tmp/in" >"$tmp/out" 2>"$tmp/err"
    verify "$1" "$2" "$3" "${4-}" $?
}

# check_limited KIBIBYTES INPUT EXPECTED_OUT EXPECTED_STATUS [EXPECTED_ERR]
# runs under an address-space limit, so that an array cannot be created.
check_limited() {
    begin "$2 ulimit $1" || return 0
    printf '%b' "$2" >"$tmp/in"
    (ulimit -v "$1" && exec "$knapsack" <"$tmp/in" >"$tmp/out" 2>"$tmp/err")
    verify "$2 (ulimit -v $1)" "$3" "$4" "${5-}" $?
}

# check_limit_range INPUT ANSWER LOW HIGH STEP
# runs under every address-space limit from LOW to HIGH KiB by STEP: each
# gives the answer, or exactly one line "knapsack: not enough memory for ..."
# and status 1, never a crash. Limits below what the dynamic loader needs
# are passed over; the range must reach both outcomes.
check_limit_range() {
    begin "$1 ulimit $3 to $4" || return 0
    local input=$1 answer=$2 k status answered=0 refused=0 bad=""
    printf '%b' "$input" >"$tmp/in"
    for ((k = $3; k <= $4; k += $5)); do
        (ulimit -v "$k" && exec "$knapsack" <"$tmp/in" >"$tmp/out" 2>"$tmp/err")
        status=$?
        # Only the dynamic loader ends with 127 ("error while loading shared
        # libraries", "out of memory"), before the program starts.
        if [ "$status" = 127 ] && ! grep -q '^knapsack: ' "$tmp/err"; then
            continue
        fi
        if [ "$status" = 0 ] && [ "$(cat "$tmp/out")" = "$answer" ] && [ ! -s "$tmp/err" ]; then
            answered=$((answered + 1))
        elif [ "$status" = 1 ] && [ ! -s "$tmp/out" ] && [ "$(wc -l <"$tmp/err")" = 1 ] &&
            grep -q '^knapsack: not enough memory for ' "$tmp/err"; then
            refused=$((refused + 1))
        else
            bad+=" $k (status $status, stderr $(head -c 100 "$tmp/err" | tr '\n' ' '))"
        fi
    done
    cases=$((cases + 1))
    if [ -n "$bad" ] || [ "$answered" = 0 ] || [ "$refused" = 0 ]; then
        failures=$((failures + 1))
        printf 'FAIL: limits %s to %s KiB on %q: %s answers, %s refusals; wrong at:%s\n' \
            "$3" "$4" "$input" "$answered" "$refused" "${bad:- none}"
    fi
}

results() {
    check '0 10' '0' 0
    check '1 5 3 10' '0' 0
    check '3 5 4 2 5 3 3 1' '9' 0
    check '3 5\n4 2\n5 3\n3 1\n' '9' 0
    check '3\n5\n4\n2\n5\n3\n3\n1' '9' 0
    check '\t3 \v5\f\r\n4\r\n2  5\t\t3\n\n3\n1\n\n' '9' 0
    check '+3 +005 0004 2 +5 3 3 01' '9' 0
    check '2 2 2147483647 1 2147483647 1' '4294967294' 0
    check '3 0 2147483647 0 2147483647 0 2147483647 0' '6442450941' 0
    check '1 1 7 1' '7' 0
    check '1 1 1 1 and then 99999999999 -5 anything' '1' 0
    check '2 5 3 1' '3' 0
    check '2 5 3 1 4' '7' 0
    check '2 5 3 1x 9 9' '3' 0
    check '2 5 3 1 4x' '7' 0
    check '2 5 3 1 -' '3' 0
    check '3 4 4 2 5 3x 99999999999 -1' '5' 0
    check '2 3 -5 1 4 2' '4' 0
    check '2 0 5 1 6 0' '6' 0
    check '2 0 7 0 -4 0' '7' 0
    check '1 10 5 3' '5' 0
    check '1 4 9 4' '9' 0
    check '1 3 9 4' '0' 0
    check '1 5 -2147483648 0' '0' 0
    check '-0 7' '0' 0
    check '4 2147483647 5 3 7 4 -3 1 9 2147483647' '12' 0
    check '2 2147483647 2147483647 2147483647 2147483647 2147483647' '2147483647' 0
    if begin 'arguments are ignored'; then
        printf '3 5 4 2 5 3 3 1' >"$tmp/in"
        "$knapsack" --help -x '*' <"$tmp/in" >"$tmp/out" 2>"$tmp/err"
        verify 'arguments are ignored' '9' 0 '' $?
    fi
}

refusals() {
    local start='input does not begin with the number of items and the capacity'
    check '' '' 1 "knapsack: $start"
    check ' \n\t ' '' 1 "knapsack: $start"
    check 'knapsack' '' 1 "knapsack: $start"
    check '5' '' 1 "knapsack: $start"
    check '5 x' '' 1 "knapsack: $start"
    check '- 5' '' 1 "knapsack: $start"
    check '5 .5' '' 1 "knapsack: $start"
    check '-1 5' '' 1 'knapsack: the number of items is negative: -1'
    check '-2147483648 5' '' 1 'knapsack: the number of items is negative: -2147483648'
    check '1 -1 1 1' '' 1 'knapsack: the capacity is negative: -1'
    check '2 5 1 1 2 -3' '' 1 'knapsack: item 2: the weight is negative: -3'
    check '1 5 -4 -2147483648' '' 1 'knapsack: item 1: the weight is negative: -2147483648'
    check '2147483648 5' '' 1 'knapsack: the number of items is outside the 32-bit signed range'
    check '-2147483649 5' '' 1 'knapsack: the number of items is outside the 32-bit signed range'
    check '1 2147483648 1 1' '' 1 'knapsack: the capacity is outside the 32-bit signed range'
    check '1 000000000000000000000099999999999999999999 1 1' '' 1 \
        'knapsack: the capacity is outside the 32-bit signed range'
    check '2 5 1 1 2147483648 1' '' 1 'knapsack: item 2: the value is outside the 32-bit signed range'
    check '1 5 -2147483649 1' '' 1 'knapsack: item 1: the value is outside the 32-bit signed range'
    check '1 5 1 2147483648' '' 1 'knapsack: item 1: the weight is outside the 32-bit signed range'

    if begin 'standard input is a directory'; then
        : >"$tmp/in"
        "$knapsack" </ >"$tmp/out" 2>"$tmp/err"
        verify 'standard input is a directory' '' 1 \
            'knapsack: cannot read standard input: Is a directory' $?
    fi

    if begin 'standard output is full'; then
        printf '3 5 4 2 5 3 3 1' >"$tmp/in"
        "$knapsack" <"$tmp/in" >/dev/full 2>"$tmp/err"
        local status=$?
        : >"$tmp/out"
        verify 'standard output is full' '' 1 \
            'knapsack: cannot write the result: No space left on device' $status
    fi
}

limits() {
    # 100,000,000 items need 400 MB for each item array; 300 MiB are allowed.
    check_limited 307200 '100000000 1' '' 1 \
        'knapsack: not enough memory for the item arrays (100000000 items)'
    # The items nearly all fit: a row of the 10,000,001 weights that can be
    # left out, where one of the weights taken would need 100,000,001.
    check_limited 307200 '2 100000000 1 50000000 3 60000000' '3' 0
    # The largest capacity is accepted, and two items need no row at all.
    check_limited 307200 '2 2147483647 5 2147483647 7 2147483646' '7' 0
    check_limited 1048576 '2 2147483647 5 2147483000 7 2147483001' '7' 0
    # Every item fits: the sum of the values, whatever the capacity.
    check_limited 1048576 '3 2147483647 5 700000000 6 700000000 7 700000000' '18' 0
    # One unit short of the total weight: the lightest value is left out.
    check_limited 1048576 '3 2099999999 5 700000000 6 700000000 7 700000001' '13' 0
    # A hundred even weights of one rate under an odd capacity: no set
    # fills it, so the steps give up and the bits take over, 16 MiB of
    # them: refused where they do not fit, answered where they do.
    local odd_sums='100 134217727' i
    for ((i = 0; i < 100; i++)); do
        odd_sums+=" $((2 * (1000000 + i * 12345))) $((2 * (1000000 + i * 12345)))"
    done
    check_limited 16000 "$odd_sums" '' 1 'knapsack: not enough memory for the table'
    check_limited 40000 "$odd_sums" '134195760' 0
    # Values near a line, v = w + 10^6 plus a little, with a few outliers,
    # under the largest capacity: the steps, pricing the count of items,
    # answer within 1 GiB of address space (a few MiB written), where the
    # steps gave up and the bits were refused. With x = 68, a light outlier
    # ties with the line where the relaxation breaks, and `best` starts far
    # below the count's bound: holding or leaving out that item, and kinds
    # probed for a better `best`, answer it.
    local near_line x v w seed
    for seed in 2:2768986311 68:2760483537; do
        near_line='870 2147483647'
        x=${seed%%:*}
        for ((i = 0; i < 870; i++)); do
            x=$(((x * 1103515245 + 12345) % 2147483648))
            w=$((x % 10000000 + 1))
            x=$(((x * 1103515245 + 12345) % 2147483648))
            if ((x % 50 == 0)); then
                x=$(((x * 1103515245 + 12345) % 2147483648))
                v=$((x % 20000000 + 1))
            else
                v=$((w + 1000000 + x % 11 - 5))
            fi
            near_line+=" $v $w"
        done
        check_limited 1048576 "$near_line" "${seed#*:}" 0
    done
    # Items of one rate keep a bit an entry: 12.5 MB for the same row.
    check_limited 307200 '1 100000000 1 100000000' '1' 0
    # Limits so tight that the input buffer, then the item arrays (200,000
    # items, 1.6 MB), then the table (3,000,001 entries) cannot be had.
    check_limit_range '200000 3000000 5 3000000 7 1' 7 4000 24000 50
    check_limit_range '3 5 4 2 5 3 3 1' 9 2000 9000 25
}

case $group in
results | refusals | limits) "$group" ;;
*)
    echo "cli_test.sh: no group $group" >&2
    exit 2
    ;;
esac
[ -z "$listing" ] || exit 0
if [ "$cases" -eq 0 ]; then
    echo "cli_test.sh: $group has no case ${selected:-at all}" >&2
    exit 2
fi
echo "$group: $((cases - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
