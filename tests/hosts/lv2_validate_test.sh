#!/usr/bin/env bash
# lv2_validate reports no error on either bundle.  lv2_validate_test.sh QF.8526.so QF.SEND.so
set -euo pipefail
command -v lv2_validate >/dev/null || { echo "missing lv2_validate: scripts/setup installs lilv-utils and sordi"; exit 1; }
for library in "$@"; do
    report=$(lv2_validate "$(dirname "$library")"/*.ttl 2>&1)
    echo "$report" | grep -v '^Skipping'
    echo "$report" | grep -q "Found 0 errors" || exit 1
done
