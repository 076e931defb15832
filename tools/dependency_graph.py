#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""What depends on what, at two levels, for one commit of the sources.

  tools/dependency_graph.py [COMMIT...]        (default: HEAD)

For each commit: the number of source files (.cpp) that include each header
of jobs/, directly or through other headers (what touching that header
rebuilds, by folder), and the includes from headers of ui/ and cli/ into
jobs/. The target graph is cmake's own: `cmake --graphviz=deps.dot build`.
"""
import collections
import re
import subprocess
import sys

ROOT = subprocess.run(["git", "rev-parse", "--show-toplevel"], capture_output=True, text=True,
                      check=True).stdout.strip()


def git(*args):
    return subprocess.run(["git", "-C", ROOT, *args], capture_output=True, text=True,
                          check=True).stdout


def sources(commit):
    files = [f for f in git("ls-tree", "-r", "--name-only", commit).split()
             if f.endswith((".h", ".cpp"))]
    return {f: git("show", f"{commit}:{f}") for f in files}


def include_closure(src):
    includes = {f: re.findall(r'#include "([^"]+)"', text) for f, text in src.items()}

    def resolve(including, name):
        if name in src:
            return name
        local = including.rsplit("/", 1)[0] + "/" + name
        return local if local in src else None

    closure = {}
    for start in src:
        if not start.endswith(".cpp"):
            continue
        seen, todo = set(), [start]
        while todo:
            current = todo.pop()
            for name in includes.get(current, []):
                header = resolve(current, name)
                if header and header not in seen:
                    seen.add(header)
                    todo.append(header)
        closure[start] = seen
    return closure


def folder(path):
    return path.split("/", 1)[0]


def report(commit):
    src = sources(commit)
    closure = include_closure(src)
    print(f"== {commit} ({git('log', '-1', '--format=%h %s', commit).strip()[:70]})")
    print("sources that include each jobs/ header (by folder):")
    for header in sorted(h for h in src if h.startswith("jobs/") and h.endswith(".h")):
        users = [f for f, seen in closure.items() if header in seen]
        by_folder = collections.Counter(folder(f) for f in users)
        print(f"  {header:26} {len(users):3}  " +
              " ".join(f"{k}:{v}" for k, v in sorted(by_folder.items())))
    print("includes from ui/ and cli/ headers into jobs/:")
    for f in sorted(src):
        if f.endswith(".h") and folder(f) in ("ui", "cli"):
            for name in re.findall(r'#include "(jobs/[^"]+)"', src[f]):
                print(f"  {f} -> {name}")


for commit in sys.argv[1:] or ["HEAD"]:
    report(commit)
