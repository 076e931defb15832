#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Times reading the tags of many files against the floor, side by side in one run.

The floor is bench/read_floor (open, fstat, pread of the head and of the last
128 bytes, close, on 8 threads: what any reader of both tags must at least
do). Against it: `vorel-cli show --json`, an earlier vorel-cli given with
--before, and, with --peers, `mid3v2 --list` (mutagen) and `id3v2 -l`, each
over the same generated files (bench/cli_compare.py makes them: an ID3v2.3
tag of seven frames with padding, 8 KiB of MPEG frames, an ID3v1 block).

Warm: the files are read once untimed, then every tool runs --repeat times,
in turns. Cold: before each timed run every cached page, inode and name of
the files is dropped, either by remounting the file system that --mount
names (a file system made for the bench, so nothing else on the machine
loses its cache; a loop device with direct I/O keeps its image out of the
page cache as well) or, without --mount, by writing 3 to
/proc/sys/vm/drop_caches (root).

Each line gives the min and max wall time, the min CPU time (user + system)
and the ratio of the min to the floor's min; the load average is printed
before and after.

    python3 bench/read_compare.py --cli build/bin/vorel-cli --floor build/bin/read_floor \\
        --counts 1000,10000 --mount /mnt/bench
"""

import argparse
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cli_compare import make_set  # noqa: E402


def timed(argv):
    """Wall time and CPU time of one run of argv."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    t0 = time.perf_counter()
    done = subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    wall = time.perf_counter() - t0
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if done.returncode != 0:
        sys.stderr.write("warning: %s exited with %d: %s\n" %
                         (argv[0], done.returncode, done.stderr.decode(errors="replace")[:300]))
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu


def mount_source(mountpoint):
    target = os.path.realpath(mountpoint)
    with open("/proc/mounts") as mounts:
        for line in mounts:
            fields = line.split()
            if fields[1] == target:
                return fields[0]
    sys.exit("%s is not a mount point" % mountpoint)


def make_dropper(mountpoint):
    if mountpoint is None:
        def drop():
            subprocess.run(["sync"], check=True)
            with open("/proc/sys/vm/drop_caches", "w") as f:
                f.write("3\n")
        return drop
    source = mount_source(mountpoint)

    def drop():
        subprocess.run(["sync"], check=True)
        subprocess.run(["umount", mountpoint], check=True)
        subprocess.run(["mount", source, mountpoint], check=True)
    return drop


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", default=os.path.join("build", "bin", "vorel-cli"))
    parser.add_argument("--before", help="an earlier vorel-cli to run beside --cli")
    parser.add_argument("--floor", default=os.path.join("build", "bin", "read_floor"))
    parser.add_argument("--counts", default="1000,10000")
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--modes", default="warm,cold")
    parser.add_argument("--mount", help="a file system for the files, remounted for cold runs")
    parser.add_argument("--peers", action="store_true", help="also mid3v2 --list and id3v2 -l")
    args = parser.parse_args()

    tools = [("floor (read_floor)", [os.path.abspath(args.floor)])]
    if args.before:
        tools.append(("vorel-cli before", [os.path.abspath(args.before), "show", "--json"]))
    tools.append(("vorel-cli show --json", [os.path.abspath(args.cli), "show", "--json"]))
    if args.peers:
        for name, argv in (("mid3v2 --list", ["mid3v2", "--list"]), ("id3v2 -l", ["id3v2", "-l"])):
            if shutil.which(argv[0]):
                tools.append((name, argv))
    for _, argv in tools:
        if not os.access(argv[0], os.X_OK) and not shutil.which(argv[0]):
            sys.exit("no program at %s" % argv[0])

    drop = make_dropper(args.mount) if "cold" in args.modes.split(",") else None
    base = tempfile.mkdtemp(prefix="vorel-read-bench-", dir=args.mount)
    print("Reading N files, %d runs each in turns, min and max; load %s" %
          (args.repeat, "%.2f %.2f %.2f" % os.getloadavg()))
    try:
        for count in (int(c) for c in args.counts.split(",")):
            folder = os.path.join(base, "n%d" % count)
            paths = make_set(folder, count, 8 * 1024)
            for mode in args.modes.split(","):
                if mode == "warm":
                    for _, argv in tools:
                        timed(argv + paths)
                results = {name: [] for name, _ in tools}
                for _ in range(args.repeat):
                    for name, argv in tools:
                        if mode == "cold":
                            drop()
                        results[name].append(timed(argv + paths))
                print()
                print("%d files, %s" % (count, mode))
                floor = min(w for w, _ in results[tools[0][0]])
                print("  %-24s %9s %9s %9s %9s" % ("", "min s", "max s", "min cpu", "to floor"))
                for name, _ in tools:
                    walls = [w for w, _ in results[name]]
                    cpus = [c for _, c in results[name]]
                    print("  %-24s %9.4f %9.4f %9.4f %8.2fx" %
                          (name, min(walls), max(walls), min(cpus), min(walls) / floor))
            shutil.rmtree(folder, ignore_errors=True)
    finally:
        shutil.rmtree(base, ignore_errors=True)
    print()
    print("load after: %.2f %.2f %.2f" % os.getloadavg())


if __name__ == "__main__":
    main()
