#!/usr/bin/env bash
# lv2_validate (sord_validate against the LV2 schemas Debian ships) reports no error on either
# bundle, and no plug-in repeats a port symbol, a port index or a URI, which it does not look for.
#   lv2_validate_test.sh QF.8526.so QF.SEND.so
set -euo pipefail
command -v lv2_validate >/dev/null || { echo "missing lv2_validate: scripts/setup installs lilv-utils and sordi"; exit 1; }
for library in "$@"; do
    report=$(lv2_validate "$(dirname "$library")"/*.ttl 2>&1)
    echo "$report" | grep -v '^Skipping'
    echo "$report" | grep -q "Found 0 errors" || exit 1
done
bundles=()
for library in "$@"; do bundles+=("$(dirname "$library")"); done
python3 "$(dirname "$0")/lv2_unique_check.py" "${bundles[@]}"
