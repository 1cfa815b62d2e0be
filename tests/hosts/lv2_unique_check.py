"""Fails on any LV2 plug-in in the bundles given whose ports repeat a symbol or an index, or whose
URI another plug-in or window of the bundles also names: hosts and presets bind controls by symbol,
and lv2_validate does not look for repeats.  lv2_unique_check.py BUNDLE...

Each bundle's Turtle files are read as N-Triples through sordi (sordi's own parser, the one LV2
hosts use through lilv)."""
import collections
import glob
import os
import re
import subprocess
import sys

LV2 = "http://lv2plug.in/ns/lv2core#"
RDF_TYPE = "<http://www.w3.org/1999/02/22-rdf-syntax-ns#type>"
TRIPLE = re.compile(r'^(\S+) (\S+) (.+) \.$')


def triples(path):
    """The file's triples, its blank nodes named apart from any other file's."""
    out = subprocess.run(["sordi", "-o", "ntriples", path], check=True, capture_output=True, text=True).stdout
    own = lambda term: term.replace("_:", f"_:{os.path.basename(path)}.", 1) if term.startswith("_:") else term
    for line in out.splitlines():
        match = TRIPLE.match(line)
        if match:
            yield tuple(own(term) for term in match.groups())


def literal(term):
    return term.split('"')[1] if term.startswith('"') else term


def main(bundles):
    problems = []
    subjects = collections.Counter()
    for bundle in bundles:
        graph = collections.defaultdict(list)
        for path in glob.glob(os.path.join(bundle, "*.ttl")):
            if os.path.basename(path) == "manifest.ttl":
                continue
            for s, p, o in triples(path):
                graph[(s, p)].append(o)
        plugins = [s for (s, p), objects in graph.items() if p == RDF_TYPE and f"<{LV2}Plugin>" in objects]
        windows = [s for (s, p), objects in graph.items()
                   if p == RDF_TYPE and any(o.startswith("<http://lv2plug.in/ns/extensions/ui#") for o in objects)]
        subjects.update(plugins + windows)
        for plugin in plugins:
            ports = graph[(plugin, f"<{LV2}port>")]
            for key in ("symbol", "index"):
                values = collections.Counter(literal(v) for port in ports for v in graph[(port, f"<{LV2}{key}>")])
                for value, count in values.items():
                    if count > 1:
                        problems.append(f"{plugin}: {count} ports with the {key} {value}")
            print(f"{plugin}: {len(ports)} ports")
    for subject, count in subjects.items():
        if count > 1:
            problems.append(f"{subject} is described {count} times")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
