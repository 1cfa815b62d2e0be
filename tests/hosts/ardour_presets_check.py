"""Checks what Ardour printed after loading each factory preset in both formats against the
bundle's preset file: every preset loaded, with its threshold, ratio, link and key.
Usage: ardour_presets_check.py presets.ttl ardour-output.txt"""
import re
import sys

PORTS = ("thrA", "ratioA", "link", "key")  # Ardour's parameters 0, 1, 24 and 25
THRESHOLD_LOW, THRESHOLD_HIGH = -40.0, 20.0

expected = {}
for block in open(sys.argv[1]).read().split("\n\n"):
    label = re.search(r'rdfs:label "(.*)" ;', block)
    if label:
        values = dict(re.findall(r'lv2:symbol "(\w+)" ; pset:value (\S+) ]', block))
        expected[label.group(1)] = [float(values[p]) for p in PORTS]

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
