#!/usr/bin/python3
"""load and save beside numpy in one run: numpy.loadtxt and numpy.savetxt on the lines of
bench/dataimport_bench.cpp, each in a process of its own, then the benchmark's cases, each in a
process of its own; time and peak memory of each, and the ratios.

    python3 bench/dataimport_numpy.py [build/bin/dataimport_bench]
"""
import json
import os
import subprocess
import sys

NUMPY_CASE = r'''
import math, os, resource, sys, tempfile, time
import numpy
kind, lines = sys.argv[1], int(sys.argv[2])
with tempfile.TemporaryDirectory() as folder:
    path = os.path.join(folder, "lines.txt")
    if kind == "load":
        with open(path, "w") as f:
            for i in range(lines):
                f.write("%.10g\t%.10g\t%.10g\n" % (i * 0.001, math.sin(i * 0.001), i % 97 - 48.5))
        start = time.perf_counter()
        data = numpy.loadtxt(path, delimiter="\t")
    else:
        i = numpy.arange(lines)
        data = numpy.column_stack((i * 0.001, numpy.sin(i * 0.001), i % 97 - 48.5))
        del i
        start = time.perf_counter()
        numpy.savetxt(path, data, delimiter="\t")
    seconds = time.perf_counter() - start
    print(seconds, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024.0)
'''


def numpy_case(kind, lines):
    out = subprocess.run([sys.executable, "-c", NUMPY_CASE, kind, str(lines)],
                         check=True, capture_output=True, text=True).stdout.split()
    return float(out[0]), float(out[1])


def our_case(binary, name):
    out = subprocess.run([binary, "--benchmark_filter=^%s$" % name, "--benchmark_format=json"],
                         check=True, capture_output=True, text=True).stdout
    run = json.loads(out)["benchmarks"][0]
    scale = {"ms": 1e-3, "us": 1e-6, "ns": 1e-9, "s": 1.0}[run["time_unit"]]
    return run["real_time"] * scale, run["peak_MB"]


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(__file__), "..", "build", "bin", "dataimport_bench")
    cases = [
        ("load 1,000,000 x 3", "load", 1000000, ["BM_ImportLinesOfThree/1000000/iterations:3"]),
        ("load 3,600,000 x 3", "load", 3600000, ["BM_ImportLinesOfThree/3600000/iterations:3"]),
        ("save 1,000,000 x 3", "save", 1000000,
         ["BM_SaveMillionLinesOfThree/exact/iterations:3",
          "BM_SaveMillionLinesOfThree/pattern/iterations:3",
          "BM_SaveMillionLinesOfThree/default/iterations:3"]),
    ]
    print("%-52s %8s %9s %10s %10s" % ("case", "time s", "peak MB", "time/numpy", "peak/numpy"))
    for title, kind, lines, ours in cases:
        seconds, peak = numpy_case(kind, lines)
        print("%-52s %8.2f %9.0f" % ("numpy.%stxt, %s" % (kind, title), seconds, peak))
        for name in ours:
            t, p = our_case(binary, name)
            print("%-52s %8.2f %9.0f %10.2f %10.2f" % (name, t, p, t / seconds, p / peak))


if __name__ == "__main__":
    main()
