#!/usr/bin/env bash
# The built program reading a pipe that stays open: it must answer and exit
# as soon as the instance is in, without waiting for the writer to close.
# Each case allows a few seconds where an answer takes milliseconds, so that
# only a run that waits for more input fails.
# Usage: pipe_test.sh PATH_TO_KNAPSACK
set -u
knapsack=$1
tmp=$(mktemp -d)
producer=
trap '[ -n "$producer" ] && kill "$producer" 2>/dev/null; rm -rf "$tmp"' EXIT
cases=0
failures=0

fail() {
    failures=$((failures + 1))
    printf 'FAIL: %s\n' "$*"
}

# A coprocess: the driver writes the instance, keeps the pipe open and reads
# the answer, which must come with the program's exit.
coprocess() {
    local instance=$1 want=$2 answer status
    cases=$((cases + 1))
    coproc solver { exec "$knapsack" 2>"$tmp/err"; }
    local solver_pid=$solver_PID
    printf '%b' "$instance" >&"${solver[1]}"
    if ! IFS= read -r -d '' -t 5 answer <&"${solver[0]}"; then
        # read stops at the end of the output; a time-out leaves status > 128
        [ $? -gt 128 ] && { fail "coprocess $(printf %q "$instance"): no answer in 5 s"; kill "$solver_pid"; return; }
    fi
    wait "$solver_pid"
    status=$?
    if [ "$answer" != "$want" ] || [ "$status" != 0 ]; then
        fail "coprocess $(printf %q "$instance"): answer '$answer' status $status, want '$want' status 0"
    fi
}

# A producer that writes the instance, then lingers with the pipe open for
# 30 s: the program must have answered and exited while the producer lives.
lingering() {
    local instance=$1 want=$2 status
    cases=$((cases + 1))
    rm -f "$tmp/fifo"
    mkfifo "$tmp/fifo"
    { printf '%b' "$instance"; exec sleep 30; } >"$tmp/fifo" &
    producer=$!
    timeout 5 "$knapsack" <"$tmp/fifo" >"$tmp/out" 2>"$tmp/err"
    status=$?
    if ! kill -0 "$producer" 2>/dev/null; then
        fail "lingering $(printf %q "$instance"): the producer ended before the answer"
    elif [ "$status" != 0 ] || [ "$(cat "$tmp/out")" != "$want" ]; then
        fail "lingering $(printf %q "$instance"): status $status, output '$(cat "$tmp/out")', want '$want'"
    fi
    kill "$producer" 2>/dev/null
    wait "$producer" 2>/dev/null
    producer=
}

# A slow producer that writes in pieces, numbers cut between them, and then
# ends: missing fields read as 0.
slow() {
    local want=$1 status
    shift
    cases=$((cases + 1))
    { for piece in "$@"; do printf '%b' "$piece"; sleep 0.2; done; } |
        timeout 10 "$knapsack" >"$tmp/out" 2>"$tmp/err"
    status=$?
    if [ "$status" != 0 ] || [ "$(cat "$tmp/out")" != "$want" ]; then
        fail "slow $(printf '%q ' "$@"): status $status, output '$(cat "$tmp/out")', want '$want'"
    fi
}

coprocess '2 5 3 1 4 2\n' 7
coprocess '1 1 7 1 ' 7
coprocess '3 5\n4 2\n5 3\n3 1\n' 9
lingering '2 5 3 1 4 2\n' 7
lingering '1 1 1 1 and then text that is never read' 1
lingering '3 5 4 2 5 3 3 1\n' 9
slow 12 '3 1' '0 4 ' '2 5 3 ' '3 1'
slow 7 '2 5 3 1 4'
slow 3 '2 5 3 1\n'
slow 9 '3 5 4 2 5 ' '3 3' ' 1 junk'

printf 'pipes: %d passed, %d failed\n' $((cases - failures)) "$failures"
[ "$failures" = 0 ]
