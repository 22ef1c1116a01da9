#!/usr/bin/python3
"""numpy's times of the routines of bench/matrixalgebra_bench.cpp, on matrices of the same kind
(the unit matrix plus random cells in [-1, 1] / sqrt(order)), with numpy's BLAS and its threads
as they are (OPENBLAS_NUM_THREADS holds for both). numpy has no LU of its own: its det is
LAPACK's LU and the product of the pivots, the row LU is set beside. LQ is the QR of the
transpose.

    python3 bench/linearalgebra_numpy.py [routine ...]     (wall and CPU time of each)
"""
import statistics
import sys
import time

import numpy

ROUTINES = {
    "kond": lambda a: numpy.linalg.cond(a, 1),
    "det": lambda a: numpy.linalg.det(a),
    "LU": lambda a: numpy.linalg.det(a),
    "inv": lambda a: numpy.linalg.inv(a),
    "QR": lambda a: numpy.linalg.qr(a, mode="complete"),
    "LQ": lambda a: numpy.linalg.qr(a.T, mode="complete"),
    "SV": lambda a: numpy.linalg.svd(a, full_matrices=True),
    "eigval": lambda a: numpy.linalg.eigvals(a),
    "eigvec": lambda a: numpy.linalg.eig(a),
    "product": lambda a: a @ a,
}
ORDERS = {name: (100, 300, 1000) for name in ROUTINES}


def matrix(order):
    random = numpy.random.default_rng(order)
    return numpy.eye(order) + random.uniform(-1.0, 1.0, (order, order)) / numpy.sqrt(order)


def numpy_case(routine, order, repeats=0, clock=time.perf_counter):
    """The median seconds of one call (repeated for about half a second, at least 3 times), by
    the wall clock or another (time.process_time: the CPU time of the process, all its
    threads)."""
    a = matrix(order)
    ROUTINES[routine](a)
    times = []
    while len(times) < max(3, repeats) or (sum(times) < 0.5 and len(times) < 200):
        start = clock()
        ROUTINES[routine](a)
        times.append(clock() - start)
    return statistics.median(times)


def cases():
    return [(name, order) for name, orders in ORDERS.items() for order in orders]


if __name__ == "__main__":
    wanted = set(sys.argv[1:]) or set(ROUTINES)
    for name, order in cases():
        if name in wanted:
            wall = numpy_case(name, order)
            cpu = numpy_case(name, order, clock=time.process_time)
            print(f"numpy:linalg/{name}/{order}\t{wall * 1e3:.3f} ms\t{cpu * 1e3:.3f} ms CPU")
