#!/usr/bin/python3
"""Exact determinants beside a plain Python fraction-free (Bareiss) elimination, in one run: the
same whole-number matrices of order 50, 100 and 200 as bench/exactdet_bench.cpp, Python's time
(best of three), then the benchmark's own cases (FLINT alone among them), and the ratios.

    python3 bench/exactdet_python.py [build/bin]
"""
import json
import os
import subprocess
import sys
import time

ORDERS = (50, 100, 200)


def whole_matrix(order):
    x, rows = order, []
    for _ in range(order):
        row = []
        for _ in range(order):
            x = (x * 6364136223846793005 + 1442695040888963407) % 2**64
            row.append(((x >> 33) % 199) - 99)
        rows.append(row)
    return rows


def bareiss(a):
    n, negative, previous = len(a), False, 1
    for k in range(n - 1):
        if a[k][k] == 0:
            p = k + 1
            while p < n and a[p][k] == 0:
                p += 1
            if p == n:
                return 0
            a[k], a[p] = a[p], a[k]
            negative = not negative
        pivot, top = a[k][k], a[k]
        for i in range(k + 1, n):
            row, left = a[i], a[i][k]
            for j in range(k + 1, n):
                row[j] = (row[j] * pivot - left * top[j]) // previous
        previous = pivot
    return -a[n - 1][n - 1] if negative else a[n - 1][n - 1]


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "build/bin"
    python = {}
    for order in ORDERS:
        best = None
        for _ in range(3):
            m = whole_matrix(order)
            start = time.perf_counter()
            d = bareiss(m)
            t = time.perf_counter() - start
            best = t if best is None else min(best, t)
        python[order] = best
        print(f"python bareiss {order}x{order}: {best * 1000:.1f} ms  det {str(d)[:12]}... ({len(str(abs(d)))} digits)")
    out = subprocess.run([os.path.join(folder, "exactdet_bench"), "--benchmark_format=json",
                          "--benchmark_repetitions=3", "--benchmark_report_aggregates_only=true"],
                         check=True, capture_output=True, text=True).stdout
    print(f"{'case':<28}{'ms':>10}{'python ms':>12}{'python / case':>15}")
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        name = b["run_name"]
        order = int(name.split("/")[1])
        ms = b["real_time"] if b["time_unit"] == "ms" else b["real_time"] / 1e6
        print(f"{name:<28}{ms:>10.2f}{python[order] * 1000:>12.1f}{python[order] * 1000 / ms:>15.1f}")


if __name__ == "__main__":
    main()
