#!/usr/bin/env python3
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

Every tool runs once over all files (one process), each measurement is the
best of --repeat runs, and each writer gets a fresh copy of the files that is
not timed. Tools that are not installed are left out of the table.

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


def best_of(repeat, fn):
    return min(fn() for _ in range(repeat))


def have(tool):
    return shutil.which(tool) is not None


def table(title, rows, reference_name):
    print()
    print(title)
    ref = dict(rows).get(reference_name)
    width = max(len(name) for name, _ in rows)
    print("  %-*s  %10s  %s" % (width, "tool", "seconds", "ratio to " + reference_name))
    for name, seconds in rows:
        ratio = seconds / ref if ref else float("nan")
        print("  %-*s  %10.3f  %8.2fx" % (width, name, seconds, ratio))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", default=os.path.join("build", "bin", "vorel-cli"))
    parser.add_argument("--read-files", type=int, default=2000)
    parser.add_argument("--write-files", type=int, default=200)
    parser.add_argument("--write-mib", type=float, default=4.0)
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--dir", default=None, help="folder for the generated files")
    args = parser.parse_args()

    cli = os.path.abspath(args.cli)
    if not os.access(cli, os.X_OK):
        sys.exit("no vorel-cli at %s (build it, or give --cli)" % cli)

    base = tempfile.mkdtemp(prefix="vorel-cli-bench-", dir=args.dir)
    try:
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
        for _, argv in readers:  # warm the page cache for everyone alike
            run(argv)
            break
        read_rows = [(name, best_of(args.repeat, lambda a=argv: run(a))) for name, argv in readers]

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

        write_rows = [("plain copy (cp -r)", best_of(args.repeat, lambda: timed_copy(False))),
                      ("plain copy + sync", best_of(args.repeat, lambda: timed_copy(True)))]
        write_rows += [(name, best_of(args.repeat, lambda m=make: timed_writer(m)))
                       for name, make in writers]

        print("vorel-cli side by side, %d runs each, best run shown" % args.repeat)
        table("Reading %d files (tags and stream properties)" % args.read_files, read_rows,
              "vorel-cli show --json")
        table("Setting the title of %d files of %.0f MiB" % (args.write_files, args.write_mib),
              write_rows, "vorel-cli write")
        copy = dict(write_rows)
        ours = copy["vorel-cli write"]
        print()
        print("vorel-cli write / plain copy:        %.2fx (target <= 1.3x)" %
              (ours / copy["plain copy (cp -r)"]))
        print("vorel-cli write / plain copy + sync: %.2fx" % (ours / copy["plain copy + sync"]))
    finally:
        shutil.rmtree(base, ignore_errors=True)


if __name__ == "__main__":
    main()
