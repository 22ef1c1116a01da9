#!/usr/bin/env python3
"""Writes the seed inputs of the formula fuzz target into a folder, one file a formula: the
examples of the manuals (text in backticks), the formulas of the end-to-end golden files, the
lines of the trusted-results table, a call of every built-in name with as many arguments as
it takes, and a valid call of each plot command."""
import hashlib
import pathlib
import re
import sys

root = pathlib.Path(__file__).resolve().parent.parent
out = pathlib.Path(sys.argv[1])
out.mkdir(parents=True, exist_ok=True)

formulas = set()
for guide in sorted((root / "resources" / "manual").glob("*.md")):
    formulas.update(m.strip() for m in re.findall(r"`([^`\n]+)`", guide.read_text(encoding="utf-8")))
for golden in sorted((root / "tests" / "e2e").glob("*.golden")):
    for line in golden.read_text(encoding="utf-8").splitlines():
        if line and not line.startswith((" ", "#", "!")) and line != "-":
            formulas.add(line)
table = (root / "tests" / "e2e" / "trusted_results_test.cpp").read_text(encoding="utf-8")
formulas.update(re.findall(r'^\s*\{\s*(?:\.line\s*=\s*)?"((?:[^"\\]|\\.)+)"', table, re.M))

functions = (root / "functions" / "functiontable.cpp").read_text(encoding="utf-8")
arguments = ["x", "2", "0.5", "3", "1", "4", "2", "1", "5"]
for name, count in re.findall(r'^\s*\{"(\w+)",\s*(-?\d+),', functions, re.M):
    n = int(count)
    formulas.add(f"{name}({';'.join(arguments[:n] if n >= 0 else ['1', '2', '3'])})")

# The plot commands whose generic call above is no valid command: one call of each that is.
formulas.update(["hist(sin(t);;0;6)", "plotlogx(x;x;1;100)", "plotlogy(exp(x);x;0;5)",
                 "plotlogxy(x^2;x;1;100)", "plotpolar(1;t;t;0;6)", "plotxy(cos(t);sin(t);t;0;6)"])

for formula in sorted(f for f in formulas if f):
    data = formula.encode("utf-8")
    (out / hashlib.sha1(data).hexdigest()).write_bytes(data)
print(f"{len(formulas)} seeds in {out}")
