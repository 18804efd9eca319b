#!/usr/bin/env bash
# A new guest walks through the game window under a virtual X server against a real
# marbolt-server on loopback: login, menu, daily reward, shop, wheel, table selector, a local
# match, back to the menu. Then a headless client with the same device data asks the server for
# the balance, which must be what the screens showed.
#   clickthrough.sh MARBOLT MARBOLT_SERVER WALK_SCRIPT [SHOT_DIR]
set -euo pipefail
client="$(realpath "$1")"
server_bin="$(realpath "$2")"
walk="$(realpath "$3")"
work="$(mktemp -d)"
shots="${4:-$work/shots}"
mkdir -p "$shots"
export XDG_DATA_HOME="$work/data"
mkdir -p "$XDG_DATA_HOME/marbolt/server"

server_pid=""
cleanup() {
    [[ -n "$server_pid" ]] && kill "$server_pid" 2> /dev/null && wait "$server_pid" 2> /dev/null
    if [[ "${failed:-1}" == 0 ]]; then rm -rf "$work"; else echo "left for a look: $work" >&2; fi
}
trap cleanup EXIT

command -v xvfb-run > /dev/null || { echo "xvfb-run is missing (scripts/setup installs it)"; exit 77; }

# Every advert fills and never fails, a rewarded video pays after one second.
exec 3< <(exec "$server_bin" --bind 127.0.0.1 --port 0 --data "$XDG_DATA_HOME/marbolt/server" \
    --ads-fill-rate 1 --ads-failure-rate 0 --ads-seed 7 --ads-video-seconds 1 2>&1)
server_pid=$!
port=""
while read -r line <&3; do
    if [[ "$line" == *event=listening* ]]; then
        port="$(grep -o ' port=[0-9]*' <<< "$line" | cut -d= -f2)"
        break
    fi
done
[[ -n "$port" ]] || { echo "the server did not start" >&2; exit 1; }
cat <&3 > "$work/server.log" &
address="http://127.0.0.1:$port"

# Parallel tests look for a free display from different starting numbers.
status=0
(cd "$shots" && SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 \
    timeout 120 xvfb-run -a -n $((400 + $$ % 200)) -s '-screen 0 800x1100x24' "$client" --server "$address" \
    --profile walk --seed 5 --window 540x960 --time-scale 10 --autoplay-menu-matches \
    --script "$walk" > "$work/walk.log" 2> "$work/client.log") || status=$?
cat "$work/walk.log"
if [[ $status != 0 ]]; then
    tail -20 "$work/client.log" >&2
    echo "the walk stopped (exit $status)" >&2
    exit 1
fi

# "text PATH: VALUE" lines, in the order the walk printed them.
texts() { sed -n "s#^text $1: ##p" "$work/walk.log"; }
coins() { tr -d ' ' <<< "$1"; }
mapfile -t menu < <(texts Canvas/TopBar/Coins)
mapfile -t shop < <(texts Canvas/Shop/Coins)
daily="$(texts Canvas/RewardWindows/DailyRewardsWindow/RewardPanel/Text)"
wheel="$(texts Canvas/RewardScreen/RewardTextCoins)"
fail() { echo "$*" >&2; exit 1; }

[[ ${#menu[@]} == 3 && ${#shop[@]} == 2 ]] || fail "the walk printed too few balances"
# A new guest's 5 000 coins and the calendar's first day, doubled by a video.
day="$(grep -o '[0-9][0-9 ]*' <<< "$daily" | head -1 | tr -d ' ')"
[[ "$day" == 200 ]] || fail "the calendar's first day paid '$daily'"
[[ "$(coins "${menu[0]}")" == $((5000 + day)) ]] || fail "after the daily ${daily}: ${menu[0]}"
# The first phrase pack costs 1 000; the skin came with a video and costs nothing.
[[ "$(coins "${shop[0]}")" == $((5000 + day - 1000)) ]] || fail "after the pack: ${shop[0]}"
[[ "$(coins "${shop[1]}")" == "$(coins "${shop[0]}")" ]] || fail "the video skin charged coins"
# The wheel's sector: coins move by its amount, a gem sector moves none.
won="$(grep -o '[0-9][0-9 ]*' <<< "$wheel" | head -1 | tr -d ' ' || true)"
[[ "$(coins "${menu[1]}")" == $(($(coins "${shop[1]}") + ${won:-0})) ]] ||
    fail "the wheel showed '$wheel' but the balance went from ${shop[1]} to ${menu[1]}"
# A practice match against the computer neither charges nor pays.
[[ "${menu[2]}" == "${menu[1]}" ]] || fail "the local match moved coins: ${menu[1]} -> ${menu[2]}"

server_coins="$("$client" --headless --server "$address" --profile walk --login guest 2> /dev/null |
    sed -n 's/^coins //p')"
[[ "$server_coins" == "$(coins "${menu[2]}")" ]] ||
    fail "the server holds $server_coins coins, the menu showed ${menu[2]}"
for shot in "$shots"/*.png; do [[ -s "$shot" ]] || fail "empty screenshot $shot"; done
echo "click-through: ok, $server_coins coins on the server"
failed=0
