#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks that the package's own files agree with the program and the build:
    package_files_test.py SOURCE_DIR VORELCLI VERSION CHECK
CHECK is one of
  changelog    debian/changelog names the version of project(VERSION)
  builddeps    the Build-Depends of debian/control are the build packages of
               scripts/deps.sh (but the compiler and the run-time helper)
  completions  both shell completions offer every command of vorel-cli --help,
               and for every option that takes one of a set of words, exactly
               the words the program accepts (read from its refusal of a bad
               word); the bash completion is run, the zsh one read
"""
import re
import subprocess
import sys

source, cli, version, check = sys.argv[1:5]


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def read(path):
    with open(f"{source}/{path}", encoding="utf-8") as f:
        return f.read()


def check_changelog():
    first = read("debian/changelog").splitlines()[0]
    m = re.match(r"^vorel \(([^)]+)\) ", first)
    if not m or m.group(1) != version:
        fail(f"debian/changelog starts with '{first}', the version is {version}")


def check_builddeps():
    control = read("debian/control")
    m = re.search(r"^Build-Depends:(.*?)(?=^\S)", control, re.S | re.M)
    if not m:
        fail("debian/control has no Build-Depends")
    declared = {re.sub(r"\s*[\(\[<].*$", "", d.strip()) for d in m.group(1).split(",") if d.strip()}
    declared.discard("debhelper-compat")
    deps = read("scripts/deps.sh")
    b = re.search(r"^build_packages=\((.*?)^\)", deps, re.S | re.M)
    if not b:
        fail("scripts/deps.sh has no build_packages")
    words = [w for line in b.group(1).splitlines() for w in line.split("#")[0].split()]
    # g++ is build-essential; desktop-file-utils is needed at run time only.
    wanted = set(words) - {"g++", "desktop-file-utils"}
    if declared != wanted:
        fail(f"Build-Depends {sorted(declared)} differ from scripts/deps.sh {sorted(wanted)}: "
             f"only in debian/control {sorted(declared - wanted)}, only in deps.sh {sorted(wanted - declared)}")


# Metavariables of options whose value is free text, a number or a path.
FREE = {"FILE", "DIR", "N", "BYTES", "DESC", "FIELD", "ID", "LANG", "MASK", "TEXT", "WHAT",
        "WITH", "SEED", "START", "STEP", "DIGITS", "WIDTH", "NAME", "PATH", "RUN", "COUNT"}


def run(*args):
    return subprocess.run([cli, *args], capture_output=True, text=True)


def commands():
    out = run("--help").stdout
    section = out.split("Commands:", 1)[1].split("\n\n", 1)[0]
    return [line.split()[0] for line in section.splitlines() if line.strip()]


def word_options(command):
    """The options of a command that take one of a set of words: name -> words."""
    found = {}
    help_text = run(command, "--help").stdout
    # What the command needs besides the option, so that the option is what it refuses.
    needs = ["--mask", "x"] if re.search(r"^ +--mask ", help_text, re.M) else []
    needs += {"copy": ["v1-to-v2"], "names": ["number"]}.get(command, [])
    for line in help_text.splitlines():
        m = re.match(r"^ +(?:-\w, )?(--[a-z0-9-]+)(?: ([A-Z][A-Z0-9_|=-]*))?", line)
        if not m or not m.group(2):
            continue
        option, metavar = m.group(1), m.group(2)
        if "=" in metavar or metavar in FREE:
            continue
        refusal = run(command, option, "no-such-word", *needs, "/nonexistent.mp3")
        words = re.search(r"\(([^()]*)\)\s*$", refusal.stderr.strip().splitlines()[0] if refusal.stderr else "")
        if refusal.returncode != 2 or not words:
            fail(f"vorel-cli {command} {option} no-such-word: expected a usage error that lists the "
                 f"words in parentheses, got {refusal.returncode}: {refusal.stderr.strip()}")
        found[option] = sorted(w.strip() for w in words.group(1).split(","))
    return found


def bash_complete(words):
    script = f"""
source {source}/cli/completions/vorel-cli.bash
COMP_WORDS=({' '.join(repr(w) for w in words)})
COMP_CWORD={len(words) - 1}
_vorel_cli
printf '%s\\n' "${{COMPREPLY[@]}}"
"""
    out = subprocess.run(["bash", "-c", script], capture_output=True, text=True, env={"PATH": "/usr/bin:/bin"})
    return sorted(w for w in out.stdout.splitlines() if w)


def zsh_values(text, option):
    for line in text.splitlines():
        m = re.match(r"^\s*([-a-z0-9|]+)\)\s*compadd -- (.*?); return", line)
        if m and option in m.group(1).split("|"):
            return sorted(m.group(2).split())
    return None


def check_completions():
    zsh = read("cli/completions/_vorel-cli")
    expected = commands()
    got = bash_complete([cli, ""])
    if got != sorted(expected + ["--help", "--version"]):
        fail(f"bash completes the commands {got}, vorel-cli --help lists {expected}")
    m = re.search(r"^\s*commands=\(([^)]*)\)", zsh, re.M)
    if not m or sorted(m.group(1).split()) != sorted(expected):
        fail(f"zsh's commands=({m.group(1) if m else ''}) differ from vorel-cli --help: {expected}")
    for command in expected:
        for option, words in word_options(command).items():
            got = bash_complete([cli, command, option, ""])
            if got != words:
                fail(f"bash completes '{command} {option}' with {got}, vorel-cli takes {words}")
            got = zsh_values(zsh, option)
            if got != words:
                fail(f"zsh completes '{command} {option}' with {got}, vorel-cli takes {words}")


{"changelog": check_changelog, "builddeps": check_builddeps, "completions": check_completions}[check]()
print(f"ok: {check}")
