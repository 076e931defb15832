#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Setting one field in many files: vorel-cli beside kid3-cli, mid3v2, eyeD3,
id3v2 and a plain copy that is synced, in one run.

Sets: 200 files of 4 MB and 20 files of 40 MB, each with and without a
500 KB cover, once from files whose tag has padding (4096 bytes, room for the
new title) and once from files whose tag has none. The new title ("A new
title") is longer than every old one ("Title 0" to "Title 199"), so every
tag grows a little and a cover behind the title moves: with padding each file
can be written in place, without it each must be rewritten. The covered
files have the cover behind the text frames (--layouts behind, as most
taggers leave it) or in front of them (first, as vorel-cli lays out a tag it
writes with padding), where a longer title moves only the text frames. For every tool and set it
gives the wall time of one process over all files (best and worst of
--repeat runs, each on a fresh copy of the files that is not timed; the
tools take turns, a run each per round) and the
bytes the process wrote: `wchar` (bytes handed to write calls, journal
included) and `write_bytes` (bytes of the pages made dirty; a kernel with
large page-cache folios counts a whole folio of up to 128 KB), both from
/proc/PID/io of a shell that waited for the tool (Linux adds a reaped child's
counts to its parent). Bytes are per file.

Each set is timed with a warm page cache and, where the page cache can be
dropped (root), with a cold one: dropped before each timed run. The load
average of the machine is printed beside each set.

    python3 bench/write_compare.py --cli build/bin/vorel-cli [--cli-before OTHER]
        [--caches warm,cold] [--sets 4mb,40mb] [--paddings 4096,0] [--layouts behind,first]
        [--count N (files per set, in place of 200 and 20)]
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


def frame(frame_id, body):
    return frame_id + len(body).to_bytes(4, "big") + b"\x00\x00" + body


def make_file(path, index, size, cover, padding, cover_first=False):
    frames = (frame(b"TIT2", b"\x00Title %d" % index) +
              frame(b"TPE1", b"\x00Artist %d" % (index % 37)) +
              frame(b"TALB", b"\x00Album %d" % (index % 11)) +
              frame(b"TRCK", b"\x00%d" % (index % 20 + 1)))
    if cover:
        image = bytes((i * 31 + 7) % 251 for i in range(500 * 1024))
        picture = frame(b"APIC", b"\x00image/jpeg\x00\x03\x00" + image)
        frames = picture + frames if cover_first else frames + picture
    tag = b"ID3\x03\x00\x00" + syncsafe(len(frames) + padding) + frames + b"\x00" * padding
    mpeg = b"\xff\xfb\x90\x00" + bytes(413)
    audio = (mpeg * (size // len(mpeg) + 1))[:size - len(tag) - 128]
    v1 = (b"TAG" + (b"Title %d" % index).ljust(30, b"\x00") + bytes(30 + 30 + 4 + 28) +
          b"\x00" + bytes([index % 256, 17]))
    with open(path, "wb") as f:
        f.write(tag + audio + v1)


def have(tool):
    return shutil.which(tool) is not None


def drop_caches():
    subprocess.run(["sync"])
    with open("/proc/sys/vm/drop_caches", "w") as f:
        f.write("3\n")


def can_drop_caches():
    try:
        drop_caches()
        return True
    except OSError:
        return False


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def run_counted(argv, cwd):
    """Wall time and the child's /proc io counters (wchar, write_bytes)."""
    script = '"$@" >/dev/null 2>&1; status=$?; cat /proc/$$/io; exit $status'
    start = time.perf_counter()
    r = subprocess.run(["sh", "-c", script, "sh"] + argv, cwd=cwd, capture_output=True, text=True)
    wall = time.perf_counter() - start
    io = {}
    for line in r.stdout.splitlines():
        key, _, value = line.partition(":")
        io[key.strip()] = int(value)
    if r.returncode != 0:
        print("  %s exited with %d" % (argv[0], r.returncode), file=sys.stderr)
    return wall, io.get("wchar", 0), io.get("write_bytes", 0)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", required=True)
    parser.add_argument("--cli-before", default=None,
                        help="another vorel-cli (an earlier build) timed beside it")
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--caches", default="warm,cold",
                        help="warm, cold or both; cold needs root and is left out without it")
    parser.add_argument("--sets", default="4mb,40mb")
    parser.add_argument("--paddings", default="4096,0",
                        help="the padding of the files' tags: 4096, 0 or both")
    parser.add_argument("--layouts", default="behind,first",
                        help="where a cover sits: behind the text frames, first, or both")
    parser.add_argument("--count", type=int, default=0,
                        help="files per set (default: 200 of 4 MB, 20 of 40 MB)")
    parser.add_argument("--dir", default=None, help="folder for the files (default: a temporary one)")
    args = parser.parse_args()
    cli = os.path.abspath(args.cli)
    caches = [c for c in args.caches.split(",") if c in ("warm", "cold")]
    if "cold" in caches and not can_drop_caches():
        print("the page cache cannot be dropped here (not root): warm cache only", file=sys.stderr)
        caches = [c for c in caches if c != "cold"]

    base = tempfile.mkdtemp(prefix="vorel_write_", dir=args.dir)
    state = os.path.join(base, "state")
    os.environ["XDG_STATE_HOME"] = state
    try:
        shapes = []
        if "4mb" in args.sets:
            shapes.append(("%d x 4 MB" % (args.count or 200), args.count or 200, 4 << 20))
        if "40mb" in args.sets:
            shapes.append(("%d x 40 MB" % (args.count or 20), args.count or 20, 40 << 20))
        # --set writes the title into both tags, as the window's tag editor
        # does; --v2-set touches the ID3v2 tag alone, as the peers below do.
        tools = [("vorel-cli --set", lambda fs: [cli, "write", "--quiet", "--set", "title=A new title"] + fs),
                 ("vorel-cli --v2-set",
                  lambda fs: [cli, "write", "--quiet", "--v2-set", "title=A new title"] + fs)]
        if args.cli_before:
            before = os.path.abspath(args.cli_before)
            tools.append(("vorel-cli (before)",
                          lambda fs: [before, "write", "--quiet", "--set", "title=A new title"] + fs))
        if have("kid3-cli"):
            tools.append(("kid3-cli", lambda fs: ["kid3-cli", "-c", "select all", "-c",
                                                  "set title 'A new title' 2", "-c", "save"] + fs))
        if have("mid3v2"):
            tools.append(("mid3v2", lambda fs: ["mid3v2", "-t", "A new title"] + fs))
        if have("eyeD3"):
            tools.append(("eyeD3", lambda fs: ["eyeD3", "--no-color", "-Q", "-t", "A new title"] + fs))
        if have("id3v2"):
            tools.append(("id3v2", lambda fs: ["id3v2", "-2", "-t", "A new title"] + fs))
        copier = os.path.join(base, "copy.py")
        with open(copier, "w") as f:
            f.write("import os, shutil, sys\n"
                    "for src in sys.argv[1:]:\n"
                    "    dst = src + '.copy'\n"
                    "    shutil.copyfile(src, dst)\n"
                    "    fd = os.open(dst, os.O_RDONLY); os.fsync(fd); os.close(fd)\n")
        tools.append(("plain copy + fsync", lambda fs: [sys.executable, copier] + fs))

        for shape, count, size in shapes:
            variants = [(False, False)]
            variants += [(True, layout == "first") for layout in args.layouts.split(",")
                         if layout in ("behind", "first")]
            for cover, cover_first in variants:
                for padding in [int(p) for p in args.paddings.split(",")]:
                    master = os.path.join(base, "master")
                    os.makedirs(master)
                    names = ["%03d.mp3" % i for i in range(count)]
                    for i, name in enumerate(names):
                        make_file(os.path.join(master, name), i, size, cover, padding, cover_first)
                    with open(os.path.join(master, names[0]), "rb") as f:
                        head = f.read(10)
                    tag = 10 + ((head[6] << 21) | (head[7] << 14) | (head[8] << 7) | head[9])
                    title = "%s, %s, %s, tag of %d bytes" % (
                        shape, ("500 KB cover first" if cover_first else "500 KB cover behind")
                        if cover else "no cover",
                        "padding 4096" if padding else "no padding", tag)
                    for cache in caches:
                        print("\n%s (%s cache; load average %s)" % (title, cache, load()))
                        print("  %-20s %17s %15s %15s" % ("tool", "seconds min-max", "wchar/file",
                                                          "write_bytes/file"))
                        # The tools take turns, one run each per round, so that
                        # a slow spell of the disk (the writeback of the copies
                        # just made) does not fall on the runs of one tool.
                        walls = {name: [] for name, _ in tools}
                        wchars = {name: [] for name, _ in tools}
                        wbytes = {name: [] for name, _ in tools}
                        for _ in range(args.repeat):
                            for name, make_argv in tools:
                                work = os.path.join(base, "work")
                                shutil.rmtree(work, ignore_errors=True)
                                shutil.copytree(master, work)
                                subprocess.run(["sync"])
                                if cache == "cold":
                                    drop_caches()
                                files = [os.path.join(work, n) for n in names]
                                wall, wchar, wbyte = run_counted(make_argv(files), work)
                                walls[name].append(wall)
                                wchars[name].append(wchar / count)
                                wbytes[name].append(wbyte / count)
                        for name, _ in tools:
                            print("  %-20s %8.3f-%-8.3f %7.0f-%-7.0f %7.0f-%-7.0f" %
                                  (name, min(walls[name]), max(walls[name]), min(wchars[name]),
                                   max(wchars[name]), min(wbytes[name]), max(wbytes[name])))
                        sys.stdout.flush()
                    shutil.rmtree(master)
                    shutil.rmtree(os.path.join(base, "work"), ignore_errors=True)
    finally:
        shutil.rmtree(base, ignore_errors=True)


if __name__ == "__main__":
    main()
