"""Checks what Ardour printed after loading each factory preset in both formats against the
bundle's preset file: every preset loaded, with its threshold, ratio, link and key.
Usage: ardour_presets_check.py presets.ttl ardour-output.txt"""
import re
import sys

PORTS = ("thrA", "ratioA", "link", "key")  # Ardour's parameters 0, 1, 24 and 25
THRESHOLD_LOW, THRESHOLD_HIGH = -40.0, 20.0

FACTORY_PRESETS = 12
# Written by hand from what each preset is for, not from the code that writes the preset files:
# threshold in dBu, ratio knob position (marks 1, 1.5, 2, 3, 4, 6, 10, 20:1 and the limiter end at
# 0, 1/8 … 1), link and key switches.
BY_HAND = {
    "Vocal Leveller": (-3.0, 3 / 8, 1.0, 0.0),
    "Gentle Mastering": (4.0, 1 / 8, 1.0, 0.0),
    "Room Mic Crush": (-16.0, 7 / 8, 1.0, 0.0),
    "Peak Limiter": (16.0, 1.0, 1.0, 0.0),
    "Tom Gate": (6.0, 2 / 8, 0.0, 0.0),
    "Bass Ducked by Kick": (4.0, 4 / 8, 1.0, 1.0),
}

expected = {}
for block in open(sys.argv[1]).read().split("\n\n"):
    label = re.search(r'rdfs:label "(.*)" ;', block)
    if label:
        values = dict(re.findall(r'lv2:symbol "(\w+)" ; pset:value (\S+) ]', block))
        expected[label.group(1)] = [float(values[p]) for p in PORTS]
if len(expected) != FACTORY_PRESETS:
    sys.exit(f"the preset file holds {len(expected)} presets, not {FACTORY_PRESETS}: {sorted(expected)}")
for label, values in BY_HAND.items():
    if label not in expected or any(abs(v - w) > 1e-3 for v, w in zip(expected[label], values)):
        sys.exit(f"{label}: the preset file says {expected.get(label)}, the preset is {list(values)}")

seen = set()
failures = []
for line in open(sys.argv[2]):
    fields = line.rstrip("\n").split("\t")
    if fields[0] != "factory":
        continue
    fmt, label, loaded, values = fields[1], fields[2], fields[3], [float(v) for v in fields[4:]]
    seen.add((fmt, label))
    want = list(expected[label])
    if fmt == "vst3":  # the VST3 controller shows the threshold normalised
        want[0] = (want[0] - THRESHOLD_LOW) / (THRESHOLD_HIGH - THRESHOLD_LOW)
    if loaded != "true" or any(abs(v - w) > 1e-3 for v, w in zip(values, want)):
        failures.append(f"{fmt} {label}: loaded {loaded}, {values} instead of {want}")

missing = {(f, l) for f in ("vst3", "lv2") for l in expected} - seen
failures += [f"{f} {l}: not tried" for f, l in sorted(missing)]
print("\n".join(failures) or f"all {len(expected)} factory presets loaded in both formats")
sys.exit(1 if failures else 0)
