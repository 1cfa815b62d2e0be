#!/usr/bin/env bash
# The real program on a private JACK server (dummy back end, started and stopped here): its ports
# appear under the client name "QF.8526", and a loud tone fed in comes back compressed.
#   jack_test.sh PROGRAM
set -euo pipefail
. "$(dirname "$0")/../support/own_namespace.sh"
program=$1
command -v xvfb-run >/dev/null || { echo "missing xvfb-run: scripts/setup installs xvfb"; exit 1; }
. "$(dirname "$0")/../support/private_jack.sh"
program_group=""
before_jack_stops() {
    # The program in its own session first, so that it ends with its virtual display.
    if [ -n "$program_group" ]; then
        kill -TERM -- "-$program_group" 2>/dev/null || true
        wait "$program_group" 2>/dev/null || true
    fi
}

. "$(dirname "$0")/../support/program_settings.sh"
write_jack_settings

# In a session of its own, so that the program and its virtual display end together.
setsid "$(dirname "$0")/../support/on_virtual_display.sh" 1280x1024 "$program" >"$work/program.log" 2>&1 &
program_group=$!
for _ in $(seq 100); do
    jack_ports | grep -q '^QF.8526:' && break
    sleep 0.1
done
ports=$(jack_ports | grep '^QF.8526:' || true)
echo "program ports:"; echo "$ports"
echo "$ports" | grep -q '^QF.8526:in_1$' && echo "$ports" | grep -q '^QF.8526:out_1$' \
    || { echo "the program did not register its JACK ports"; cat "$work/program.log"; exit 1; }

start_tone
gain=$(record_tone QF.8526:in_1 QF.8526:out_1 "$work/take.wav")
echo "a tone 17 dB over the threshold came back at $gain dB"
awk -v g="$gain" 'BEGIN { exit !(g < -3 && g > -26) }' || { echo "not compressed as expected"; exit 1; }
