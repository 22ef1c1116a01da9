#!/usr/bin/python3
"""load and save beside numpy in one run: numpy.loadtxt and numpy.savetxt on the lines of
bench/dataimport_bench.cpp, each in a process of its own, then the benchmark's cases, each in a
process of its own; time and peak memory of each, and the ratios. Then the same steps as a user
takes them: lines typed into zv-eval (load, save), and Enter in the main window
(bench/datasteps_bench.cpp: edit(A; 1) into the spreadsheet's file, matrix(rand; 1000) written
into the sheet), beside numpy writing the same text.

    python3 bench/dataimport_numpy.py [build/bin]
"""
import json
import os
import resource
import subprocess
import sys
import tempfile
import time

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
    elif kind == "text":
        import io
        data = numpy.random.rand(lines, lines)
        start = time.perf_counter()
        out = io.StringIO()
        numpy.savetxt(out, data, fmt=" %.8g", delimiter=" \t")
        text = out.getvalue()
    elif kind == "saverand":
        data = numpy.random.rand(lines, 3)
        start = time.perf_counter()
        numpy.savetxt(path, data, delimiter="\t")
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


LINES = r'''
import math, sys
with open(sys.argv[1], "w") as f:
    for i in range(int(sys.argv[2])):
        f.write("%.10g\t%.10g\t%.10g\n" % (i * 0.001, math.sin(i * 0.001), i % 97 - 48.5))
'''


def zv_eval(binary, lines):
    """Wall time and peak MB of one zv-eval process that reads the lines."""
    wrapper = ("import resource, subprocess, sys, time\n"
               "start = time.perf_counter()\n"
               "subprocess.run(sys.argv[1:], input=sys.stdin.read(), text=True, check=True,"
               " stdout=subprocess.DEVNULL)\n"
               "print(time.perf_counter() - start,"
               " resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024.0)\n")
    out = subprocess.run([sys.executable, "-c", wrapper, binary, "--lang", "en"],
                         input="\n".join(lines) + "\n", capture_output=True, text=True,
                         check=True).stdout.split()
    return float(out[0]), float(out[1])


def user_cases(folder):
    print()
    print("%-52s %8s %9s %10s %10s" % ("as a user takes it", "time s", "peak MB", "time/numpy",
                                      "peak/numpy"))
    zv = os.path.join(folder, "zv-eval")
    with tempfile.TemporaryDirectory() as tmp:
        files = {}
        for lines in (1000000, 3600000):
            files[lines] = os.path.join(tmp, "lines%d.txt" % lines)
            subprocess.run([sys.executable, "-c", LINES, files[lines], str(lines)], check=True)
        base, _ = zv_eval(zv, ["1"])
        seconds, peak = numpy_case("load", 3600000)
        print("%-52s %8.2f %9.0f" % ("numpy.loadtxt, 3,600,000 x 3", seconds, peak))
        t, p = zv_eval(zv, ["H := load(%s); size(H)" % files[3600000]])
        print("%-52s %8.2f %9.0f %10.2f %10.2f" % ("H := load(f); size(H) in zv-eval", t - base, p,
                                                   (t - base) / seconds, p / peak))
        seconds, peak = numpy_case("save", 1000000)
        print("%-52s %8.2f %9.0f" % ("numpy.savetxt, 1,000,000 x 3", seconds, peak))
        loaded, _ = zv_eval(zv, ["A := load(%s); size(A)" % files[1000000]])
        for fmt in ("", "; exact"):
            t, p = zv_eval(zv, ["A := load(%s); size(A)" % files[1000000],
                                "save(A; %s%s)" % (os.path.join(tmp, "saved.txt"), fmt)])
            print("%-52s %8.2f %9.0f %10.2f %10.2f" % ("save(A; f%s) in zv-eval" % fmt, t - loaded,
                                                       p, (t - loaded) / seconds, p / peak))
        seconds, peak = numpy_case("saverand", 1000000)
        print("%-52s %8.2f %9.0f" % ("numpy.savetxt, rand(1000000, 3)", seconds, peak))
        made, _ = zv_eval(zv, ["M := matrix(rand; 1000000; 3); size(M)"])
        t, p = zv_eval(zv, ["M := matrix(rand; 1000000; 3); size(M)",
                            "save(M; %s)" % os.path.join(tmp, "random.txt")])
        print("%-52s %8.2f %9.0f %10.2f %10.2f" % ("save(M; f) of matrix(rand; 1000000; 3)",
                                                   t - made, p, (t - made) / seconds, p / peak))
    steps = os.path.join(folder, "datasteps_bench")
    for name, numpy_kind in (("BM_EditMillionLinesInSpreadsheet/iterations:1", None),
                             ("BM_RandomMatrixIntoTheSheet/iterations:3", "text")):
        out = subprocess.run([steps, "--benchmark_filter=^%s$" % name, "--benchmark_format=json"],
                             check=True, capture_output=True, text=True).stdout
        run = json.loads(out)["benchmarks"][0]
        scale = {"ms": 1e-3, "us": 1e-6, "ns": 1e-9, "s": 1.0}[run["time_unit"]]
        t = run["real_time"] * scale
        extra = ", ".join("%s %.0f" % (k, run[k]) for k in ("peak_before_MB", "csv_MB", "sheet_MB")
                          if k in run)
        if numpy_kind:
            seconds, _ = numpy_case(numpy_kind, 1000)
            print("%-52s %8.2f" % ("numpy.savetxt of rand(1000, 1000) into a string", seconds))
            print("%-52s %8.2f %9.0f %10.2f   (%s)" % (name.split("/")[0], t, run["peak_MB"],
                                                       t / seconds, extra))
        else:
            print("%-52s %8.2f %9.0f %10s   (%s)" % (name.split("/")[0], t, run["peak_MB"], "",
                                                    extra))


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(__file__), "..", "build", "bin")
    if not os.path.isdir(folder):  # the benchmark program itself, as before
        folder = os.path.dirname(folder)
    binary = os.path.join(folder, "dataimport_bench")
    cases = [
        ("load 1,000,000 x 3", "load", 1000000, ["BM_ImportLinesOfThree/1000000/iterations:3"]),
        ("load 3,600,000 x 3", "load", 3600000, ["BM_ImportLinesOfThree/3600000/iterations:3"]),
        ("save 1,000,000 x 3", "save", 1000000,
         ["BM_SaveMillionLinesOfThree/exact/iterations:3",
          "BM_SaveMillionLinesOfThree/pattern/iterations:3",
          "BM_SaveMillionLinesOfThree/default/iterations:3"]),
        ("save 1,000,000 x 3 random", "saverand", 1000000,
         ["BM_SaveRandomMillionLinesOfThree/default/iterations:3",
          "BM_SaveRandomMillionLinesOfThree/exact/iterations:3"]),
    ]
    print("%-52s %8s %9s %10s %10s" % ("case", "time s", "peak MB", "time/numpy", "peak/numpy"))
    for title, kind, lines, ours in cases:
        seconds, peak = numpy_case(kind, lines)
        peer = "numpy.loadtxt" if kind == "load" else "numpy.savetxt"
        print("%-52s %8.2f %9.0f" % ("%s, %s" % (peer, title), seconds, peak))
        for name in ours:
            t, p = our_case(binary, name)
            print("%-52s %8.2f %9.0f %10.2f %10.2f" % (name, t, p, t / seconds, p / peak))
    user_cases(folder)


if __name__ == "__main__":
    main()
