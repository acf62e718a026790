#!/usr/bin/env bash
# Runs vekload against a fresh vekserverd for each user count given and prints the figures.
#   bash server/messaging/load/bench.sh [USERS...]     (default: 1000 5000 10000)
# Password hashing is set to its minimum here: the figures are about the session machinery, and
# each account is logged in once. Keep users below the open-file limit (ulimit -n).
set -euo pipefail
bin="$(cd "$(dirname "$0")/../../.." && pwd)/build/bin"
work=$(mktemp -d)
trap 'kill -TERM $server 2>/dev/null || true; rm -rf "$work"' EXIT
counts=("$@")
[ ${#counts[@]} -eq 0 ] && counts=(1000 5000 10000)
max=0
for n in "${counts[@]}"; do [ "$n" -gt "$max" ] && max=$n; done
first=$("$bin/vekserverd" admin populate "$max" loadpw --db "$work/load.db" --hash-cost min | cut -d' ' -f1)
for n in "${counts[@]}"; do
  "$bin/vekserverd" --listen 127.0.0.1:0 --db "$work/load.db" --hash-cost min --log-level warn \
    --control "$work/control" 2>"$work/server.log" &
  server=$!
  for _ in $(seq 100); do grep -q listening "$work/server.log" 2>/dev/null && break; sleep 0.05; done
  port=$(sed -n 's/.*listening on 127.0.0.1:\([0-9]*\).*/\1/p' "$work/server.log" | head -1)
  echo "== $n users (load average: $(cut -d' ' -f1-3 /proc/loadavg))"
  "$bin/vekload" --server "127.0.0.1:$port" --first-uid "$first" --users "$n" --password loadpw \
    --seconds 20 --server-pid "$server"
  kill -TERM $server
  wait $server || true
done
