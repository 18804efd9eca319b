#!/usr/bin/env bash
# The way scripts/play gets a server: with-local-server starts marbolt-server when none answers,
# a headless client signs in as a guest against it, and the server is gone afterwards. A second
# run starts a new server on the same data and finds the same guest.
#   local_server_guest.sh MARBOLT MARBOLT_SERVER
set -euo pipefail
client="$1"
export MARBOLT_SERVER_BIN="$2"
root="$(cd "$(dirname "$0")/../.." && pwd)"
export XDG_DATA_HOME="$(mktemp -d)"
trap 'rm -rf "$XDG_DATA_HOME"' EXIT

port=$((20000 + RANDOM % 30000))
while (exec 3<> "/dev/tcp/127.0.0.1/$port") 2> /dev/null; do port=$((port + 1)); done
address="http://127.0.0.1:$port"

signin() {
    "$root/scripts/with-local-server" --server "$address" -- \
        "$client" --headless --server "$address" --profile e2e --login guest 2> /dev/null
}

first="$(signin)"
echo "$first"
grep -q '^account [0-9A-F]\{16\}$' <<< "$first"
grep -q '^coins 5000$' <<< "$first"
grep -q '^name Guest[0-8]\{6\}$' <<< "$first"
if (exec 3<> "/dev/tcp/127.0.0.1/$port") 2> /dev/null; then
    echo "the server still runs after the client ended" >&2
    exit 1
fi
[[ -f "$XDG_DATA_HOME/marbolt/server/store.db" ]] || ls -R "$XDG_DATA_HOME/marbolt/server" >&2

second="$(signin)"
[[ "$(head -1 <<< "$second")" == "$(head -1 <<< "$first")" ]] || {
    echo "a second start signed in as another account: $second" >&2
    exit 1
}
echo "local server and headless guest: ok"
