#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Times vorel-cli against other command-line taggers on the same files.

Reading: `vorel-cli show --json` over N generated files (default 2,000),
side by side in one run with `kid3-cli` (export of all files), `mid3v2 --list`
(Debian python3-mutagen), `eyeD3` and `id3v2 -l`.

Writing: setting the title of M files (default 200) of 4 MiB each, with a
plain copy of those files as the floor. The peers write in place when the new
tag fits the old one and are not crash-safe; vorel-cli rewrites every file
through a temporary file that it flushes to disk (fsync) before it replaces
the original. So two floors are given: the plain copy, and the plain copy
followed by `sync` (what a crash-safe rewrite must at least pay).

Renaming: `rename-from-list --apply` over R files (default 100,000) against
`rename --mask --apply` over the same files, each on a fresh set.

With --cold the page cache is dropped (needs root) before each timed read,
so that every reader starts from the disk.

Every tool runs once over all files (one process), each measurement is
--repeat runs (min and max shown), and each writer gets a fresh copy of the
files that is not timed. Tools that are not installed are left out of the
table. --sections picks read, write and rename (all by default).

    python3 bench/cli_compare.py --cli build/bin/vorel-cli
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time


def syncsafe(n):
    return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])


def text_frame(frame_id, text):
    body = b"\x00" + text
    return frame_id + len(body).to_bytes(4, "big") + b"\x00\x00" + body


def comm_frame(text):
    body = b"\x00eng\x00" + text
    return b"COMM" + len(body).to_bytes(4, "big") + b"\x00\x00" + body


def v1_block(title, artist, track):
    def fixed(b, w):
        return b[:w].ljust(w, b"\x00")

    return (b"TAG" + fixed(title, 30) + fixed(artist, 30) + fixed(b"Album", 30) +
            fixed(b"2001", 4) + fixed(b"generated", 28) + b"\x00" + bytes([track % 256, 17]))


# One MPEG 1 Layer III frame: 128 kbit/s, 44100 Hz, 417 bytes.
FRAME = b"\xff\xfb\x90\x00" + b"\x00" * 413


def make_file(path, index, audio_bytes):
    frames = (text_frame(b"TIT2", b"Title %d" % index) +
              text_frame(b"TPE1", b"Artist %d" % (index % 37)) +
              text_frame(b"TALB", b"Album %d" % (index % 11)) +
              text_frame(b"TRCK", b"%d" % (index % 20 + 1)) +
              text_frame(b"TYER", b"2001") +
              text_frame(b"TCON", b"(17)Rock") +
              comm_frame(b"generated file"))
    body = frames + b"\x00" * 256  # padding, as taggers usually leave
    tag = b"ID3\x03\x00\x00" + syncsafe(len(body)) + body
    count = max(1, audio_bytes // len(FRAME))
    with open(path, "wb") as f:
        f.write(tag)
        f.write(FRAME * count)
        f.write(v1_block(b"Title %d" % index, b"Artist", index))


def make_set(folder, count, audio_bytes):
    os.makedirs(folder, exist_ok=True)
    paths = []
    for i in range(count):
        path = os.path.join(folder, "track%05d.mp3" % i)
        make_file(path, i, audio_bytes)
        paths.append(path)
    return paths


def run(argv, cwd=None):
    t0 = time.perf_counter()
    done = subprocess.run(argv, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - t0
    if done.returncode != 0:
        sys.stderr.write("warning: %s exited with %d: %s\n" %
                         (argv[0], done.returncode, done.stderr.decode(errors="replace")[:300]))
    return elapsed


def drop_page_cache():
    subprocess.run(["sync"])
    with open("/proc/sys/vm/drop_caches", "w") as f:
        f.write("3\n")


def runs_of(repeat, fn):
    """(min, max) of `repeat` runs."""
    times = [fn() for _ in range(repeat)]
    return (min(times), max(times))


def have(tool):
    return shutil.which(tool) is not None


def table(title, rows, reference_name):
    print()
    print(title)
    ref = dict(rows).get(reference_name)
    width = max(len(name) for name, _ in rows)
    print("  %-*s  %10s  %10s  %s" % (width, "tool", "min s", "max s", "min ratio to " + reference_name))
    for name, (low, high) in rows:
        ratio = low / ref[0] if ref else float("nan")
        print("  %-*s  %10.3f  %10.3f  %8.2fx" % (width, name, low, high, ratio))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", default=os.path.join("build", "bin", "vorel-cli"))
    parser.add_argument("--read-files", type=int, default=2000)
    parser.add_argument("--write-files", type=int, default=200)
    parser.add_argument("--write-mib", type=float, default=4.0)
    parser.add_argument("--rename-files", type=int, default=100000)
    parser.add_argument("--sections", default="read,write,rename")
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--dir", default=None, help="folder for the generated files")
    parser.add_argument("--cold", action="store_true",
                        help="drop the page cache before each timed read (root)")
    args = parser.parse_args()

    cli = os.path.abspath(args.cli)
    if not os.access(cli, os.X_OK):
        sys.exit("no vorel-cli at %s (build it, or give --cli)" % cli)

    base = tempfile.mkdtemp(prefix="vorel-cli-bench-", dir=args.dir)
    sections = set(args.sections.split(","))
    print("vorel-cli side by side, %d runs each, min and max shown" % args.repeat)
    try:
        if "read" in sections:
            read_section(args, cli, base)
        if "write" in sections:
            write_section(args, cli, base)
        if "rename" in sections:
            rename_section(args, cli, base)
    finally:
        shutil.rmtree(base, ignore_errors=True)


def rename_section(args, cli, base):
    folder = os.path.join(base, "rename")
    names = os.path.join(base, "names.txt")
    with open(names, "w") as f:
        for i in range(args.rename_files):
            f.write("Renamed %06d\n" % i)
    tag = b"ID3\x03\x00\x00" + syncsafe(20) + text_frame(b"TIT2", b"T") + bytes(9)

    def fresh():
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        for i in range(args.rename_files):
            with open(os.path.join(folder, "f%06d.mp3" % i), "wb") as f:
                f.write(tag + FRAME)
        subprocess.run(["sync"])

    def timed(argv):
        fresh()
        return run(argv)

    rows = [("rename --mask --apply", runs_of(args.repeat, lambda: timed(
                [cli, "rename", "--mask", "%6 x", "--apply", "-q", folder]))),
            ("rename-from-list --apply", runs_of(args.repeat, lambda: timed(
                [cli, "rename-from-list", "--names", names, "--apply", "-q", folder])))]
    table("Renaming %d files" % args.rename_files, rows, "rename --mask --apply")
    low = dict(rows)["rename-from-list --apply"][1] / dict(rows)["rename --mask --apply"][0]
    print("rename-from-list / rename by mask, worst run against best: %.2fx (target <= 2x)" % low)


def read_section(args, cli, base):
    if True:
        # ---- reading ----
        read_dir = os.path.join(base, "read")
        read_paths = make_set(read_dir, args.read_files, 8 * 1024)
        readers = [("vorel-cli show --json", [cli, "show", "--json"] + read_paths)]
        if have("kid3-cli"):
            export = os.path.join(base, "kid3-export.csv")
            readers.append(("kid3-cli export",
                            ["kid3-cli", "-c", "select all", "-c",
                             "export %s 'CSV unquoted' 2" % export, read_dir]))
        if have("mid3v2"):
            readers.append(("mid3v2 --list", ["mid3v2", "--list"] + read_paths))
        if have("eyeD3"):
            readers.append(("eyeD3", ["eyeD3", "--no-color"] + read_paths))
        if have("id3v2"):
            readers.append(("id3v2 -l", ["id3v2", "-l"] + read_paths))
        if args.cold:
            def timed(argv):
                drop_page_cache()
                return run(argv)
        else:
            for _, argv in readers:  # warm the page cache for everyone alike
                run(argv)
                break
            timed = run
        read_rows = [(name, runs_of(args.repeat, lambda a=argv: timed(a))) for name, argv in readers]
        table("Reading %d files (tags and stream properties), %s cache" %
              (args.read_files, "cold" if args.cold else "warm"), read_rows, "vorel-cli show --json")


def write_section(args, cli, base):
    if True:
        # ---- writing ----
        master = os.path.join(base, "master")
        master_paths = make_set(master, args.write_files, int(args.write_mib * 1024 * 1024))
        names = [os.path.basename(p) for p in master_paths]

        def fresh_copy():
            work = os.path.join(base, "work")
            shutil.rmtree(work, ignore_errors=True)
            shutil.copytree(master, work)
            subprocess.run(["sync"])
            return work

        def timed_copy(with_sync):
            dest = os.path.join(base, "copy")
            shutil.rmtree(dest, ignore_errors=True)
            subprocess.run(["sync"])
            t0 = time.perf_counter()
            subprocess.run(["cp", "-r", master, dest])
            if with_sync:
                subprocess.run(["sync"])
            return time.perf_counter() - t0

        writers = [("vorel-cli write", lambda w: [cli, "write", "--v2-set", "title=New title"] +
                    [os.path.join(w, n) for n in names])]
        if have("kid3-cli"):
            writers.append(("kid3-cli set title", lambda w: [
                "kid3-cli", "-c", "select all", "-c", "set title 'New title' 2", "-c", "save", w]))
        if have("mid3v2"):
            writers.append(("mid3v2 -t", lambda w: ["mid3v2", "-t", "New title"] +
                            [os.path.join(w, n) for n in names]))
        if have("eyeD3"):
            writers.append(("eyeD3 -t", lambda w: ["eyeD3", "--no-color", "-t", "New title"] +
                            [os.path.join(w, n) for n in names]))
        if have("id3v2"):
            writers.append(("id3v2 -t", lambda w: ["id3v2", "-2", "-t", "New title"] +
                            [os.path.join(w, n) for n in names]))

        def timed_writer(make_argv):
            work = fresh_copy()
            return run(make_argv(work))

        write_rows = [("plain copy (cp -r)", runs_of(args.repeat, lambda: timed_copy(False))),
                      ("plain copy + sync", runs_of(args.repeat, lambda: timed_copy(True)))]
        write_rows += [(name, runs_of(args.repeat, lambda m=make: timed_writer(m)))
                       for name, make in writers]

        table("Setting the title of %d files of %.0f MiB" % (args.write_files, args.write_mib),
              write_rows, "vorel-cli write")
        copy = dict(write_rows)
        ours = copy["vorel-cli write"][0]
        print()
        print("vorel-cli write / plain copy:        %.2fx (target <= 1.3x)" %
              (ours / copy["plain copy (cp -r)"][0]))
        print("vorel-cli write / plain copy + sync: %.2fx" % (ours / copy["plain copy + sync"][0]))


if __name__ == "__main__":
    main()
