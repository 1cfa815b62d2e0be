#!/usr/bin/env bash
# Runs a test program in namespaces of its own (see own_namespace.sh). The plug-in libraries it
# loads map the products' own key bus object, "/qf8526.keybus.v2", not one named for the test:
# there it is the test's own, and a QF.8526 the user has open never lists the test's senders.
#   own_key_bus.sh PROGRAM [ARGUMENTS…]
set -euo pipefail
. "$(dirname "$0")/own_namespace.sh"
exec "$@"
