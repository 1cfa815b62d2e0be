#!/usr/bin/env bash
# qf-keybus shows a sender that runs in another process, and leaves the region as it was.
set -euo pipefail
inspector=$1 helper=$2
name=/qf8526.test.inspector.$$
trap 'kill -9 $pid 2>/dev/null || true; rm -f /dev/shm${name}' EXIT
"$helper" "$name" "OVERHEAD" 256 100000000 none >/dev/null &
pid=$!
for _ in $(seq 100); do
    "$inspector" "$name" 2>/dev/null | grep -q "OVERHEAD" && break
    sleep 0.05
done
out=$("$inspector" "$name")
echo "$out"
echo "$out" | grep -E "^0 +taken +yes +OVERHEAD" >/dev/null
kill -STOP $pid
before=$(md5sum < /dev/shm${name}); "$inspector" "$name" >/dev/null; after=$(md5sum < /dev/shm${name})
kill -9 $pid
[ "$before" = "$after" ]
missing=$("$inspector" /qf8526.test.none.$$ || true)
echo "$missing" | grep -q "no key bus"
"$inspector" --help | grep -q "^Usage: qf-keybus"
set +e; "$inspector" --bogus >/dev/null 2>&1; status=$?; set -e
[ "$status" -eq 2 ]
[ ! -e /dev/shm/qf8526.test.none.$$ ] # looking never creates a key bus
