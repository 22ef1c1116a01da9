#!/usr/bin/python3
"""numpy.loadtxt on the file of BM_ImportMillionLinesOfThree: its time and peak memory."""
import math
import os
import resource
import tempfile
import time

import numpy

with tempfile.TemporaryDirectory() as folder:
    path = os.path.join(folder, "lines.txt")
    with open(path, "w") as f:
        for i in range(1000000):
            f.write("%.10g\t%.10g\t%.10g\n" % (i * 0.001, math.sin(i * 0.001), i % 97 - 48.5))
    before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    start = time.perf_counter()
    data = numpy.loadtxt(path, delimiter="\t")
    seconds = time.perf_counter() - start
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    print("numpy.loadtxt %s: %.2f s, peak %d MB (%d MB before)"
          % (data.shape, seconds, peak // 1024, before // 1024))
