"""Writes a copy of a QF.8526 .vstpreset whose saved state names a key source.
Usage: keyed_vst3_preset.py IN OUT NAME

The preset's chunk offsets stay valid because the state's text keeps its length: the zoom is
written shorter ("0.85") by as much as the name adds, and spaces between the attributes make up
the rest."""
import re
import sys

data = open(sys.argv[1], "rb").read()
old = re.search(rb'uiScale="[^"]*" keySource="[^"]*"', data)
if old is None:
    sys.exit("no zoom and key source in " + sys.argv[1])
new = b'uiScale="0.85" keySource="' + sys.argv[3].encode() + b'"'
if len(new) > len(old.group(0)):
    sys.exit("the name does not fit in place")
new = new.replace(b" ", b" " * (1 + len(old.group(0)) - len(new)), 1)
open(sys.argv[2], "wb").write(data[: old.start()] + new + data[old.end() :])
