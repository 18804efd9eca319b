#!/usr/bin/env bash
# Relay throughput and latency of two server builds side by side, in the same run: for each
# --threads count, three runs of each build at saturation (deliveries/s, and per server
# core-second), then three runs of each at a lighter load for the latency ratios.
# The server is pinned to cores 0..N-1, the load generator to LOADGEN_CPUS, the floor to
# FLOOR_CPUS. Prints one line per run and min/median/max per build and thread count.
#
#   bench/loadgen/relay_scaling.sh NEW_SERVER BASE_SERVER LOADGEN [THREADS...]
set -euo pipefail
new=$1 base=$2 loadgen=$3
shift 3
threads=("${@:-1 2 4 8}")
read -r -a threads <<< "${threads[*]}"
runs=${RUNS:-3}
clients=${CLIENTS:-800} rate=${RATE:-300}
light_clients=${LIGHT_CLIENTS:-400} light_rate=${LIGHT_RATE:-50}
loadgen_cpus=${LOADGEN_CPUS:-8-12} floor_cpus=${FLOOR_CPUS:-13,14}
data=$(mktemp -d) port=${PORT:-7650}
out=$(mktemp -d)
trap 'rm -rf "$data"' EXIT

run() { # label binary threads clients rate
    local label=$1 binary=$2 n=$3 c=$4 r=$5
    taskset -c "0-$((n - 1))" "$binary" --port "$port" --data "$data" --threads "$n" \
        --max-rate 1000000 --max-burst 1000000 --log-level warn >/dev/null 2>&1 &
    local pid=$!
    for _ in $(seq 50); do
        curl -sf "http://127.0.0.1:$port/healthz" >/dev/null 2>&1 && break
        sleep 0.1
    done
    taskset -c "$loadgen_cpus" "$loadgen" --url "ws://127.0.0.1:$port" --data "$data" \
        --server-pid "$pid" --clients "$c" --room-size 4 --rate "$r" --seconds 5 --warmup 1 \
        --threads 5 --cpus "$loadgen_cpus" --floor-cpus "$floor_cpus" --floor-seconds 1 \
        >"$out/last" 2>&1 || true
    kill -INT "$pid"
    wait "$pid" || true
    local per_s per_core ratios
    per_s=$(sed -n 's/.*deliveries_per_s: \([0-9]*\).*/\1/p' "$out/last")
    per_core=$(sed -n 's/deliveries per server core-second: \([0-9]*\)/\1/p' "$out/last")
    ratios=$(sed -n 's/^p50_ratio: \([0-9.]*\) p99_ratio: \([0-9.]*\).*/\1 \2/p' "$out/last")
    echo "$label threads=$n deliveries_per_s=${per_s:-fail} per_core_s=${per_core:-fail}" \
        "p50/p99_ratio=${ratios:-fail}"
    echo "$label $n ${per_s:-0} ${per_core:-0} ${ratios:-0 0}" >>"$out/table"
}

for n in "${threads[@]}"; do
    for i in $(seq "$runs"); do
        run new "$new" "$n" "$clients" "$rate"
        run base "$base" "$n" "$clients" "$rate"
    done
done
mv "$out/table" "$out/saturation"
for n in "${threads[@]}"; do
    for i in $(seq "$runs"); do
        run new-light "$new" "$n" "$light_clients" "$light_rate"
        run base-light "$base" "$n" "$light_clients" "$light_rate"
    done
done
mv "$out/table" "$out/light"

summary() { # file column name
    local key values
    for key in $(awk '{ print $1 ":" $2 }' "$1" | sort -u -t: -k1,1 -k2,2n); do
        values=$(awk -v l="${key%%:*}" -v n="${key##*:}" -v col="$2" \
            '$1 == l && $2 == n { print $col }' "$1" | sort -g | tr '\n' ' ')
        read -r -a v <<< "$values"
        echo "${key%%:*} threads=${key##*:} $3 min ${v[0]} median ${v[$(((${#v[@]} - 1) / 2))]}" \
            "max ${v[-1]}"
    done
}
echo "== saturation"
summary "$out/saturation" 3 deliveries_per_s
summary "$out/saturation" 4 per_core_s
echo "== light load ($light_clients clients x $light_rate/s)"
summary "$out/light" 5 p50_ratio
summary "$out/light" 6 p99_ratio
