#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Saves a picture of each tab and of the About dialog of the window, started
# under xvfb-run on a folder of generated files:
#   tools/screenshots.sh [build folder] [output folder] [pack] [--font-size N] [--dark]
# The build folder must hold the target vorel-screenshots (tests/ui).
set -eu
build=${1:-build}
out=${2:-screenshots}
pack=${3:-rus.ini}
# The screen, larger for QT_SCALE_FACTOR=2 (VOREL_SCREEN=2560x1600x24) and for
# a 13 pt font, whose window is larger than 1024 x 768 (VOREL_SCREEN=1920x1200x24).
screen=${VOREL_SCREEN:-1024x768x24}
shift 3 2>/dev/null || shift $#
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A folder of audio files: a valid MPEG-1 Layer III frame header, some zero
# bytes and an ID3v1 tag each, two subfolders, one name that is not UTF-8.
python3 - "$work/music" <<'PY'
import os, sys
root = sys.argv[1]
os.makedirs(os.path.join(root, "Rock"), exist_ok=True)
os.makedirs(os.path.join(root, "Jazz"), exist_ok=True)
def v1(title, artist, album, year, track, genre):
    f = lambda s, n: s.encode("cp1251")[:n].ljust(n, b"\0")
    return b"TAG" + f(title, 30) + f(artist, 30) + f(album, 30) + f(year, 4) + f("", 28) + bytes([0, track, genre])
frame = bytes([0xFF, 0xFB, 0x90, 0x64]) + bytes(413)
songs = [("01 - Intro.mp3", "Intro", "Band"), ("02 - Песня.mp3", "Песня", "Группа"),
         ("03 - Long title of a song that goes on.MP3", "Long title", "Band"),
         ("04 - Outro.ogg", "Outro", "Band")]
for i, (name, title, artist) in enumerate(songs):
    with open(os.path.join(root, name), "wb") as out:
        out.write(frame * 20 + v1(title, artist, "Album", "2004", i + 1, 17))
with open(os.path.join(root.encode(), b"05 - \xcf\xee\xeb\xff.mp3"), "wb") as out:
    out.write(frame * 20)
PY

mkdir -p "$out"
# Under a window manager when one is installed (openbox, from scripts/deps.sh),
# so the window is placed, framed and activated as on a desktop.
if command -v openbox >/dev/null 2>&1; then
  xvfb-run -a -s "-screen 0 $screen" sh -c \
    'openbox >/dev/null 2>&1 & sleep 2; exec "$0" "$@"' \
    "$build/bin/vorel-screenshots" "$work/music" "$out" "$pack" "$@"
else
  xvfb-run -a -s "-screen 0 $screen" "$build/bin/vorel-screenshots" "$work/music" "$out" "$pack" "$@"
fi
rm -f "$out/Vorel.ini"
ls "$out"
