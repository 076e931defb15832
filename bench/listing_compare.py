#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The recursive listing ("all files") beside find(1) over the same tree, in
one run.

Makes a tree of --files files once (in --dir; /dev/shm keeps a million empty
files off the disk): album folders of 100 entries three levels down, nine in
ten of them MP3 files, the shape bench_listing makes. Then, round by round,
each tool lists it once: bench_listing's BM_ListTree of --bench (and of
--bench-before, a build of an earlier version, when given) and its
BM_FindTree, which reads find's output through a pipe as a listing must be
read. Each figure is one listing (Google Benchmark with one iteration); the
best and worst of --repeat rounds are printed, with the load average.

    python3 bench/listing_compare.py --bench build/bin/bench_listing
        [--bench-before OTHER] [--files 1000000] [--dir /dev/shm] [--repeat 3]
"""

import argparse
import json
import os
import shutil
import subprocess
import tempfile


def make_tree(root, files):
    tree = os.path.join(root, "tree")
    os.mkdir(tree)
    for d in range(max(1, files // 100)):
        folder = tree
        n = d
        for _ in range(3):
            folder = os.path.join(folder, "d%d" % (n % 10))
            n //= 10
            os.makedirs(folder, exist_ok=True)
        folder = os.path.join(folder, "album %d" % d)
        os.mkdir(folder)
        for f in range(100):
            name = "%d %s" % (f, "cover.jpg" if f % 10 == 9 else "song.mp3")
            os.close(os.open(os.path.join(folder, name), os.O_CREAT | os.O_WRONLY, 0o644))
    return tree


def one_run(bench, name, tree):
    env = dict(os.environ, VOREL_BENCH_TREE=tree)
    with tempfile.NamedTemporaryFile(suffix=".json") as report:
        subprocess.run([bench, "--benchmark_filter=^%s$" % name, "--benchmark_min_time=0",
                        "--benchmark_out=" + report.name, "--benchmark_out_format=json"],
                       env=env, check=True, capture_output=True)
        with open(report.name) as f:
            result = json.load(f)["benchmarks"][0]
    if result.get("error_occurred"):
        raise SystemExit("%s: %s" % (name, result.get("error_message")))
    count = result.get("files", result.get("lines", 0))
    return result["real_time"], int(count)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bench", required=True, help="bench_listing of this build")
    parser.add_argument("--bench-before", default=None, help="bench_listing of an earlier build")
    parser.add_argument("--files", type=int, default=100000)
    parser.add_argument("--dir", default=tempfile.gettempdir())
    parser.add_argument("--repeat", type=int, default=3)
    args = parser.parse_args()

    tools = []
    if args.bench_before:
        tools.append(("vorel (before)", os.path.abspath(args.bench_before), "BM_ListTree"))
    bench = os.path.abspath(args.bench)
    tools.append(("vorel", bench, "BM_ListTree"))
    tools.append(("find", bench, "BM_FindTree"))

    root = tempfile.mkdtemp(prefix="vorel-listing-compare-", dir=args.dir)
    try:
        tree = make_tree(root, args.files)
        times = {label: [] for label, _, _ in tools}
        counts = {}
        for _ in range(args.repeat):
            for label, binary, name in tools:
                ms, count = one_run(binary, name, tree)
                times[label].append(ms)
                counts[label] = count
        print("%d files in %s, load average %.2f %.2f %.2f" %
              ((args.files, args.dir) + os.getloadavg()))
        fastest_find = min(times["find"])
        for label, _, _ in tools:
            t = times[label]
            print("  %-16s %8.1f - %8.1f ms  (%d listed; best %.2fx find's best)" %
                  (label, min(t), max(t), counts[label], min(t) / fastest_find))
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
