#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Ogg Vorbis and Opus files made by ffmpeg (and given pictures, lists and
padding by mutagen), written by vorel-cli one field at a time, then read by
mutagen and ffprobe: every other comment as before, the picture kept, the
audio packets with their granule positions byte for byte, every page
numbered and with a right checksum.

Run: ogg_interop_test.py VORELCLI [unittest arguments]
"""

import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from mutagen.flac import Picture
from mutagen.oggopus import OggOpus
from mutagen.oggvorbis import OggVorbis

CLI = None
PNG = b"\x89PNG\r\n\x1a\n" + bytes(range(256)) * 4
KINDS = {"vorbis": ("libvorbis", OggVorbis, 3), "opus": ("libopus", OggOpus, 2)}


def crc(page):
    value = 0
    for i, byte in enumerate(page):
        if 22 <= i < 26:
            byte = 0
        value ^= byte << 24
        for _ in range(8):
            value = ((value << 1) ^ 0x04C11DB7) if value & 0x80000000 else value << 1
            value &= 0xFFFFFFFF
    return value


def pages(data):
    """(offset, flags, granule, serial, sequence, stored crc, lacing, body) of each page."""
    out, at = [], 0
    while at < len(data):
        assert data[at:at + 4] == b"OggS", "no page at %d" % at
        n = data[at + 26]
        lacing = data[at + 27:at + 27 + n]
        size = 27 + n + sum(lacing)
        out.append((at, data[at + 5], int.from_bytes(data[at + 6:at + 14], "little"),
                    int.from_bytes(data[at + 14:at + 18], "little"),
                    int.from_bytes(data[at + 18:at + 22], "little"),
                    int.from_bytes(data[at + 22:at + 26], "little"), lacing,
                    data[at + 27 + n:at + size]))
        at += size
    return out


def packets(data, first):
    """The packets from number `first` on, each with the granule of its last page."""
    out, current, index = [], b"", 0
    for _, _, granule, _, _, _, lacing, body in pages(data):
        at = 0
        for value in lacing:
            current += body[at:at + value]
            at += value
            if value < 255:
                if index >= first:
                    out.append((current, granule))
                index += 1
                current = b""
    return out


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def run(*args):
    return subprocess.run([CLI, *args], capture_output=True)


def ffprobe_tags(path):
    r = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "a:0",
                        "-show_entries", "stream_tags:format_tags",
                        "-of", "json", path], capture_output=True, check=True)
    doc = json.loads(r.stdout)
    tags = {}
    for stream in doc.get("streams", []):
        tags.update({k.lower(): v for k, v in stream.get("tags", {}).items()})
    tags.update({k.lower(): v for k, v in doc.get("format", {}).get("tags", {}).items()})
    return tags


def picture_comment(size):
    pic = Picture()
    pic.type = 3
    pic.mime = "image/png"
    pic.desc = "front"
    pic.data = b"\x89PNG\r\n\x1a\n" + bytes(i % 251 for i in range(size))
    return base64.b64encode(pic.write()).decode("ascii")


class OggCase(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vorel-ogg-")
        self.env = dict(os.environ)

    def tearDown(self):
        shutil.rmtree(self.dir)

    def make(self, kind, name, picture=0, padding=None):
        codec, cls, _ = KINDS[kind]
        path = os.path.join(self.dir, name)
        subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=3",
                        "-c:a", codec, "-metadata", "title=Old title", "-metadata", "artist=A",
                        "-metadata", "album=Album", "-metadata", "date=2001-02-03",
                        "-metadata", "genre=Rock", "-metadata", "comment=A comment",
                        "-metadata", "tracknumber=3", "-metadata", "composer=Writer", path],
                       check=True)
        f = cls(path)
        f.tags["ARTIST"] = ["A", "B"]
        f.tags["MUSICBRAINZ_ALBUMID"] = ["0f2e1d3c"]
        f.tags["LYRICS"] = ["line one\nline two ✓"]
        if picture:
            f.tags["METADATA_BLOCK_PICTURE"] = [picture_comment(picture)]
        if padding is None:
            f.save()
        else:
            f.save(padding=lambda info: padding)
        return path

    def check_one_field_write(self, kind, path, expect_same_size):
        _, cls, headers = KINDS[kind]
        before = read(path)
        old = cls(path).tags
        old_probe = ffprobe_tags(path)
        r = run("write", "--set", "title=Новое имя", path)
        self.assertEqual(r.returncode, 0, r.stderr)
        after = read(path)
        self.assertEqual(after[:4], b"OggS")
        if expect_same_size is not None:
            self.assertEqual(len(after) == len(before), expect_same_size)
        new = cls(path).tags
        self.assertEqual(new.vendor, old.vendor)
        self.assertEqual(new["title"], ["Новое имя"])
        old_items = {k.lower(): v for k, v in old.as_dict().items() if k.lower() != "title"}
        new_items = {k.lower(): v for k, v in new.as_dict().items() if k.lower() != "title"}
        self.assertEqual(new_items, old_items)
        probe = ffprobe_tags(path)
        self.assertEqual(probe.pop("title"), "Новое имя")
        old_probe.pop("title")
        self.assertEqual(probe, old_probe)
        self.assertEqual(packets(after, headers), packets(before, headers))
        # The identification header, and the setup header of Vorbis.
        self.assertEqual(packets(after, 0)[0], packets(before, 0)[0])
        self.assertEqual(packets(after, 0)[2:headers], packets(before, 0)[2:headers])
        for i, page in enumerate(pages(after)):
            offset, size = page[0], 27 + len(page[6]) + len(page[7])
            self.assertEqual(page[4], i)
            self.assertEqual(page[5], crc(after[offset:offset + size]), "page %d" % i)
        decoded = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-map", "0:a", "-f", "null", "-"],
                                 capture_output=True)
        self.assertEqual(decoded.returncode, 0)
        # The made-up picture is no image ffmpeg can open; the stream is clean.
        for word in (b"ogg", b"vorbis", b"opus", b"crc", b"page"):
            self.assertNotIn(word, decoded.stderr.lower())


class OneFieldWrite(OggCase):
    def test_rewritten_in_place_and_across_pages(self):
        for kind in KINDS:
            for name, picture, padding, same in [
                    ("no padding, rewritten", 0, 0, False),
                    ("mutagen's padding, in place", 0, None, True),
                    ("picture over several pages, rewritten", 150000, 0, False),
                    ("picture over several pages, in place", 150000, 2000, True)]:
                with self.subTest(kind=kind, case=name):
                    path = self.make(kind, "%s %s.ogg" % (kind, name.replace(",", "")), picture, padding)
                    self.check_one_field_write(kind, path, same)

    def test_show_lists_every_comment_and_the_lists(self):
        path = self.make("vorbis", "a.ogg", picture=1000)
        doc = json.loads(run("show", "--json", path).stdout)
        entry = doc["files"][0]
        self.assertIsNone(entry["id3v1"])
        self.assertIsNone(entry["id3v2"])
        vc = entry["vorbisComment"]
        self.assertEqual(vc["codec"], "Vorbis")
        self.assertEqual(vc["fields"]["artist"], ["A", "B"])
        self.assertEqual(vc["fields"]["title"], "Old title")
        self.assertEqual(vc["fields"]["year"], "2001-02-03")
        names = [c["name"].upper() for c in vc["comments"]]
        self.assertIn("MUSICBRAINZ_ALBUMID", names)
        (pic,) = [c for c in vc["comments"] if c["name"].upper() == "METADATA_BLOCK_PICTURE"]
        self.assertNotIn("value", pic)
        before = read(path)
        r = run("write", "--dry-run", "--set", "title=X", path)
        self.assertEqual(r.stdout.decode().splitlines()[1:], ['  Vorbis TITLE: "Old title" -> "X"'])
        self.assertEqual(read(path), before)

    def test_tags_from_names_and_rename_use_the_comment(self):
        path = self.make("opus", "Band - Song.ogg")
        r = run("tags-from-names", "--mask", "%2 - %1", "--method", "prefer-name", "--apply", path)
        self.assertEqual(r.returncode, 0, r.stderr)
        tags = OggOpus(path).tags
        self.assertEqual(tags["title"], ["Song"])
        self.assertEqual(tags["artist"], ["Band"])
        self.assertEqual(read(path)[:4], b"OggS")
        r = run("rename", "--mask", "%0 %2 - %1 (%3)", "--apply", path)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(os.path.exists(os.path.join(self.dir, "3 Band - Song (Album).ogg")))

    def test_no_id3_is_ever_written(self):
        path = self.make("vorbis", "a.ogg")
        before = read(path)
        for args in (["write", "--v1-set", "title=x"], ["copy", "v2-to-v1"],
                     ["write", "--set", "url=http://example.org"], ["write", "--frame", "TPE2=x"]):
            with self.subTest(args=args):
                run(*args, path)
                self.assertEqual(read(path), before)


class RepairOgg(OggCase):
    def test_id3_around_the_stream_is_taken_out_and_carried(self):
        path = self.make("vorbis", "a.ogg")
        ogg = read(path)
        f = OggVorbis(path)
        del f.tags["composer"]
        f.save(padding=lambda info: 0)
        ogg = read(path)
        # What an earlier run of this program left: an ID3v2 tag in front and
        # an ID3v1 block behind.
        body = b"".join(fid + len(b).to_bytes(4, "big") + b"\0\0" + b
                        for fid, b in [(b"TIT2", b"\0ID3 title"), (b"TCOM", b"\0ID3 composer"),
                                       (b"APIC", b"\0image/png\0\x03cover\0" + PNG)])
        size = len(body) + 64
        tag = b"ID3\x03\x00\x00" + bytes([(size >> 21) & 127, (size >> 14) & 127, (size >> 7) & 127,
                                           size & 127]) + body + bytes(64)
        v1 = b"TAG" + b"v1 title".ljust(30, b"\0") + bytes(94) + b"\xff"
        write(path, tag + ogg + v1)
        # Shown as the write will make it: the comment's fields, the gaps filled.
        fields = json.loads(run("show", "--json", path).stdout)["files"][0]["vorbisComment"]["fields"]
        self.assertEqual((fields["title"], fields["composer"]), ("Old title", "ID3 composer"))
        r = run("repair-ogg", "--dry-run", path)
        self.assertIn(b"would take out", r.stdout)
        self.assertEqual(read(path), tag + ogg + v1)
        r = run("repair-ogg", path)
        self.assertEqual(r.returncode, 0, r.stderr)
        after = read(path)
        self.assertEqual(after[:4], b"OggS")
        tags = OggVorbis(path).tags
        self.assertEqual(tags["title"], ["Old title"])  # the comment's own value stays
        self.assertEqual(tags["composer"], ["ID3 composer"])  # carried where it lacked one
        (picture,) = tags["metadata_block_picture"]
        picture = Picture(base64.b64decode(picture))
        self.assertEqual((picture.type, picture.mime, picture.desc, picture.data),
                         (3, "image/png", "cover", PNG))
        self.assertEqual(packets(after, 3), packets(ogg, 3))
        self.assertEqual(pages(after)[-1][0] + 27 + len(pages(after)[-1][6]) + len(pages(after)[-1][7]),
                         len(after))
        r = run("repair-ogg", "--verbose", path)
        self.assertIn(b"no ID3 tag", r.stdout)


if __name__ == "__main__":
    CLI = sys.argv[1]
    if not shutil.which("ffmpeg") or not shutil.which("ffprobe"):
        print("ffmpeg is not installed: skipped")
        sys.exit(0)
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:])
