#!/usr/bin/env bash
# Two headless bot clients play online matches against a real marbolt-server process. The
# first opens a table; the second searches only while the lobby lists one, so they meet at it.
# Checks that both reach the result window with the same seats and different places, and that
# the server's profile of each (read back by a third client signing in as the same guest) holds
# what it had before, less the stakes, plus the prizes.
#
#   bots_match.sh MARBOLT MARBOLT_SERVER [--matches N] [--time-scale X]
set -euo pipefail
client="$1"
server_bin="$2"
shift 2
matches=1
scale=100
while [[ $# -gt 0 ]]; do
    case "$1" in
        --matches) matches="$2"; shift 2 ;;
        --time-scale) scale="$2"; shift 2 ;;
        *) echo "bots-match: unknown option $1" >&2; exit 2 ;;
    esac
done

work="$(mktemp -d)"
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
    wait 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "bots-match: $*" >&2
    for log in "$work"/*.out "$work"/*.err "$work/server.log"; do
        [[ -s "$log" ]] && { echo "== ${log##*/}" >&2; cat "$log" >&2; }
    done
    exit 1
}

# The server picks a free port and names it in its "listening" line. Every log is made before
# its program starts, so that following it never misses its beginning.
: > "$work/server.log"
: > "$work/first.out"
: > "$work/second.out"
"$server_bin" --bind 127.0.0.1 --port 0 --data "$work/server" --log-level info \
    > "$work/server.log" 2>&1 &
server_pid=$!
pids+=("$server_pid")
listening="$(timeout 30 grep -m1 'event=listening' <(tail --pid="$server_pid" -n +1 -f "$work/server.log"))" ||
    fail "the server did not start"
port="$(sed -n 's/.* port=\([0-9]\+\) .*/\1/p' <<< "$listening")"
[[ -n "$port" && "$port" != 0 ]] || fail "no port in: $listening"
address="http://127.0.0.1:$port"

bot() {
    local profile="$1"
    shift
    "$client" --headless --bot --server "$address" --profile "$profile" --seats 2 \
        --matches "$matches" --time-scale "$scale" "$@" > "$work/$profile.out" 2> "$work/$profile.err"
}
# The second bot signs in first and waits for a listed table, so the first one's table never
# runs out its quiet wait while the second still signs in.
bot second --join-listed-table &
second=$!
pids+=("$second")
timeout 60 grep -q -m1 '^waiting for a listed table' \
    <(tail --pid="$second" -n +1 -f "$work/second.out") ||
    fail "the second bot did not get to wait for a table"
bot first &
first=$!
pids+=("$first")
status=0
wait "$first" || status=1
wait "$second" || status=1
cat "$work/first.out"
echo "----"
cat "$work/second.out"
[[ $status == 0 ]] || fail "a bot did not finish every match"

# What a bot said on the line that starts with $2.
said() { grep "^$2" "$work/$1.out" || true; }
# The coins of the server's profile, as a new sign-in of the same guest reads them.
server_coins() {
    "$client" --headless --server "$address" --profile "$1" --login guest 2> "$work/$1-read.err" |
        sed -n 's/^coins \([0-9-]\+\)$/\1/p'
}

for ((m = 1; m <= matches; m++)); do
    seats_first="$(said first "match $m started")"
    seats_second="$(said second "match $m started")"
    [[ -n "$seats_first" && "$seats_first" == "$seats_second" ]] ||
        fail "match $m: the bots did not sit at one table"
    ! grep -q '_BOT' <<< "$seats_first" || fail "match $m: a computer player took a seat"
    place_first="$(said first "match $m result" | sed -n 's/.*: place \([0-9]\) .*/\1/p')"
    place_second="$(said second "match $m result" | sed -n 's/.*: place \([0-9]\) .*/\1/p')"
    [[ -n "$place_first" && -n "$place_second" && "$place_first" != "$place_second" ]] ||
        fail "match $m: no result for both, or the same place twice"
done

for profile in first second; do
    before="$(said "$profile" "signed in" | sed -n 's/.* coins \([0-9]\+\)$/\1/p')"
    [[ -n "$before" ]] || fail "$profile: no coins at sign-in"
    expected="$before"
    for ((m = 1; m <= matches; m++)); do
        result="$(said "$profile" "match $m result")"
        stake="$(sed -n 's/.*, stake \([0-9]\+\),.*/\1/p' <<< "$result")"
        prize="$(sed -n 's/.*, prize \([0-9]\+\)$/\1/p' <<< "$result")"
        place="$(sed -n 's/.*: place \([0-9]\) .*/\1/p' <<< "$result")"
        [[ -n "$stake" && "$stake" -gt 0 ]] || fail "$profile: match $m played for no stake"
        # A two-seat table: the winner takes both stakes, the other seat nothing.
        wanted_prize=$((place == 1 ? 2 * stake : 0))
        [[ "$prize" == "$wanted_prize" ]] ||
            fail "$profile: match $m, place $place of a stake of $stake won $prize"
        expected=$((expected - stake + prize))
    done
    on_server="$(server_coins "$profile")"
    [[ "$on_server" == "$expected" ]] ||
        fail "$profile: the server holds ${on_server:-no} coins, not $before - stakes + prizes = $expected"
    echo "$profile: $before coins before, $on_server on the server after"
done
echo "bots-match: ok"
