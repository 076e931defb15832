#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""End-to-end tests of the built vorel-cli: every frame kind, pictures, the
JSON schema (read by python3's json module), files that are not audio, dry
runs, the random seed, names-list inputs, and what man page and --help say.

Fixtures are built from bytes; what vorel-cli writes is read back by mutagen.
Run: cli_e2e_test.py VORELCLI MANPAGE [unittest arguments]
"""

import json
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest
import urllib.parse

import mutagen.id3 as id3

CLI = None
MANPAGE = None
COMPLETION = None

# One MPEG 1 Layer III frame header (128 kbit/s, 44.1 kHz, joint stereo)
# and the rest of its 417 bytes as zeros.
FRAME = b"\xFF\xFB\x90\x64" + bytes(413)
PNG = b"\x89PNG\r\n\x1a\n" + bytes(range(256)) * 3
JPEG = b"\xFF\xD8\xFF\xE0" + bytes(range(200, 256)) * 50 + b"\xFF\xD9"


def audio(frames=12):
    return FRAME * frames


def syncsafe(n):
    return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])


def v23_tag(frames):
    """A version 3 tag of (id, body) frames."""
    body = b"".join(fid.encode() + len(b).to_bytes(4, "big") + b"\0\0" + b for fid, b in frames)
    return b"ID3\x03\x00\x00" + syncsafe(len(body)) + body


def v1_block(title=b"", artist=b"", genre=255):
    def field(b, n):
        return b[:n].ljust(n, b"\0")
    return b"TAG" + field(title, 30) + field(artist, 30) + bytes(30) + bytes(4) + bytes(30) + bytes([genre])


def run(*args, stdin=b"", cwd=None, as_nobody=False):
    def drop():
        os.setgroups([])
        os.setgid(65534)
        os.setuid(65534)
    return subprocess.run([CLI, *args], input=stdin, capture_output=True, cwd=cwd,
                          preexec_fn=drop if as_nobody and os.geteuid() == 0 else None)


def show_json(*paths):
    r = run("show", "--json", *paths)
    doc = json.loads(r.stdout.decode("utf-8"))
    check_schema(doc)
    return doc["files"]


# The documented schema of show --json: member -> type, for each object.
FILE_KEYS = {"path": str, "pathBytes": str, "id3v1": (dict, type(None)),
             "id3v2": (dict, type(None)), "vorbisComment": (dict, type(None)),
             "mpeg": (dict, type(None))}
VORBIS_KEYS = {"codec": str, "vendor": str, "size": int, "fields": dict, "comments": list}
V1_KEYS = {"title": str, "artist": str, "album": str, "year": str, "comment": str,
           "track": int, "genre": str, "genreIndex": int}
V2_KEYS = {"version": int, "tagSize": int, "fields": dict, "frames": list}
FIELD_NAMES = {"track", "title", "artist", "album", "year", "genre", "comment", "composer",
               "original-artist", "copyright", "url", "encoded-by", "album-artist", "disc", "bpm"}
FRAME_KEYS = {"id": str, "description": str, "language": str, "text": str, "size": int,
              "pictureType": int, "pictureTypeName": str, "mime": str, "pictureSize": int,
              "values": list}
MPEG_KEYS = {"fileSize": int, "version": str, "length": str, "seconds": (int, float),
             "bitrate": int, "vbr": bool, "frequency": int, "mode": str, "frames": int}


def check_members(obj, keys, required):
    assert isinstance(obj, dict), obj
    for k, v in obj.items():
        assert k in keys, "undocumented member %r" % k
        assert isinstance(v, keys[k]), "%s: %r" % (k, v)
    for k in required:
        assert k in obj, "missing %r in %r" % (k, obj)


def check_schema(doc):
    check_members(doc, {"schemaVersion": int, "files": list}, ["schemaVersion", "files"])
    assert doc["schemaVersion"] == 1
    for f in doc["files"]:
        if "error" in f:
            check_members(f, {"path": str, "pathBytes": str, "error": str}, ["path", "error"])
            continue
        check_members(f, FILE_KEYS, ["path", "id3v1", "id3v2", "vorbisComment", "mpeg"])
        if f["id3v1"] is not None:
            check_members(f["id3v1"], V1_KEYS, V1_KEYS)
        if f["id3v2"] is not None:
            check_members(f["id3v2"], V2_KEYS, V2_KEYS)
            assert set(f["id3v2"]["fields"]) <= FIELD_NAMES
            for frame in f["id3v2"]["frames"]:
                check_members(frame, FRAME_KEYS, ["id", "size"])
                if frame["id"] == "APIC":
                    assert "text" not in frame and "mime" in frame and "pictureType" in frame
        if f["vorbisComment"] is not None:
            check_members(f["vorbisComment"], VORBIS_KEYS, VORBIS_KEYS)
            assert f["id3v1"] is None and f["id3v2"] is None
            assert set(f["vorbisComment"]["fields"]) <= FIELD_NAMES
            for c in f["vorbisComment"]["comments"]:
                check_members(c, {"name": str, "value": str, "size": int}, ["name"])
        if f["mpeg"] is not None:
            check_members(f["mpeg"], MPEG_KEYS, MPEG_KEYS)


def v2_of(path):
    """The ID3v2 tag alone, as mutagen reads it (without the ID3v1 fields it would merge in)."""
    return id3.ID3(path, load_v1=False)


def frames_of(entry):
    return entry["id3v2"]["frames"] if entry["id3v2"] else []


class Case(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vorel-e2e-")
        os.chmod(self.dir, 0o777)  # a step run as nobody may write here

    def tearDown(self):
        shutil.rmtree(self.dir)

    def path(self, name):
        return os.path.join(self.dir, name) if isinstance(name, str) else os.path.join(self.dir.encode(), name)

    def make(self, name, data):
        p = self.path(name)
        with open(p, "wb") as f:
            f.write(data)
        os.chmod(p, 0o666)
        return p

    def read(self, p):
        with open(p, "rb") as f:
            return f.read()

    def ok(self, r):
        self.assertEqual(r.returncode, 0, r.stderr.decode(errors="replace"))
        return r


class FrameRoundTrip(Case):
    # (what the write sets, the mutagen key, how mutagen gives the text, the
    # JSON frame that show gives: id, description, language, text)
    ROWS = [
        (["--frame", "TPE2=Various"], "TPE2", lambda f: f.text[0], ("TPE2", None, None, "Various")),
        (["--frame", "TPE2=Кино и мы"], "TPE2", lambda f: f.text[0], ("TPE2", None, None, "Кино и мы")),
        (["--frame", "TBPM=120"], "TBPM", lambda f: str(f.text[0]), ("TBPM", None, None, "120")),
        (["--frame", "WOAR=http://example.org/a"], "WOAR:http://example.org/a", lambda f: f.url,
         ("WOAR", None, None, "http://example.org/a")),
        (["--user-text", "mood=calm"], "TXXX:mood", lambda f: f.text[0], ("TXXX", "mood", None, "calm")),
        (["--user-text", "настрой=тихо"], "TXXX:настрой", lambda f: f.text[0],
         ("TXXX", "настрой", None, "тихо")),
        (["--comment", "note=Ёлка", "--language", "rus"], "COMM:note:rus", lambda f: f.text[0],
         ("COMM", "note", "rus", "Ёлка")),
        (["--comment", "note=plain"], "COMM:note:eng", lambda f: f.text[0],
         ("COMM", "note", "eng", "plain")),
        (["--set", "composer=Цой"], "TCOM", lambda f: f.text[0], ("TCOM", None, None, "Цой")),
        (["--set", "original-artist=Orig"], "TOPE", lambda f: f.text[0], ("TOPE", None, None, "Orig")),
        (["--set", "genre=rock"], "TCON", lambda f: f.genres[0], ("TCON", None, None, "Rock")),
        (["--set", "genre=17"], "TCON", lambda f: f.genres[0], ("TCON", None, None, "Rock")),
        (["--frame", "TDRC=2001-02-03"], "TDRC", lambda f: str(f.text[0]), ("TDRC", None, None, "2001-02-03")),
        (["--frame", "WXXX:home=http://example.org/h"], "WXXX:home", lambda f: f.url,
         ("WXXX", "home", None, "http://example.org/h")),
        (["--frame", "POPM:me@example.org=196/12"], "POPM:me@example.org",
         lambda f: "%d/%d" % (f.rating, f.count), ("POPM", "me@example.org", None, "196/12")),
        (["--frame", "TXXX:mood=calm"], "TXXX:mood", lambda f: f.text[0], ("TXXX", "mood", None, "calm")),
    ]

    def test_set_read_back_by_mutagen_shown_and_removed(self):
        for args, key, text_of, (fid, desc, lang, text) in self.ROWS:
            with self.subTest(args=args):
                keep = v23_tag([("TIT2", b"\0Kept"), ("TALB", b"\0Album")])
                p = self.make("a.mp3", keep + audio())
                self.ok(run("write", *args, p))
                tags = v2_of(p)
                self.assertIn(key, tags)
                self.assertEqual(text_of(tags[key]), text)
                self.assertEqual(tags["TIT2"].text[0], "Kept")
                self.assertEqual(tags["TALB"].text[0], "Album")

                shown = [f for f in frames_of(show_json(p)[0]) if f["id"] == fid]
                self.assertEqual(len(shown), 1, shown)
                self.assertEqual(shown[0].get("description"), desc)
                self.assertEqual(shown[0].get("language"), lang)
                self.assertEqual(shown[0]["text"], text)

                if fid == "TXXX":
                    removal = ["--user-text", desc + "="]
                elif fid == "COMM":
                    removal = ["--comment", desc + "="]
                elif fid == "TDRC":
                    # A version 2.3 tag got the year beside it as TYER.
                    removal = ["--remove-frame", "TDRC", "--remove-frame", "TYER"]
                else:
                    removal = ["--remove-frame", fid]
                self.ok(run("write", *removal, p))
                tags = v2_of(p)
                self.assertNotIn(key, tags)
                self.assertEqual(tags["TIT2"].text[0], "Kept")
                self.assertIn(audio(), self.read(p))

    def test_frames_it_cannot_set_are_refused(self):
        p = self.make("a.mp3", v23_tag([("TIT2", b"\0Kept")]) + audio())
        before = self.read(p)
        for args in (["--frame", "PRIV=x"], ["--frame", "TIT2:desc=x"], ["--frame", "POPM:a=300"],
                     ["--frame", "APIC=x"], ["--v2-version", "2.5", "--set", "title=x"]):
            with self.subTest(args=args):
                r = run("write", *args, p)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertEqual(self.read(p), before)

    def test_version_kept_or_converted(self):
        p = self.make("a.mp3", audio())
        tag = id3.ID3()
        tag.add(id3.TPE1(encoding=3, text=["Ray", "Anita"]))
        tag.add(id3.TSOP(encoding=3, text=["Sort"]))
        tag.add(id3.TDRC(encoding=3, text=["2001-02-03"]))
        tag.save(p, v2_version=4)
        self.ok(run("write", "--v2-set", "title=New", p))
        tags = id3.ID3(p, translate=False, load_v1=False)
        self.assertEqual(tags.version, (2, 4, 0))
        self.assertEqual(tags["TPE1"].text, ["Ray", "Anita"])
        self.assertNotIn("TYER", tags)
        (artist,) = [f for f in frames_of(show_json(p)[0]) if f["id"] == "TPE1"]
        self.assertEqual(artist["values"], ["Ray", "Anita"])
        r = self.ok(run("write", "--v2-version", "2.3", "--v2-set", "title=Newer", p))
        self.assertIn("has no place for TSOP, dropped", r.stdout.decode())
        tags = id3.ID3(p, translate=False, load_v1=False)
        self.assertEqual(tags.version, (2, 3, 0))
        self.assertEqual(tags["TPE1"].text, ["Ray/Anita"])
        self.assertEqual(tags["TYER"].text, ["2001"])
        self.assertEqual(tags["TDAT"].text, ["0302"])
        self.assertNotIn("TSOP", tags)
        self.ok(run("write", "--v2-version", "2.4", "--v2-set", "title=Newest", p))
        tags = id3.ID3(p, translate=False, load_v1=False)
        self.assertEqual(tags.version, (2, 4, 0))
        self.assertEqual(str(tags["TDRC"].text[0]), "2001-02-03")

    def test_lyrics_from_a_file(self):
        p = self.make("a.mp3", audio())
        lyrics = self.make("words.txt", "Первая строка\nsecond line\n".encode("utf-16"))
        self.ok(run("write", "--lyrics", lyrics, "--language", "rus", "--description", "v1", p))
        frame = v2_of(p)["USLT:v1:rus"]
        self.assertEqual(frame.text, "Первая строка\nsecond line")
        empty = self.make("empty.txt", b"")
        self.ok(run("write", "--lyrics", empty, "--description", "v1", p))
        self.assertEqual(v2_of(p).getall("USLT"), [])

    def test_tdrc_shows_as_itself_and_no_tyer_is_invented(self):
        body = b"\x00" + b"1999-05-01"
        tag = b"ID3\x04\x00\x00" + syncsafe(10 + len(body)) + b"TDRC" + syncsafe(len(body)) + b"\0\0" + body
        p = self.make("v4.mp3", tag + audio())
        entry = show_json(p)[0]
        ids = [f["id"] for f in frames_of(entry)]
        self.assertIn("TDRC", ids)
        self.assertNotIn("TYER", ids)
        self.assertEqual(entry["id3v2"]["fields"]["year"], "1999")

    def test_binary_frames_show_their_owner_and_size_only(self):
        p = self.make("a.mp3", v23_tag([("PRIV", b"owner\0" + bytes(40))]) + audio())
        (frame,) = frames_of(show_json(p)[0])
        self.assertEqual(frame, {"id": "PRIV", "description": "owner", "size": 46})
        text = self.ok(run("show", p)).stdout.decode()
        self.assertIn('    PRIV "owner" (46 bytes)\n', text)


class Pictures(Case):
    def test_add_extract_byte_for_byte_and_remove(self):
        p = self.make("song.mp3", v23_tag([("TIT2", b"\0T")]) + audio())
        front = self.make("front.png", PNG)
        back = self.make("back.jpg", JPEG)
        self.ok(run("write", "--picture", front, p))
        self.ok(run("write", "--picture", back, "--picture-type", "4", "--description", "back", p))
        pics = {f.type: f for f in v2_of(p).getall("APIC")}
        self.assertEqual(set(pics), {3, 4})
        self.assertEqual((pics[3].mime, pics[3].data), ("image/png", PNG))
        self.assertEqual((pics[4].mime, pics[4].desc, pics[4].data), ("image/jpeg", "back", JPEG))

        shown = [f for f in frames_of(show_json(p)[0]) if f["id"] == "APIC"]
        self.assertEqual([(f["pictureType"], f["mime"], f["pictureSize"]) for f in shown],
                         [(3, "image/png", len(PNG)), (4, "image/jpeg", len(JPEG))])

        out = os.path.join(self.dir, "covers")
        os.mkdir(out)
        before = self.read(p)
        self.ok(run("write", "--extract-pictures", out, p))
        self.assertEqual(self.read(p), before)  # extracting changes nothing
        self.assertEqual(self.read(os.path.join(out, "song.1.png")), PNG)
        self.assertEqual(self.read(os.path.join(out, "song.2.jpg")), JPEG)
        # A second extraction never replaces what is there.
        r = run("write", "--extract-pictures", out, p)
        self.assertEqual(r.returncode, 1)
        self.assertIn(b"File exists", r.stderr)

        self.ok(run("write", "--remove-pictures", "--picture-type", "3", p))
        self.assertEqual([f.type for f in v2_of(p).getall("APIC")], [4])
        self.ok(run("write", "--remove-pictures", p))
        self.assertEqual(v2_of(p).getall("APIC"), [])
        self.assertEqual(v2_of(p)["TIT2"].text[0], "T")

    def test_a_file_that_is_no_picture_is_refused(self):
        p = self.make("a.mp3", audio())
        notpic = self.make("notes.png", b"just text")
        before = self.read(p)
        r = run("write", "--picture", notpic, p)
        self.assertEqual(r.returncode, 2)
        self.assertIn(b"not a JPEG, PNG, GIF, WebP or BMP picture", r.stderr)
        self.assertEqual(self.read(p), before)


class Json(Case):
    def test_every_file_is_an_object_and_bytes_names_can_be_opened(self):
        good = self.make("a.mp3", v23_tag([("TIT2", b"\0A")]) + audio() + v1_block(b"One", genre=17))
        raw = self.make(b"\xe0\xe1%.mp3", audio())  # CP1251 "аб" and a percent sign
        notes = self.make("notes.txt", b"text")
        missing = self.path("missing.mp3")
        r = run("show", "--json", good, raw, notes, missing)
        self.assertEqual(r.returncode, 1)
        doc = json.loads(r.stdout.decode("utf-8"))
        check_schema(doc)
        by_path = {f["path"]: f for f in doc["files"]}
        self.assertEqual(len(by_path), 4)
        self.assertEqual(by_path[notes]["error"], "not an MP3 or Ogg file")
        self.assertEqual(by_path[missing]["error"], "No such file or directory")
        self.assertEqual(by_path[good]["id3v1"]["genre"], "Rock")
        shown_raw = self.dir + "/аб%.mp3"
        self.assertEqual(urllib.parse.unquote_to_bytes(by_path[shown_raw]["pathBytes"]), raw)
        self.assertTrue(os.path.exists(urllib.parse.unquote_to_bytes(by_path[shown_raw]["pathBytes"])))
        self.assertNotIn("pathBytes", by_path[good])

    def test_genres(self):
        r = self.ok(run("genres", "--json"))
        table = json.loads(r.stdout)
        self.assertEqual(len(table), 192)
        self.assertEqual(table[17], {"number": 17, "name": "Rock"})
        self.assertEqual(table[148], {"number": 148, "name": "Abstract"})
        self.assertEqual(table[191], {"number": 191, "name": "Psybient"})
        self.assertIn(b"\n17\tRock\n", b"\n" + self.ok(run("genres")).stdout)


class V1Genres(Case):
    """The ID3v1 genre byte as the peers read it after a write by vorel-cli."""

    def peers(self, p):
        """The genre that mutagen, eyeD3 and ffprobe give the ID3v1 tag ("" for none)."""
        with open(p, "rb") as f:
            data = f.read()
        frames = id3.ParseID3v1(data[-128:])
        mutagen_genre = "/".join(frames["TCON"].genres) if "TCON" in frames else ""
        out = {"mutagen": mutagen_genre}
        if shutil.which("ffprobe"):
            r = subprocess.run(["ffprobe", "-v", "quiet", "-show_entries", "format_tags=genre",
                                "-of", "default=nw=1:nk=1", p], capture_output=True)
            out["ffprobe"] = r.stdout.decode("utf-8", "replace").strip()
        if shutil.which("eyeD3"):
            r = subprocess.run(["eyeD3", "-1", "--no-color", p], capture_output=True)
            m = re.search(r"genre: ([^\n]*?)(?: \(id \d+\))?\s*$", r.stdout.decode("utf-8", "replace"),
                          re.MULTILINE)
            out["eyeD3"] = m.group(1).strip() if m else ""
        return out

    def test_round_trip(self):
        # (genre byte in the file, the write, the byte after it, the name every peer shows)
        rows = [
            (255, ["--v1-set", "title=X"], 255, ""),
            (148, ["--v1-set", "title=X"], 148, "Abstract"),
            (191, ["--v1-set", "title=X"], 191, "Psybient"),
            (17, ["--v1-set", "title=X"], 17, "Rock"),
            (200, ["--v1-set", "title=X"], 200, None),  # a peer's own byte stays
            (255, ["--v1-set", "genre=Psybient"], 191, "Psybient"),
            (255, ["--v1-set", "genre=148"], 148, "Abstract"),
            (17, ["--v1-set", "genre="], 255, ""),
        ]
        for before, args, after, name in rows:
            with self.subTest(before=before, args=args):
                p = self.make("g.mp3", audio() + v1_block(b"Old", b"Band", genre=before))
                self.ok(run("write", *args, p))
                self.assertEqual(self.read(p)[-1], after)
                if name is None:
                    continue
                for peer, genre in self.peers(p).items():
                    self.assertEqual(genre, name, peer)
                self.assertEqual(show_json(p)[0]["id3v1"]["genre"], name)

    def test_new_block_has_no_genre(self):
        p = self.make("n.mp3", audio())
        self.ok(run("write", "--set", "title=X", p))
        data = self.read(p)
        self.assertEqual(data[-128:-125], b"TAG")
        self.assertEqual(data[-1], 255)
        self.assertEqual(self.peers(p)["mutagen"], "")


class FrameFieldsAndNumbering(Case):
    def test_frame_fields_read_back_by_mutagen(self):
        p = self.make("f.mp3", audio() + v1_block(b"Old"))
        self.ok(run("write", "--set", "album-artist=Кино и мы", "--set", "disc=1/2",
                    "--v2-set", "bpm=120", p))
        tag = v2_of(p)
        self.assertEqual([str(tag[k]) for k in ("TPE2", "TPOS", "TBPM")], ["Кино и мы", "1/2", "120"])
        fields = show_json(p)[0]["id3v2"]["fields"]
        self.assertEqual((fields["album-artist"], fields["disc"], fields["bpm"]), ("Кино и мы", "1/2", "120"))
        self.assertIn("Album artist     Кино и мы\n", self.ok(run("show", p)).stdout.decode())
        self.assertEqual(self.read(p)[-128:], v1_block(b"Old"))  # ID3v1 has no such fields
        self.ok(run("write", "--set", "bpm=", p))
        self.assertNotIn("TBPM", v2_of(p))
        r = run("write", "--v1-set", "disc=1", p)
        self.assertEqual(r.returncode, 2)
        self.assertIn(b"the ID3v1 tag has no field 'disc'", r.stderr)

    def test_number_in_the_order_given(self):
        names = ["b.mp3", "a.mp3", "notes.txt", "c.mp3"]
        paths = [self.make(n, audio() + v1_block(b"T", genre=17)) for n in names]
        for form, expected in (("N/total", ["1/3", "2/3", "3/3"]), ("N", ["1", "2", "3"])):
            with self.subTest(form=form):
                r = run("write", "--number", form, *paths)
                self.assertEqual(r.returncode, 1)  # the text file fails and takes no number
                audio_paths = [p for p in paths if p.endswith(".mp3")]
                self.assertEqual([str(v2_of(p)["TRCK"]) for p in audio_paths], expected)
                self.assertEqual([self.read(p)[-2] for p in audio_paths], [1, 2, 3])
        before = [self.read(p) for p in paths]
        r = self.ok(run("write", "--number", "N/total", "--dry-run", paths[3], paths[0]))
        self.assertEqual([self.read(p) for p in paths], before)
        self.assertIn(b"2/2", r.stdout)
        for args in (["--number", "2"], ["--number", "N", "--set", "track=4"]):
            r = run("write", *args, paths[0])
            self.assertEqual(r.returncode, 2, args)


class NotAudio(Case):
    COMMANDS = [
        ["write", "--set", "title=X"],
        ["write", "--set", "title=X", "--dry-run"],
        ["copy", "v1-to-v2"],
        ["rename", "--mask", "%1", "--apply"],
        ["tags-from-names", "--mask", "%1", "--apply"],
        ["rename-from-list", "--names", "LIST", "--apply"],
    ]

    def test_only_mp3_and_ogg_files_are_touched(self):
        for command in self.COMMANDS:
            with self.subTest(command=command):
                shutil.rmtree(self.dir)
                os.mkdir(self.dir)
                others = {n: self.make(n, b"not audio " + n.encode())
                          for n in ["notes.txt", "cover.png", "a.mp3.bak", "mp3"]}
                song = self.make("Song.MP3", v23_tag([("TIT2", b"\0T")]) + audio())
                names = self.make("names.list", b"new\nnew2\n")
                args = [names if a == "LIST" else a for a in command]
                r = run(*args, *others.values(), song)
                self.assertEqual(r.returncode, 1, r.stderr)
                for n, p in others.items():
                    self.assertIn(p.encode() + b": not an MP3 or Ogg file", r.stderr)
                    self.assertEqual(self.read(p), b"not audio " + n.encode())
                self.assertNotIn(b"Song.MP3: not an MP3", r.stderr)
                now = os.listdir(self.dir)
                for n in others:
                    self.assertIn(n, now)


class DryRun(Case):
    def test_write_and_copy_print_old_and_new_and_change_nothing(self):
        tagged = v23_tag([("TIT2", b"\0Old"), ("TPE1", b"\0Band")]) + audio() + v1_block(b"V1 title")
        rows = [
            (["write", "--set", "title=New", "--remove-frame", "TPE1"],
             ['ID3v2 TIT2: "Old" -> "New"', 'ID3v2 TPE1: "Band" -> (none)', 'ID3v1 title: "V1 title" -> "New"']),
            (["copy", "v1-to-v2"], ['ID3v2 TIT2: "Old" -> "V1 title"']),
            (["copy", "v2-to-v1"], ['ID3v1 title: "V1 title" -> "Old"', 'ID3v1 artist: "" -> "Band"']),
            (["write", "--remove-v2"], ["ID3v2 tag removed"]),
        ]
        for args, expected in rows:
            with self.subTest(args=args):
                p = self.make("a.mp3", tagged)
                st = os.stat(p)
                r = self.ok(run(*args, "-n", p))
                out = r.stdout.decode()
                for line in expected:
                    self.assertIn("  " + line + "\n", out)
                self.assertEqual(self.read(p), tagged)
                self.assertEqual(os.stat(p).st_mtime_ns, st.st_mtime_ns)

    def test_an_edit_that_changes_nothing_adds_no_tags(self):
        bare = audio()
        for args in (["--case", "lower"], ["--set", "title="], ["--translit", "ru-lat"],
                     ["--remove-frame", "TPE2"], ["--user-text", "x="]):
            with self.subTest(args=args):
                p = self.make("bare.mp3", bare)
                self.ok(run("write", *args, p))
                self.assertEqual(self.read(p), bare)


class RandomSeed(Case):
    def lines(self, r):
        return [l for l in r.stdout.decode().splitlines() if "->" in l]

    def test_the_seed_reproduces_the_order(self):
        for i in range(12):
            self.make("f%02d.mp3" % i, audio(2))
        first = self.ok(run("rename", "--mask", "%7 %6", "--random", self.dir))
        seed = re.search(rb"random order: --seed (\d+)", first.stdout).group(1).decode()
        again = self.ok(run("rename", "--mask", "%7 %6", "--random", "--seed", seed, self.dir))
        self.assertEqual(self.lines(first), self.lines(again))
        other = self.ok(run("rename", "--mask", "%7 %6", "--random", "--seed", str(int(seed) + 1), self.dir))
        self.assertNotEqual(self.lines(first), self.lines(other))
        applied = self.ok(run("rename", "--mask", "%7 %6", "--random", "--seed", seed, "--apply", self.dir))
        self.assertEqual(self.lines(applied), self.lines(first))
        expected = sorted(l.split(" -> ")[1] for l in self.lines(first))
        self.assertEqual(sorted(os.listdir(self.dir)), expected)


class PreviewMarks(Case):
    def test_exists_bytes_only_and_unchanged(self):
        self.make("a.mp3", v23_tag([("TIT2", b"\0Taken")]) + audio())
        self.make("Taken.mp3", audio())
        self.make(b"\xe0\xe1.mp3", audio())  # CP1251 name; %6 gives its UTF-8 spelling
        self.make("same.mp3", audio())
        r = self.ok(run("rename", "--mask", "%1", "--tags", "v2", self.dir))
        out = r.stdout.decode()
        self.assertIn("a.mp3 -> Taken.mp3 (exists)\n", out)
        self.assertIn("аб.mp3 -> аб.mp3 (same name, new bytes)\n", out)
        self.assertNotIn("same.mp3 ->", out)
        self.assertNotIn("Taken.mp3 ->", out)
        applied = run("rename", "--mask", "%1", "--tags", "v2", "--apply", self.dir)
        self.assertEqual(applied.returncode, 1)  # a.mp3 cannot take Taken.mp3
        self.assertIn(b"a.mp3: File exists", applied.stderr)
        self.assertEqual(sorted(os.listdir(self.dir.encode())),
                         sorted([b"a.mp3", b"Taken.mp3", "аб.mp3".encode(), b"same.mp3"]))

    def test_unreadable_tags_fail_the_rename(self):
        p = self.make("locked.mp3", v23_tag([("TIT2", b"\0Title")]) + audio())
        os.chmod(p, 0)
        for apply in ([], ["--apply"]):
            with self.subTest(apply=apply):
                r = run("rename", "--mask", "%1", *apply, p, as_nobody=True)
                self.assertEqual(r.returncode, 1, r.stdout)
                self.assertIn(b"locked.mp3: Permission denied", r.stderr)
                self.assertNotIn(b"->", r.stdout)
                self.assertTrue(os.path.exists(p))


class NamesList(Case):
    ROWS = [
        ("utf8", "Первая\nSecond\n".encode(), ["Первая.mp3", "Second.mp3"]),
        ("utf8 bom", b"\xEF\xBB\xBF" + "Первая\nSecond\n".encode(), ["Первая.mp3", "Second.mp3"]),
        ("utf16le bom", "Первая\r\nSecond\r\n".encode("utf-16"), ["Первая.mp3", "Second.mp3"]),
        ("utf16be bom", b"\xFE\xFF" + "Первая\nSecond".encode("utf-16-be"), ["Первая.mp3", "Second.mp3"]),
        ("cp1251", "Первая\nSecond\n".encode("cp1251"), ["Первая.mp3", "Second.mp3"]),
        ("stray byte", "Первая\n".encode() + b"B\xe0d\n", ["Первая.mp3", "Bаd.mp3"]),
    ]

    def test_inputs(self):
        for name, data, expected in self.ROWS:
            with self.subTest(name):
                shutil.rmtree(self.dir)
                os.mkdir(self.dir)
                self.make("1.mp3", audio(2))
                self.make("2.mp3", audio(2))
                names = self.make("names.txt", data)
                self.ok(run("rename-from-list", "--names", names, "--apply", self.path("1.mp3"), self.path("2.mp3")))
                self.assertEqual(sorted(n for n in os.listdir(self.dir) if n.endswith(".mp3")), sorted(expected))

    def test_a_nul_is_refused_with_its_line(self):
        self.make("1.mp3", audio(2))
        self.make("2.mp3", audio(2))
        names = self.make("names.txt", b"one\nab\0c\n")
        r = run("rename-from-list", "--names", names, "--apply", self.dir)
        self.assertEqual(r.returncode, 1)
        self.assertIn(b"line 2 holds a NUL byte", r.stderr)
        self.assertEqual(sorted(os.listdir(self.dir)), ["1.mp3", "2.mp3", "names.txt"])


class Habits(Case):
    def test_files_from_with_lines_and_nul(self):
        a = self.make("a.mp3", audio(2))
        b = self.make("line\nbreak.mp3", audio(2))
        for sep, extra in ((b"\n", []), (b"\0", ["-0"])):
            with self.subTest(extra=extra):
                names = [a] if not extra else [a, b]
                listing = sep.join(n.encode() for n in names) + sep
                r = run("write", "--set", "title=Listed", "--files-from", "-", *extra, stdin=listing)
                self.ok(r)
                for n in names:
                    self.assertEqual(v2_of(n)["TIT2"].text[0], "Listed")

    def test_quiet_and_verbose(self):
        p = self.make("a.mp3", v23_tag([("TIT2", b"\0T")]) + audio())
        self.assertEqual(self.ok(run("rename", "--mask", "x%1", "--apply", "-q", p)).stdout, b"")
        self.assertTrue(os.path.exists(self.path("xT.mp3")))
        n = self.make("Kino - Gruppa.mp3", audio())
        self.assertEqual(self.ok(run("tags-from-names", "--mask", "%2 - %1", "--apply", "-q", n)).stdout, b"")
        self.assertEqual(v2_of(n)["TIT2"].text[0], "Gruppa")
        out = self.ok(run("write", "--v2-set", "title=T", "-v", self.path("xT.mp3"))).stdout
        self.assertIn(b"xT.mp3: unchanged", out)
        self.assertEqual(run("show", "-q", "-v", p).returncode, 2)

    def test_arguments_that_are_not_utf8(self):
        raw = self.make(b"\xe0.mp3", audio())
        self.ok(run("show", raw))  # a path is used by its bytes
        for args in (["write", "--set", b"title=\xe0", raw], ["rename", "--mask", b"\xe0", raw],
                     ["write", "--frame", b"TPE2=\xe0", raw], ["names", "replace", b"\xe0", b"x"]):
            with self.subTest(args=args):
                r = run(*args, stdin=b"a\n")
                self.assertEqual(r.returncode, 2)
                self.assertIn(b"is not valid UTF-8", r.stderr)
        self.assertEqual(self.read(raw), audio())

    def test_genre_names(self):
        p = self.make("a.mp3", audio())
        r = run("write", "--set", "genre=Not a genre", p)
        self.assertEqual(r.returncode, 2)
        self.assertIn(b"is not an ID3v1 genre", r.stderr)
        self.assertEqual(self.read(p), audio())
        self.ok(run("write", "--set", "genre=hard rock", p))
        self.assertEqual(self.read(p)[-1], 79)
        self.ok(run("write", "--v2-set", "genre=Not a genre", p))
        self.assertEqual(v2_of(p)["TCON"].genres, ["Not a genre"])

    def test_plain_show_names_the_fields_in_full(self):
        p = self.make("a.mp3", v23_tag([("TOPE", b"\0O")]) + audio())
        out = self.ok(run("show", p)).stdout.decode()
        for label in ("Comment", "Composer", "Original artist", "Copyright", "URL", "Encoded by"):
            self.assertRegex(out, r"\n    %s +" % label)

    def test_every_help_has_an_example(self):
        for command in ("show", "copy", "write", "rename", "tags-from-names", "rename-from-list",
                        "names", "genres"):
            with self.subTest(command):
                self.assertRegex(self.ok(run(command, "--help")).stdout, rb"\nExample: .*vorel-cli ")


def help_options(command):
    out = run(command, "--help").stdout.decode()
    found = set(re.findall(r"^ +(?:-\w, )?(--[a-z0-9-]+)", out, re.M))
    found |= set(re.findall(r"\[(--[a-z0-9-]+)", out))  # "names number [--start N]"
    return found


def man_sections():
    """The options each .SS section of the man page lists in its .TP items."""
    with open(MANPAGE, encoding="utf-8") as f:
        lines = f.read().splitlines()
    sections, current, after_tp = {}, None, False
    for line in lines:
        if line.startswith(".SS ") or line.startswith(".SH "):
            current = line[4:].strip()
            sections.setdefault(current, set())
        elif line.startswith(".TP"):
            after_tp = True
            continue
        elif after_tp and current:
            sections[current] |= {o.replace("\\-", "-")
                                  for o in re.findall(r"(\\-\\-[a-z0-9\\-]+)", line)}
        after_tp = False
    return sections


class ManPage(unittest.TestCase):
    FILE_COMMANDS = ["show", "copy", "write", "rename", "tags-from-names", "rename-from-list"]
    TRANSFORMING = ["write", "rename", "tags-from-names"]

    def test_man_page_and_help_list_the_same_options(self):
        sections = man_sections()
        common = sections["OPTIONS OF EVERY COMMAND THAT TAKES FILES"]
        transform = {"--translit", "--case"}
        for command in self.FILE_COMMANDS + ["names", "genres", "undo"]:
            with self.subTest(command):
                documented = set(sections[command])
                if command in self.FILE_COMMANDS:
                    documented |= common - transform
                if command in self.TRANSFORMING:
                    documented |= transform
                documented.add("--help")
                self.assertEqual(help_options(command), documented)


class Completion(Case):
    def complete(self, *words):
        script = ('source "%s"; COMP_WORDS=(%s); COMP_CWORD=%d; _vorel_cli; printf "%%s\\n" "${COMPREPLY[@]}"'
                  % (COMPLETION, " ".join("'%s'" % w for w in (CLI,) + words), len(words)))
        return subprocess.run(["bash", "-c", script], capture_output=True, text=True).stdout.split()

    def test_bash_completes_commands_options_and_values(self):
        self.assertIn("rename-from-list", self.complete("ren"))
        self.assertEqual(self.complete("un"), ["undo"])
        self.assertEqual(self.complete("undo", "--l"), ["--list"])
        self.assertEqual(self.complete("write", "--dry"), ["--dry-run"])
        self.assertEqual(sorted(self.complete("rename", "--translit", "")), ["iso", "lat-ru", "none", "repair", "ru-lat"])
        self.assertEqual(sorted(self.complete("show", "--code-page", "")), ["1251", "1252", "auto"])
        self.assertEqual(sorted(self.complete("copy", "")), ["v1-to-v2", "v2-to-v1"])


if __name__ == "__main__":
    CLI, MANPAGE, COMPLETION = sys.argv[1:4]
    unittest.main(argv=[sys.argv[0]] + sys.argv[4:])
