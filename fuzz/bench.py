#!/usr/bin/env python3
"""bench.py FUZZ_BUILD NAME RUNS: how many inputs a second one core gives a fuzzer, from its
seeds into a fresh corpus with a fixed seed, measured on the process's CPU time (the machine
may be busy); best of 3. A benchmark, not a test.

usage: bench.py FUZZ_BUILD NAME RUNS"""
import os
import resource
import shutil
import subprocess
import sys
import tempfile

TRIES = 3


def one_run(build, name, runs):
    corpus = tempfile.mkdtemp(prefix=f"{name}-bench-")
    try:
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        subprocess.run([f"{build}/bin/{name}", f"-runs={runs}", "-seed=1", "-max_len=65536",
                        "-timeout=10", corpus, f"{build}/seeds/{name}"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
    finally:
        shutil.rmtree(corpus, ignore_errors=True)
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__.strip().splitlines()[-1])
    build, name, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
    best = min(one_run(build, name, runs) for _ in range(TRIES))
    print(f"fuzz: {name}, {runs} inputs from its seeds, best of {TRIES}: {best:.2f} s of CPU, "
          f"{runs / best:.0f} inputs a second on one core")


if __name__ == "__main__":
    main()
