#!/bin/sh
# Scans a farm of 500 stand-in QuakeWorld servers on loopback (some silent, some late, some
# flooding) with vekquery and with qstat, 128 at once each, side by side in one run: checks that
# both report the same servers and prints both wall times and their ratio.
#
# usage: scan_bench.sh VEKQUERY [QSTAT_OPTIONS...]
# Runs itself in a network namespace of its own (needs root) so the farm's ports clash with
# nothing. qstat gets the same time-out schedule as the engine (two requests 3 s apart, given up
# 3 s after the second) unless other options are given.
set -eu
if [ "${GAMESCAN_BENCH_INSIDE:-}" != 1 ]; then
  exec env GAMESCAN_BENCH_INSIDE=1 unshare -n sh -c 'ip link set lo up && exec sh "$0" "$@"' "$0" "$@"
fi
VEKQUERY=$1; shift
QSTAT_OPTIONS=${*:--retry 1 -interval 3}
HERE=$(cd "$(dirname "$0")" && pwd)
WORK=$(mktemp -d)
trap 'exec 3>&-; wait; rm -rf "$WORK"' EXIT

mkfifo "$WORK/farm.in"
python3 "$HERE/farm.py" 30000 500 "$WORK/list.txt" < "$WORK/farm.in" > "$WORK/farm.out" &
exec 3> "$WORK/farm.in"
while ! grep -q ready "$WORK/farm.out"; do sleep 0.1; done

now() { python3 -c 'import time; print(time.monotonic())'; }

start=$(now)
"$VEKQUERY" -t 5006 -n 128 -P --json -f "$WORK/list.txt" > "$WORK/ours.json"
ours=$(python3 -c "print($(now) - $start)")

start=$(now)
# shellcheck disable=SC2086
quakestat -default qws -f "$WORK/list.txt" -maxsim 128 -P -json $QSTAT_OPTIONS > "$WORK/qstat.json"
theirs=$(python3 -c "print($(now) - $start)")

python3 - "$WORK/ours.json" "$WORK/qstat.json" "$ours" "$theirs" "$QSTAT_OPTIONS" <<'PY'
import json, sys
ours = {}
for line in open(sys.argv[1]):
    row = json.loads(line)
    if row['ping'] != 9999:
        ours[row['address']] = (row['name'], row['players'], sorted(p['name'] for p in row['playerlist']))
theirs = {}
for row in json.load(open(sys.argv[2])):
    if row['status'] == 'online':
        theirs[row['address']] = (row['name'], row['numplayers'], sorted(p['name'] for p in row['players']))
same = ours == theirs
print('servers answering: vekquery %d, qstat %d; same results: %s' % (len(ours), len(theirs), 'yes' if same else 'NO'))
if not same:
    for address in sorted(set(ours) | set(theirs)):
        if ours.get(address) != theirs.get(address):
            print('  %s: vekquery %s, qstat %s' % (address, ours.get(address), theirs.get(address)))
ours_s, theirs_s = float(sys.argv[3]), float(sys.argv[4])
print('wall time: vekquery %.2f s, qstat (%s) %.2f s, ratio vekquery/qstat %.2f' % (ours_s, sys.argv[5], theirs_s, ours_s / theirs_s))
sys.exit(0 if same else 1)
PY
