#!/usr/bin/env bash
# Measures the game client: time from process start to the first frame on screen and to the
# first interactive frame of a match, peak and steady memory, CPU while the game waits for the
# player's roll (and in the idle menu), and frame times while pawns walk.
#
# Needs a built client (build/app/marbolt, or the path in MARBOLT_CLIENT). Runs it on a private
# Xvfb display unless MEASURE_DISPLAY names one to use. RUNS sets the start-up repetitions.
set -euo pipefail
cd "$(dirname "$0")/../.."

client=${MARBOLT_CLIENT:-build/app/marbolt}
runs=${RUNS:-5}
[ -x "$client" ] || { echo "measure: no client at $client (build it first)" >&2; exit 1; }

work=$(mktemp -d)
xvfb_pid=""
client_pid=""
cleanup() {
    [ -n "$client_pid" ] && kill "$client_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

if [ -n "${MEASURE_DISPLAY:-}" ]; then
    export DISPLAY=$MEASURE_DISPLAY
else
    for n in $(seq 90 120); do
        [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=$n; break; }
    done
    Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
    export DISPLAY=":$display"
fi
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
export XDG_DATA_HOME="$work/data"
ticks=$(getconf CLK_TCK)

# The wall time of a traced start-up milestone, minus the moment before the process started.
milestone_ms() { # log, start seconds, pattern
    awk -v t0="$2" -v pat="$3" 'index($0, pat) { sub(/.*\[wall /, ""); sub(/\].*/, ""); printf "%.1f\n", ($0 - t0) * 1000; exit }' "$1"
}
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)]; else print "n/a" }'; }
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
status_kb() { awk -v key="$2:" '$1 == key { print $2 }' "/proc/$1/status"; }
wait_for_line() { # log, pattern, seconds
    for _ in $(seq $(($3 * 10))); do grep -q "$2" "$1" 2>/dev/null && return 0; sleep 0.1; done
    return 1
}

echo "client: $client ($(nproc) cores, display $DISPLAY${SDL_RENDER_DRIVER:+, renderer $SDL_RENDER_DRIVER})"

# 1. Start-up: the splash (the real first frame) and an autoplayed match.
for i in $(seq "$runs"); do
    t0=$(date +%s.%N)
    "$client" --trace-startup --screenshot "$work/splash.png" --after 1 2> "$work/splash.$i.log"
    milestone_ms "$work/splash.$i.log" "$t0" "first frame on screen" >> "$work/first_frame"
    t0=$(date +%s.%N)
    "$client" --skip-menu --seed "$i" --trace-startup --screenshot "$work/match.png" --after 1.5 2> "$work/match.$i.log"
    milestone_ms "$work/match.$i.log" "$t0" "first frame of the match" >> "$work/match_frame"
done
echo "first frame on screen (splash):          median $(median < "$work/first_frame") ms of $runs runs [$(tr '\n' ' ' < "$work/first_frame")]"
echo "first frame of a match (--skip-menu):     median $(median < "$work/match_frame") ms [$(tr '\n' ' ' < "$work/match_frame")]"
echo "  ($(grep -o 'window open, renderer [a-z0-9 ]*' "$work/splash.1.log" | head -1 | sed 's/window open, //'))"

# 2. Idle: waiting for the local player's roll (its turn clock runs), then the menu.
t0=$(date +%s.%N)
"$client" --skip-menu --seats 2 --seed 3 --trace-startup 2> "$work/idle.log" &
client_pid=$!
if wait_for_line "$work/idle.log" "local dice ready" 60; then
    echo "first interactive frame (local dice ready): $(milestone_ms "$work/idle.log" "$t0" "local dice ready") ms after start"
    sleep 1
    before=$(cpu_ticks "$client_pid")
    sleep 10
    after=$(cpu_ticks "$client_pid")
    awk -v d=$((after - before)) -v hz="$ticks" 'BEGIN { printf "CPU waiting for the roll (10 s):          %.2f %% of a core\n", d / hz / 10 * 100 }'
else
    echo "CPU waiting for the roll: the local turn never came"
fi
kill "$client_pid"; wait "$client_pid" 2>/dev/null || true; client_pid=""

"$client" 2> "$work/menu.log" &
client_pid=$!
sleep 4
before=$(cpu_ticks "$client_pid")
sleep 10
after=$(cpu_ticks "$client_pid")
awk -v d=$((after - before)) -v hz="$ticks" 'BEGIN { printf "CPU in the idle menu (10 s):              %.2f %% of a core\n", d / hz / 10 * 100 }'
kill "$client_pid"; wait "$client_pid" 2>/dev/null || true; client_pid=""

# 3. Memory and frame times of an autoplayed four-seat match: pawns walk, dice roll, clocks run.
"$client" --autoplay --seed 9 --trace-frames 2> "$work/frames.log" &
client_pid=$!
peak_rss=0
for s in $(seq 20); do
    sleep 1
    rss=$(status_kb "$client_pid" VmRSS)
    [ "$s" -ge 10 ] && echo "$rss" >> "$work/rss"
done
hwm=$(status_kb "$client_pid" VmHWM)
kill "$client_pid"; wait "$client_pid" 2>/dev/null || true; client_pid=""
echo "memory: peak $((hwm / 1024)) MiB, steady $(( $(median < "$work/rss") / 1024 )) MiB (median RSS of seconds 10-20)"
# Frames after the first 30 (start-up), each: step + draw + present.
awk '/^frame:/ { n++; if (n <= 30) next;
                 for (i = 1; i <= NF; i++) { if ($i == "step") s = $(i+1); if ($i == "draw") d = $(i+1); if ($i == "present") p = $(i+1) }
                 print s + d + p }' "$work/frames.log" | sort -n > "$work/frame_ms"
awk '{ v[NR] = $1; sum += $1 } END {
        if (!NR) { print "frames: none drawn"; exit }
        p95 = int(NR * 0.95); if (p95 < 1) p95 = 1
        printf "drawn frames of the match: %d in 20 s; work per frame median %.2f ms, p95 %.2f ms, max %.2f ms, mean %.2f ms\n",
               NR, v[int((NR + 1) / 2)], v[p95], v[NR], sum / NR }' "$work/frame_ms"
