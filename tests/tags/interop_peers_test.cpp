// SPDX-License-Identifier: GPL-3.0-or-later
// Real files from the other taggers on this platform (eyeD3, mid3v2 and the
// mutagen library, id3v2, kid3-cli) and real MP3 audio from ffmpeg and lame:
// the core reads what they wrote; what vorel-cli writes, copies, renames and
// fills from names reads back in mutagen with the same texts, every other
// frame still there and every audio byte unchanged. A test whose tool is not
// installed is skipped.
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <algorithm>

#include "tags/mpeg_info.h"
#include "tags/tag_v1.h"
#include "tags/tag_v2.h"
#include "text/cp1251.h"
#include "text/utf8.h"
#include "v2_test_util.h"
#include "support/outcome.h"

namespace vorel::tags {
namespace {

using testing::Put;
using testing::Slurp;
using testing::TempFolder;

// Reads a file with mutagen, strictly (no translation between versions),
// and prints one line per frame: key and value, both hex of their UTF-8,
// the texts as mutagen gives them to every program that uses it (encoding 0
// as Latin-1), several values of one frame joined by U+241F (so that a list
// and one text with "/" read apart). Chapters and tables of contents by their fields and the
// frames they hold. The ID3v1 block, whose code page the format leaves
// open, in code page 1251 when that gives Cyrillic, else in 1252.
constexpr const char* kDumpScript = R"PY(
import sys, hashlib
import mutagen.id3 as id3
from mutagen.id3 import ParseID3v1
def v1text(s):
    raw = s.encode('latin1', 'replace')
    ru = raw.decode('cp1251', 'replace')
    return ru if any('\u0400' <= c <= '\u04ff' for c in ru) else raw.decode('cp1252', 'replace')
def out(key, value):
    print(key.encode('utf-8').hex(), value.encode('utf-8').hex())
def genres(texts):
    return '/'.join(id3.TCON(encoding=3, text=texts).genres)
def frame(f, version, emit):
    fid = f.FrameID
    enc = int(getattr(f, 'encoding', 0))
    if version == 3 and enc > 1:
        emit('bad-v23-encoding:' + fid, str(enc))  # version 3 knows encodings 0 and 1
    if fid == 'APIC':
        emit('APIC:' + f.desc, '%s|%d|%s' % (f.mime, f.type, hashlib.md5(f.data).hexdigest()))
    elif fid in ('COMM', 'USLT'):
        text = f.text if isinstance(f.text, str) else '\u241f'.join(f.text)
        emit('%s:%s:%s' % (fid, f.desc, f.lang), text)
    elif fid == 'TXXX':
        emit('TXXX:' + f.desc, '\u241f'.join(f.text))
    elif fid in ('TIPL', 'TMCL', 'IPLS'):
        emit(fid, '\u241f'.join(r + '=' + n for r, n in f.people))
    elif fid == 'WXXX':
        emit('WXXX:' + f.desc, f.url)
    elif fid == 'TCON':
        emit('TCON', genres(list(f.text)))
    elif fid in ('CHAP', 'CTOC'):
        inner = []
        for g in f.sub_frames.values():
            frame(g, version, lambda k, v: inner.append(k + '=' + v))
        if fid == 'CHAP':
            head = '%d|%d|%d|%d' % (f.start_time, f.end_time, f.start_offset, f.end_offset)
        else:
            head = '%d|%s' % (int(f.flags), ','.join(f.child_element_ids))
        emit(fid + ':' + f.element_id, head + '|' + ';'.join(sorted(inner)))
    elif isinstance(f, id3.TextFrame):
        emit(fid, '\u241f'.join(str(t) for t in f.text))
    else:
        emit(fid, hashlib.md5(repr(f).encode()).hexdigest())
path = sys.argv[1]
try:
    tag = id3.ID3(path, translate=False, load_v1=False)
except id3.ID3NoHeaderError:
    tag = None
if tag is not None:
    out('version', str(tag.version[1]))
    for f in tag.values():
        frame(f, tag.version[1], out)
data = open(path, 'rb').read()
if len(data) >= 128 and data[-128:-125] == b'TAG':
    for key, f in ParseID3v1(data[-128:]).items():
        value = genres([str(t) for t in f.text]) if key == 'TCON' else v1text(str(f))
        out('v1.' + key, value)
)PY";

// What mutagen measures of the stream: bitrate, frequency, mode, length,
// bitrate mode (1 CBR, 2 VBR, 3 ABR), version and layer.
constexpr const char* kInfoScript = R"PY(
import sys, mutagen.mp3
i = mutagen.mp3.MP3(sys.argv[1]).info
print(i.bitrate, i.sample_rate, int(i.mode), '%.6f' % i.length, int(i.bitrate_mode), i.version, i.layer)
)PY";

// The mutagen library writing a version 3 tag (mid3v2 always writes version 4).
constexpr const char* kMutagenV23Script = R"PY(
import sys
import mutagen.id3 as id3
tag = id3.ID3()
tag.add(id3.TIT2(encoding=1, text='Café Noël'))
tag.add(id3.TPE1(encoding=1, text='Ёж и ёлка'))
tag.add(id3.TALB(encoding=1, text='Åsa'))
tag.add(id3.TRCK(encoding=1, text='3/12'))
tag.add(id3.TDRC(encoding=1, text='1975'))
tag.add(id3.TCON(encoding=1, text='(8)'))
tag.add(id3.COMM(encoding=1, lang='eng', desc='', text='Ça va'))
tag.add(id3.COMM(encoding=1, lang='eng', desc='iTunNORM', text=' 0000 0001'))
tag.add(id3.APIC(encoding=1, mime='image/png', type=3, desc='Обложка', data=open(sys.argv[2], 'rb').read()))
tag.save(sys.argv[1], v2_version=3)
)PY";

std::string Quote(std::string_view s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out.push_back(c);
    }
  }
  return out + "'";
}

struct RunResult {
  int status = -1;
  std::string out;
};

RunResult RunCommand(const std::string& command) {
  RunResult r;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return r;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
  const int status = ::pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

bool Have(const std::string& tool) {
  return RunCommand("command -v " + Quote(tool) + " >/dev/null 2>&1").status == 0;
}

bool HaveMutagen() { return RunCommand("/usr/bin/python3 -c 'import mutagen' 2>/dev/null").status == 0; }

std::string CliPath() {
  char self[PATH_MAX] = {};
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  std::string dir = n > 0 ? std::string(self, static_cast<std::size_t>(n)) : std::string();
  dir = dir.substr(0, dir.rfind('/') + 1);
  return dir + "vorel-cli";
}

std::string Unhex(std::string_view hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

// The audio of an MP3 file: what follows its ID3v2 tag (by its own header)
// up to an ID3v1 block.
std::string AudioPart(const std::string& bytes) {
  std::size_t start = 0;
  if (bytes.size() >= 10 && bytes.compare(0, 3, "ID3") == 0) {
    const auto b = [&](std::size_t i) { return static_cast<std::size_t>(static_cast<unsigned char>(bytes[i]) & 0x7F); };
    start = (b(6) << 21) + (b(7) << 14) + (b(8) << 7) + b(9) + 10;
    if (static_cast<unsigned char>(bytes[5]) & 0x10) start += 10;
  }
  std::size_t end = bytes.size();
  if (end >= start + 128 && bytes.compare(end - 128, 3, "TAG") == 0) end -= 128;
  return start <= end ? bytes.substr(start, end - start) : std::string();
}

using Frames = std::map<std::string, std::string>;

// How one peer tool writes a file, and what the core must read from it.
struct Recipe {
  const char* name;
  const char* tool;     // the program the recipe needs
  const char* command;  // run in the file's folder: {f} the file, {pic} a PNG, {lyr} a lyrics file
  int version;          // the major version the tool wrote
  std::map<std::size_t, std::string> v2;  // slot -> text as the core must read it
  bool picture;
  bool lyrics;
  std::map<std::string, std::string> v1;  // title, track, genre... when the tool wrote ID3v1
};

const Recipe kRecipes[] = {
    {"eyed3_v23_utf16", "eyeD3",
     "eyeD3 -Q --to-v2.3 --encoding utf16 -t 'Группа крови' -a 'Björk и Кино' -A 'Niño Ёлка' "
     "-n 3 -N 12 -G Rock --recording-date 1988 -c 'Комментарий' --add-comment 'Described:Desc:eng' "
     "--add-image {pic}:FRONT_COVER:cover --add-lyrics {lyr}:words:eng {f}",
     3,
     {{SlotTitle, "Группа крови"}, {SlotArtist, "Björk и Кино"}, {SlotAlbum, "Niño Ёлка"},
      {SlotTrack, "03/12"}, {SlotYear, "1988"}, {SlotGenre, "Rock"}, {SlotComment, "Комментарий"}},
     true, true, {}},
    {"eyed3_v24_utf8", "eyeD3",
     "eyeD3 -Q --to-v2.4 --encoding utf8 -t 'Группа крови' -a 'Björk и Кино' -A 'Niño Ёлка' "
     "-n 3 -N 12 -G Rock --recording-date 1988 -c 'Комментарий' --add-comment 'Описание:Desc:eng' "
     "--add-image {pic}:FRONT_COVER:Обложка --add-lyrics {lyr}:слова:eng "
     "--user-text-frame 'настроение:спокойно' {f}",
     4,
     {{SlotTitle, "Группа крови"}, {SlotArtist, "Björk и Кино"}, {SlotAlbum, "Niño Ёлка"},
      {SlotTrack, "03/12"}, {SlotYear, "1988"}, {SlotRecordingTime, "1988"}, {SlotGenre, "Rock"},
      {SlotComment, "Комментарий"}},
     true, true, {}},
    {"eyed3_v24_utf16", "eyeD3",
     "eyeD3 -Q --to-v2.4 --encoding utf16 -t 'Café del Mar' -a 'Ёлка' -A 'Åsa' -n 1 -G 'Trip-Hop' "
     "--recording-date 2003-05-01 -c 'Ça va' --add-image {pic}:FRONT_COVER:cover {f}",
     4,
     {{SlotTitle, "Café del Mar"}, {SlotArtist, "Ёлка"}, {SlotAlbum, "Åsa"}, {SlotTrack, "01"},
      {SlotYear, "2003"}, {SlotRecordingTime, "2003-05-01"}, {SlotGenre, "Trip-Hop"},
      {SlotComment, "Ça va"}},
     true, false, {}},
    {"eyed3_v24_utf16be_and_v11", "eyeD3",
     "eyeD3 -Q --to-v2.4 --encoding utf16-be -t 'Café del Mar' -a 'Ёлка' -n 2 -N 9 -G Synthpop "
     "--recording-date 2010 -c 'Ça va' --add-image {pic}:FRONT_COVER:Обложка "
     "--add-lyrics {lyr}:слова:rus --user-text-frame 'настроение:спокойно' {f} && "
     "eyeD3 -Q -1 -t 'Ascii title' -a Band -n 3 -G Rock -Y 1999 -c 'v1 comment' {f}",
     4,
     {{SlotTitle, "Café del Mar"}, {SlotArtist, "Ёлка"}, {SlotTrack, "02/09"}, {SlotYear, "2010"},
      {SlotRecordingTime, "2010"}, {SlotGenre, "Synthpop"}, {SlotComment, "Ça va"}},
     true, true,
     {{"title", "Ascii title"}, {"artist", "Band"}, {"year", "1999"}, {"track", "3"},
      {"genre", "17"}, {"comment", "v1 comment"}}},
    {"eyed3_v23_latin1", "eyeD3",
     "eyeD3 -Q --to-v2.3 --encoding latin1 -t 'Song Title' -a 'The Band' -A 'Greatest' -n 7 -N 10 "
     "-G 9 --recording-date 2001 -c 'plain comment' --add-image {pic}:FRONT_COVER:cover {f}",
     3,
     {{SlotTitle, "Song Title"}, {SlotArtist, "The Band"}, {SlotAlbum, "Greatest"},
      {SlotTrack, "07/10"}, {SlotYear, "2001"}, {SlotGenre, "Metal"}, {SlotComment, "plain comment"}},
     true, false, {}},
    {"mid3v2_v24", "mid3v2",
     "mid3v2 -t 'Группа крови' -a 'Björk и Кино' -A 'Niño Ёлка' -T 3/12 -g 17 -y 1988 "
     "-c 'Комментарий' -c 'Desc:Described:eng' -p {pic}:cover:3:image/png "
     "--USLT 'words:Первая строка:eng' --TXXX 'mood:calm' {f}",
     4,
     {{SlotTitle, "Группа крови"}, {SlotArtist, "Björk и Кино"}, {SlotAlbum, "Niño Ёлка"},
      {SlotTrack, "3/12"}, {SlotYear, "1988"}, {SlotRecordingTime, "1988"}, {SlotGenre, "Rock"},
      {SlotComment, "Комментарий"}},
     true, true, {}},
    {"mid3v2_v24_genre_name", "mid3v2", "mid3v2 -t 'Ёж' -g 'Gothic Rock' -T 5 {f}", 4,
     {{SlotTitle, "Ёж"}, {SlotGenre, "Gothic Rock"}, {SlotTrack, "5"}}, false, false, {}},
    // Frames of every size class of the syncsafe numbers: a cover of about
    // 200 KB (noise compresses badly), lyrics of 6 KB.
    {"mid3v2_v24_big_frames", "mid3v2",
     "ffmpeg -nostdin -v error -y -f lavfi -i 'nullsrc=s=640x480,geq=random(1)*255:128:128' "
     "-frames:v 1 -q:v 1 big.jpg && "
     "mid3v2 -t 'Большие кадры' -T 1/2 -g Rock -p big.jpg:cover:3:image/jpeg "
     "--USLT \"words:$(for i in $(seq 400); do printf 'строка '; done):rus\" {f}",
     4, {{SlotTitle, "Большие кадры"}, {SlotTrack, "1/2"}, {SlotGenre, "Rock"}}, true, true, {}},
    {"mutagen_v23", "mid3v2", "/usr/bin/python3 mutagen_v23.py {f} {pic}", 3,
     {{SlotTitle, "Café Noël"}, {SlotArtist, "Ёж и ёлка"}, {SlotAlbum, "Åsa"}, {SlotTrack, "3/12"},
      {SlotYear, "1975"}, {SlotGenre, "Jazz"}, {SlotComment, "Ça va"}},
     true, false, {}},
    {"id3v2_v23_v1", "id3v2",
     "id3v2 -t 'Song Title' -a 'The Band' -A 'Greatest' -T 3/12 -g 17 -y 1999 -c 'plain comment' {f}",
     3,
     {{SlotTitle, "Song Title"}, {SlotArtist, "The Band"}, {SlotAlbum, "Greatest"},
      {SlotTrack, "3/12"}, {SlotYear, "1999"}, {SlotGenre, "Rock"}, {SlotComment, "plain comment"}},
     false, false,
     {{"title", "Song Title"}, {"artist", "The Band"}, {"year", "1999"}, {"track", "3"},
      {"genre", "17"}, {"comment", "plain comment"}}},
    {"kid3_v23_utf16", "kid3-cli",
     "kid3-cli -c 'config Tag.id3v2Version 0' -c 'config Tag.textEncoding TE_UTF16' -c 'select {f}' "
     "-c 'tag 2' -c \"set title 'Группа крови'\" -c \"set artist 'Björk и Кино'\" "
     "-c \"set album 'Niño Ёлка'\" -c 'set track 3/12' -c 'set genre Rock' -c 'set date 1988' "
     "-c \"set comment 'Комментарий'\" -c save",
     3,
     {{SlotTitle, "Группа крови"}, {SlotArtist, "Björk и Кино"}, {SlotAlbum, "Niño Ёлка"},
      {SlotTrack, "3/12"}, {SlotYear, "1988"}, {SlotGenre, "Rock"}, {SlotComment, "Комментарий"}},
     false, false, {}},
    {"kid3_v24_utf8_v1", "kid3-cli",
     "kid3-cli -c 'config Tag.id3v2Version 1' -c 'config Tag.textEncoding TE_UTF8' -c 'select {f}' "
     "-c 'tag 2' -c \"set title 'Группа крови'\" -c \"set artist 'Björk и Кино'\" "
     "-c 'set track 3/12' -c 'set genre Rock' -c 'set date 1988' -c save "
     "-c 'tag 1' -c \"set title 'Ascii title'\" -c 'set track 3' -c 'set genre Rock' "
     "-c 'set date 1988' -c save",
     4,
     {{SlotTitle, "Группа крови"}, {SlotArtist, "Björk и Кино"}, {SlotTrack, "3/12"},
      {SlotYear, "1988"}, {SlotRecordingTime, "1988"}, {SlotGenre, "Rock"}},
     false, false, {{"title", "Ascii title"}, {"track", "3"}, {"genre", "17"}, {"year", "1988"}}},
};

// A folder with real audio, a picture, a lyrics file and a HOME of its own
// for the tools' settings. The audio and the picture are made once and
// copied into each test's folder.
template <typename Param>
class PeerFixture : public ::testing::TestWithParam<Param> {
 protected:
  void SetUp() override {
    for (const char* tool : {"ffmpeg", "/usr/bin/python3"}) {
      if (!Have(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    if (!HaveMutagen()) GTEST_SKIP() << "python3-mutagen is not installed";
    if (!Have(this->GetParam().tool)) GTEST_SKIP() << this->GetParam().tool << " is not installed";
    if (::access(CliPath().c_str(), X_OK) != 0) GTEST_SKIP() << CliPath() << " is not built";
    ASSERT_FALSE(folder_.path().empty());
    ASSERT_EQ(::mkdir((folder_ / "home").c_str(), 0700), 0);
    Put(folder_ / "dump.py", kDumpScript);
    Put(folder_ / "mutagen_v23.py", kMutagenV23Script);
    Put(folder_ / "lyrics.txt", "Первая строка\nSecond line élan\n");
    MadeOnce("pic.png", "ffmpeg -nostdin -v error -y -f lavfi -i color=c=red:s=8x8 -frames:v 1 pic.png");
    MadeOnce("a.mp3", "ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:duration=4 -ac 2 "
                      "-c:a libmp3lame -b:a 128k -id3v2_version 0 a.mp3");
  }

  // The file the command makes in the folder, made by the first test only.
  void MadeOnce(const std::string& name, const std::string& command) {
    static std::map<std::string, std::string> made;
    if (!made.count(name)) {
      const RunResult r = Shell(command);
      ASSERT_EQ(r.status, 0) << command << "\n" << r.out;
      made[name] = Slurp(Path(name));
      ASSERT_FALSE(made[name].empty()) << name;
    }
    Put(Path(name), made[name]);
  }

  // Runs a command in the folder with the folder's HOME.
  RunResult Shell(const std::string& command) const {
    const std::string home = folder_ / "home";
    return RunCommand("cd " + Quote(folder_.path()) + " && HOME=" + Quote(home) +
               " XDG_CONFIG_HOME=" + Quote(home + "/.config") + " LC_ALL=C.UTF-8 " + command +
               " 2>&1");
  }

  RunResult Cli(const std::string& arguments) const {
    return Shell(Quote(CliPath()) + " " + arguments);
  }

  void MakePeerFile() {
    std::string command = this->GetParam().command;
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"{f}", "a.mp3"},
                                   {"{pic}", "pic.png"}, {"{lyr}", "lyrics.txt"}}) {
      for (std::size_t at = command.find(from); at != std::string::npos; at = command.find(from)) {
        command.replace(at, from.size(), to);
      }
    }
    const RunResult r = Shell(command);
    ASSERT_EQ(r.status, 0) << command << "\n" << r.out;
  }

  Frames Dump(const std::string& name = "a.mp3") const {
    const RunResult r = Shell("/usr/bin/python3 dump.py " + Quote(name));
    EXPECT_EQ(r.status, 0) << r.out;
    Frames frames;
    std::istringstream lines(r.out);
    std::string key, value;
    while (lines >> key >> value) frames[Unhex(key)] = Unhex(value);
    return frames;
  }

  // The file still decodes from its first frame to its last.
  void ExpectDecodes(const std::string& name = "a.mp3") const {
    const RunResult r = Shell("ffmpeg -nostdin -v error -i " + Quote(name) + " -map 0:a -f null -");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "") << "ffmpeg reports errors decoding " << name;
  }

  std::string Path(const std::string& name = "a.mp3") const { return folder_ / name; }

  TempFolder folder_;
};

using PeerTest = PeerFixture<Recipe>;

std::string Text(const TagV2& tag, std::size_t slot) {
  return tag.text[slot] ? *tag.text[slot] : std::string("<absent>");
}

bool Carries(const TagV2& tag, std::string_view id) {
  for (const RawFrame& f : tag.extraFrames) {
    if (f.id == id) return true;
  }
  return false;
}

TEST_P(PeerTest, CoreReadsWhatThePeerWrote) {
  const Recipe& recipe = GetParam();
  MakePeerFile();
  TagV2 tag;
  Error why;
  ASSERT_TRUE(testsupport::Done(ReadTagV2(tag, Path(), {}), &why)) << why;
  EXPECT_TRUE(tag.present);
  EXPECT_EQ(tag.version, recipe.version);
  EXPECT_GT(tag.tagSize, 10u);
  for (const auto& [slot, text] : recipe.v2) {
    EXPECT_EQ(Text(tag, slot), text) << FrameIds[slot];
  }
  EXPECT_EQ(Carries(tag, "APIC"), recipe.picture);
  EXPECT_EQ(Carries(tag, "USLT"), recipe.lyrics);

  TagV1 v1;
  EXPECT_EQ(ReadTagV1(v1, Path(), {}).ok(), !recipe.v1.empty());
  for (const auto& [field, text] : recipe.v1) {
    const std::string got = field == "title"    ? v1.title
                            : field == "artist"  ? v1.artist
                            : field == "year"    ? v1.year
                            : field == "comment" ? v1.comment
                            : field == "track"   ? std::to_string(v1.track)
                                                 : std::to_string(v1.genre);
    EXPECT_EQ(got, text) << "ID3v1 " << field;
  }

  // The stream is found behind the tag, and show --json is JSON that a
  // strict parser reads with the same title.
  MpegInfo info;
  ASSERT_TRUE(testsupport::Done(ReadMpegInfo(info, Path()), &why)) << why;
  EXPECT_EQ(SampleRateHz(info), 44100);
  EXPECT_EQ(BitrateKbps(info), 128);
  const RunResult json = Cli("show --json a.mp3 | /usr/bin/python3 -c 'import json,sys; "
                             "f=json.load(sys.stdin)[\"files\"][0][\"id3v2\"][\"frames\"]; "
                             "print([x[\"text\"] for x in f if x[\"id\"]==\"TIT2\"][0].encode().hex())'");
  ASSERT_EQ(json.status, 0) << json.out;
  EXPECT_EQ(Unhex(json.out.substr(0, json.out.find('\n'))), recipe.v2.at(SlotTitle));
}

// Frames that a write of title, comment and genre replaces or adds.
bool ChangedByWrite(const std::string& key) {
  return key == "TIT2" || key == "TCON" || key == "TYER" || key == "version" ||
         key.rfind("COMM::", 0) == 0 || key.rfind("v1.", 0) == 0;
}

TEST_P(PeerTest, CliWriteReadsBackInMutagenWithEverythingElseKept) {
  MakePeerFile();
  const Frames before = Dump();
  const std::string audio = AudioPart(Slurp(Path()));
  ASSERT_GT(audio.size(), 10000u);

  const RunResult r = Cli("write --set 'title=Новая песня' --set 'comment=Ёлка, élan' "
                          "--set genre=Jazz a.mp3");
  ASSERT_EQ(r.status, 0) << r.out;

  // The tag keeps its version.
  const Frames after = Dump();
  EXPECT_EQ(after.count("version") ? after.at("version") : "", std::to_string(GetParam().version));
  EXPECT_EQ(after.count("TIT2") ? after.at("TIT2") : "", "Новая песня");
  EXPECT_EQ(after.count("TCON") ? after.at("TCON") : "", "Jazz");
  int comments = 0;
  for (const auto& [key, value] : after) {
    if (key.rfind("COMM::", 0) == 0) {
      ++comments;
      EXPECT_EQ(value, "Ёлка, élan");
    }
  }
  EXPECT_EQ(comments, 1) << "one comment without a description";
  for (const auto& [key, value] : after) {
    EXPECT_NE(key.rfind("bad-v23-encoding:", 0), 0u) << key << " has encoding " << value;
  }
  // Every other frame the peer wrote is still there with its value: the
  // picture (by its checksum), lyrics, described comments, user texts.
  for (const auto& [key, value] : before) {
    if (ChangedByWrite(key)) continue;
    ASSERT_TRUE(after.count(key)) << "lost frame " << key;
    EXPECT_EQ(after.at(key), value) << key;
  }
  // The ID3v1 tag got the same texts (where code page 1251 holds them).
  EXPECT_EQ(after.count("v1.TIT2") ? after.at("v1.TIT2") : "", "Новая песня");
  EXPECT_EQ(after.count("v1.TCON") ? after.at("v1.TCON") : "", "Jazz");

  EXPECT_EQ(AudioPart(Slurp(Path())), audio) << "audio bytes changed";
  ExpectDecodes();
  if (Have("eyeD3")) {
    const RunResult e = Shell("eyeD3 --no-color a.mp3");
    EXPECT_EQ(e.status, 0) << e.out;
    EXPECT_EQ(e.out.find("WARNING"), std::string::npos) << e.out;
    EXPECT_EQ(e.out.find("rror"), std::string::npos) << e.out;
  }

  // The core reads its own file the same way.
  TagV2 tag;
  ASSERT_TRUE(ReadTagV2(tag, Path(), {}));
  EXPECT_EQ(Text(tag, SlotTitle), "Новая песня");
  EXPECT_EQ(Text(tag, SlotArtist), GetParam().v2.count(SlotArtist) ? GetParam().v2.at(SlotArtist)
                                                                   : "<absent>");
}

// The text of a slot cut to an ID3v1 field.
std::string V1Cut(const Recipe& recipe, std::size_t slot, std::size_t width) {
  if (!recipe.v2.count(slot)) return "";
  return std::string(text::Utf8Prefix(recipe.v2.at(slot), width));
}

TEST_P(PeerTest, CopyToV1ReadsBackInMutagen) {
  const Recipe& recipe = GetParam();
  MakePeerFile();
  const std::string original = Slurp(Path());
  const RunResult r = Cli("copy v2-to-v1 a.mp3");
  ASSERT_EQ(r.status, 0) << r.out;
  const Frames after = Dump();
  const auto v1 = [&](const char* key) { return after.count(key) ? after.at(key) : "<absent>"; };
  // Characters outside code page 1251 become '?' in ID3v1.
  const auto v1Text = [&](std::size_t slot, std::size_t width) {
    std::string s = V1Cut(recipe, slot, width);
    std::string out;
    for (std::size_t pos = 0; pos < s.size();) {
      const std::size_t start = pos;
      text::DecodeUtf8(s, pos);
      const std::string one = s.substr(start, pos - start);
      out += text::FitsCp1251(one) ? one : "?";
    }
    return out;
  };
  if (!v1Text(SlotTitle, 30).empty()) {
    EXPECT_EQ(v1("v1.TIT2"), v1Text(SlotTitle, 30));
  }
  if (!v1Text(SlotArtist, 30).empty()) {
    EXPECT_EQ(v1("v1.TPE1"), v1Text(SlotArtist, 30));
  }
  if (!v1Text(SlotYear, 4).empty()) {
    EXPECT_EQ(v1("v1.TDRC"), v1Text(SlotYear, 4));
  }
  // "03/12" and "3/12" are track 3 of 12.
  if (recipe.v2.count(SlotTrack)) {
    EXPECT_EQ(v1("v1.TRCK"), std::to_string(std::stoi(recipe.v2.at(SlotTrack))));
  }
  EXPECT_EQ(v1("v1.TCON"), recipe.v2.at(SlotGenre));
  // The ID3v2 tag and the audio are as they were.
  const std::string now = Slurp(Path());
  const std::size_t tagEnd = original.size() - AudioPart(original).size();
  EXPECT_EQ(now.substr(0, tagEnd), original.substr(0, tagEnd));
  EXPECT_EQ(AudioPart(now), AudioPart(original));
  ExpectDecodes();
}

TEST_P(PeerTest, TagsFromNamesAndRenameKeepPictureAndAudio) {
  const Recipe& recipe = GetParam();
  MakePeerFile();
  const Frames before = Dump();
  const std::string audio = AudioPart(Slurp(Path()));
  ASSERT_EQ(std::rename(Path().c_str(), Path("07. Кино - Звезда по имени Солнце.mp3").c_str()), 0);

  RunResult r = Cli("tags-from-names --mask '%0. %2 - %1' --method prefer-name --tags v2 --apply "
                    "'07. Кино - Звезда по имени Солнце.mp3'");
  ASSERT_EQ(r.status, 0) << r.out;
  Frames after = Dump("07. Кино - Звезда по имени Солнце.mp3");
  EXPECT_EQ(after["TIT2"], "Звезда по имени Солнце");
  EXPECT_EQ(after["TPE1"], "Кино");
  EXPECT_EQ(after["TRCK"], "07");
  for (const char* kept : {"TALB", "TCON"}) {
    if (before.count(kept)) {
      EXPECT_EQ(after[kept], before.at(kept)) << kept;
    }
  }
  for (const auto& [key, value] : before) {
    if (key.rfind("APIC", 0) == 0 || key.rfind("USLT", 0) == 0 || key.rfind("TXXX", 0) == 0) {
      EXPECT_EQ(after[key], value) << key;
    }
  }

  // Renamed by the tags the peer wrote and we changed: bytes untouched.
  const std::string content = Slurp(Path("07. Кино - Звезда по имени Солнце.mp3"));
  r = Cli("rename --mask '%2 - %1 (%4)' --tags v2 --apply '07. Кино - Звезда по имени Солнце.mp3'");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string year = recipe.v2.count(SlotYear) ? recipe.v2.at(SlotYear) : "%4";
  const std::string renamed = "Кино - Звезда по имени Солнце (" + year + ").mp3";
  EXPECT_EQ(Slurp(Path(renamed)), content) << r.out;
  EXPECT_FALSE(testing::Exists(Path("07. Кино - Звезда по имени Солнце.mp3")));
  EXPECT_EQ(AudioPart(content), audio);
  ExpectDecodes(renamed);
}

TEST_P(PeerTest, CopyToV2AndRemoveReadBackInMutagen) {
  const Recipe& recipe = GetParam();
  MakePeerFile();
  const Frames before = Dump();
  const std::string audio = AudioPart(Slurp(Path()));
  RunResult r = Cli("copy v1-to-v2 a.mp3");
  if (recipe.v1.empty()) {
    EXPECT_EQ(r.status, 1) << "a file without ID3v1 is reported: " << r.out;
    EXPECT_EQ(Dump(), before);
  } else {
    ASSERT_EQ(r.status, 0) << r.out;
    const Frames after = Dump();
    EXPECT_EQ(after.at("TIT2"), recipe.v1.at("title"));
    EXPECT_EQ(after.at("TRCK"), recipe.v1.at("track"));
    EXPECT_EQ(after.at("TCON"), "Rock");
    for (const auto& [key, value] : before) {
      if (key.rfind("APIC", 0) == 0 || key.rfind("USLT", 0) == 0 || key.rfind("TXXX", 0) == 0 ||
          key.rfind("v1.", 0) == 0) {
        EXPECT_EQ(after.at(key), value) << key;
      }
    }
  }
  EXPECT_EQ(AudioPart(Slurp(Path())), audio);

  // Both tags off: mutagen finds no tag at all, the audio is the same.
  r = Cli("write --remove-v1 --remove-v2 a.mp3");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(Dump(), Frames());
  EXPECT_EQ(Slurp(Path()), audio);
  ExpectDecodes();
}

// "03/12" and "3/12" are track 3 of 12: "%0" gives the 03 or the 3.
TEST_P(PeerTest, RenameByTrackAndTitle) {
  const Recipe& recipe = GetParam();
  MakePeerFile();
  const std::string content = Slurp(Path());
  const RunResult r = Cli("rename --mask '%0. %1' --tags v2 --apply a.mp3");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string track = recipe.v2.at(SlotTrack).substr(0, recipe.v2.at(SlotTrack).find('/'));
  const std::string renamed = track + ". " + recipe.v2.at(SlotTitle) + ".mp3";
  EXPECT_EQ(Slurp(Path(renamed)), content) << r.out;
  EXPECT_FALSE(testing::Exists(Path()));
}

INSTANTIATE_TEST_SUITE_P(Tools, PeerTest, ::testing::ValuesIn(kRecipes),
                         [](const ::testing::TestParamInfo<Recipe>& info) { return info.param.name; });

// ---- One field written into files the peers wrote ---------------------------

// mutagen writing chapters and a table of contents (v2.4, UTF-8 frames in
// the chapters, one embedded frame past 127 bytes), a noise cover of more
// than 64 KiB, and the artist and a comment behind it; with "itunes" as
// second argument every frame size of the tag becomes a plain 32-bit
// number, as iTunes wrote them.
constexpr const char* kMutagenChaptersScript = R"PY(
import sys, struct
import mutagen.id3 as id3
path, form, picture = sys.argv[1], sys.argv[2], open(sys.argv[3], 'rb').read()
tag = id3.ID3()
tag.add(id3.TIT2(encoding=3, text='Don’t Stop – Live…'))
tag.add(id3.APIC(encoding=3, mime='image/png', type=3, desc='Обложка', data=picture))
tag.add(id3.TPE1(encoding=3, text='Кино'))
tag.add(id3.COMM(encoding=3, lang='rus', desc='', text='Комментарий «в кавычках»'))
tag.add(id3.TPE2(encoding=1, text=['Björk', 'Sigur Rós']))
tag.add(id3.CTOC(element_id='toc', flags=id3.CTOCFlags.TOP_LEVEL | id3.CTOCFlags.ORDERED,
                 child_element_ids=['ch0', 'ch1'],
                 sub_frames=[id3.TIT2(encoding=3, text='Содержание')]))
tag.add(id3.CHAP(element_id='ch0', start_time=0, end_time=2000,
                 sub_frames=[id3.TIT2(encoding=3, text='Глава первая'),
                             id3.TIT3(encoding=3, text='Подзаголовок ' * 20)]))
tag.add(id3.CHAP(element_id='ch1', start_time=2000, end_time=4000,
                 sub_frames=[id3.TIT2(encoding=1, text='Chapter “two”')]))
tag.save(path, v2_version=4, padding=lambda info: 512)
if form == 'itunes':
    data = bytearray(open(path, 'rb').read())
    def syncsafe(b):
        return (b[0] << 21) | (b[1] << 14) | (b[2] << 7) | b[3]
    end = 10 + syncsafe(data[6:10])
    pos = 10
    while pos + 10 <= end and data[pos] != 0:
        size = syncsafe(data[pos + 4:pos + 8])
        data[pos + 4:pos + 8] = struct.pack('>I', size)
        pos += 10 + size
    open(path, 'wb').write(bytes(data))
)PY";

// mutagen (the library of Picard, beets, Quod Libet) writing what those
// programs write: lists of values, MusicBrainz IDs, people, described
// comments, a picture; version 2.3 or 2.4 (argv[2]).
constexpr const char* kMutagenListsScript = R"PY(
import sys
import mutagen.id3 as id3
path, version = sys.argv[1], int(sys.argv[2])
e = 3 if version == 4 else 1
tag = id3.ID3()
tag.add(id3.TIT2(encoding=e, text='Ёлка'))
tag.add(id3.TPE1(encoding=e, text=['Ray', 'Anita', 'AC/DC']))
tag.add(id3.TPE2(encoding=e, text=['Various Artists']))
tag.add(id3.TXXX(encoding=e, desc='MusicBrainz Artist Id', text=['id-1', 'id-2']))
tag.add(id3.TXXX(encoding=e, desc='Artists', text=['Ray', 'Anita']))
tag.add(id3.COMM(encoding=e, lang='eng', desc='iTunNORM', text=' 0000 0001'))
tag.add(id3.COMM(encoding=e, lang='deu', desc='ID3v1 Comment', text='Grüße'))
tag.add(id3.COMM(encoding=e, lang='rus', desc='', text='Комментарий'))
tag.add(id3.TCON(encoding=e, text=['Rock', 'Pop']))
if version == 4:
    tag.add(id3.TDRC(encoding=e, text=['2001-02-03']))
    tag.add(id3.TIPL(encoding=e, people=[['producer', 'P'], ['mix', 'M']]))
    tag.add(id3.TMCL(encoding=e, people=[['guitar', 'G']]))
    tag.add(id3.TSOP(encoding=e, text=['Ray and Anita']))
else:
    tag.add(id3.TYER(encoding=e, text=['2001']))
    tag.add(id3.TDAT(encoding=e, text=['0302']))
    tag.add(id3.IPLS(encoding=e, people=[['producer', 'P']]))
tag.add(id3.APIC(encoding=e, mime='image/png', type=3, desc='Обложка', data=b'\x89PNG\r\n\x1a\n' + bytes(300)))
tag.save(path, v2_version=version)
)PY";

// What ffprobe (the reader of ffmpeg and the players built on it) shows:
// the tags of the file and of each chapter, and the chapters' times.
constexpr const char* kFfprobeCommand =
    "ffprobe -v error -show_entries format_tags:chapter=start_time,end_time:chapter_tags "
    "-of compact ";

struct OneField {
  const char* name;
  const char* tool;
  const char* command;  // makes {f} (a.mp3 holds the audio)
  const char* field;    // the field vorel-cli writes ("title", "track"...)
  const char* value;
  const char* frame;    // the frame that field is (its mutagen key)
};

// Every encoding and version the peers write: UTF-8 and UTF-16BE in v2.4,
// UTF-16 and Latin-1 in v2.3; Cyrillic, typographic punctuation, Western
// accents; chapters; plain frame sizes.
const OneField kOneField[] = {
    {"mid3v2_v24_utf8_cyrillic_typography", "mid3v2",
     "mid3v2 -a 'Кино' -A 'Группа крови' -t 'Don’t Stop – Live…' --TPE2 'Виктор Цой' "
     "-c 'Комментарий' -c 'iTunNORM: 0000 0001' -g 'Пост-панк' --TIT3 '«Ёлка» — 1988' {f}",
     "track", "3", "TRCK"},
    {"eyed3_v24_utf16be_accents", "eyeD3",
     "eyeD3 -Q --to-v2.4 --encoding utf16-be -a 'Björk' -A 'Homogénic' -t '«Jóga» – Live…' "
     "-c 'Ça va, Grüße' --user-text-frame 'настроение:спокойно' "
     "--add-image {pic}:FRONT_COVER:Обложка {f}",
     "track", "2", "TRCK"},
    {"eyed3_v23_utf16_cyrillic", "eyeD3",
     "eyeD3 -Q --to-v2.3 --encoding utf16 -a 'Кино' -A 'Группа крови' -t 'Don’t Stop – Live…' "
     "-c 'Комментарий' --add-lyrics {lyr}:слова:rus {f}",
     "title", "Звезда", "TIT2"},
    {"eyed3_v23_latin1_accents", "eyeD3",
     "eyeD3 -Q --to-v2.3 --encoding latin1 -a 'Björk Guðmundsdóttir' -A 'Café Grüße' "
     "-t 'Señor Niño' -c 'Ça va' {f}",
     "track", "4", "TRCK"},
    {"kid3_v24_utf16", "kid3-cli",
     "kid3-cli -c 'config Tag.id3v2Version 1' -c 'config Tag.textEncoding TE_UTF16' "
     "-c 'select {f}' -c 'tag 2' -c \"set title 'Don’t Stop – Live…'\" -c \"set artist 'Кино'\" "
     "-c \"set album 'Café'\" -c 'set date 1988' -c save",
     "track", "5", "TRCK"},
    {"mutagen_v24_chapters", "mid3v2", "/usr/bin/python3 chapters.py {f} syncsafe cover.png", "track", "1",
     "TRCK"},
    {"mutagen_v24_itunes_sizes", "mid3v2", "/usr/bin/python3 chapters.py {f} itunes cover.png", "track", "1",
     "TRCK"},
    {"ffmpeg_v24_chapters", "ffprobe",
     "ffmpeg -nostdin -v error -y -i a.mp3 -i meta.txt -map 0 -map_metadata 1 -map_chapters 1 "
     "-c copy -id3v2_version 4 b.mp3 && mv b.mp3 {f}",
     "track", "7", "TRCK"},
    {"mutagen_v24_lists", "mid3v2", "/usr/bin/python3 lists.py {f} 4", "title", "Звезда", "TIT2"},
    {"mutagen_v23_lists", "mid3v2", "/usr/bin/python3 lists.py {f} 3", "track", "2", "TRCK"},
    {"ffmpeg_v23_chapters", "ffprobe",
     "ffmpeg -nostdin -v error -y -i a.mp3 -i meta.txt -map 0 -map_metadata 1 -map_chapters 1 "
     "-c copy -id3v2_version 3 b.mp3 && mv b.mp3 {f}",
     "track", "7", "TRCK"},
};

class OneFieldTest : public PeerFixture<OneField> {
 protected:
  // What kid3-cli shows of the ID3v2 tag, one line a field (its version
  // line included); none when kid3-cli is not installed.
  std::set<std::string> Kid3() const {
    std::set<std::string> lines;
    if (!Have("kid3-cli")) return lines;
    const RunResult r = Shell("kid3-cli -c 'tag 2' -c get a.mp3");
    EXPECT_EQ(r.status, 0) << r.out;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("File:", 0) == 0) continue;  // the stream line counts the tag's bytes
      // The value column follows the longest label shown: one blank apart.
      std::string squeezed;
      for (char ch : line) {
        if (ch == ' ' && !squeezed.empty() && squeezed.back() == ' ') continue;
        squeezed.push_back(ch);
      }
      lines.insert(squeezed);
    }
    return lines;
  }
  std::set<std::string> Ffprobe() const {
    const RunResult r = Shell(std::string(kFfprobeCommand) + "a.mp3");
    EXPECT_EQ(r.status, 0) << r.out;
    std::set<std::string> lines;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) lines.insert(line);
    return lines;
  }
};

TEST_P(OneFieldTest, EveryOtherFrameReadsAsBeforeInMutagenAndFfprobe) {
  const OneField& c = GetParam();
  Put(Path("chapters.py"), kMutagenChaptersScript);
  Put(Path("lists.py"), kMutagenListsScript);
  MadeOnce("cover.png", "ffmpeg -nostdin -v error -y -f lavfi "
                        "-i 'nullsrc=s=200x200,geq=random(1)*255:128:128' -frames:v 1 cover.png");
  Put(Path("meta.txt"),
      ";FFMETADATA1\ntitle=Don’t Stop – Live…\nartist=Кино\nalbum=Café Grüße\n"
      "comment=Ёлка, élan\n\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=2000\n"
      "title=Глава первая\n\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=2000\nEND=4000\n"
      "title=Chapter “two”\n");
  MakePeerFile();
  const Frames before = Dump();
  const std::set<std::string> probedBefore = Ffprobe();
  const std::set<std::string> kid3Before = Kid3();
  const std::string audio = AudioPart(Slurp(Path()));
  ASSERT_GT(audio.size(), 10000u);

  const RunResult r =
      Cli("write --v2-set " + Quote(std::string(c.field) + "=" + c.value) + " a.mp3");
  ASSERT_EQ(r.status, 0) << r.out;

  // The tag keeps its version, and gets no frame it did not have.
  const Frames after = Dump();
  EXPECT_EQ(after.count("version") ? after.at("version") : "", before.at("version"));
  EXPECT_EQ(after.count(c.frame) ? after.at(c.frame) : "", c.value);
  for (const auto& [key, value] : after) {
    EXPECT_NE(key.rfind("bad-v23-encoding:", 0), 0u) << key << " has encoding " << value;
    if (!before.count(key) && key != c.frame) {
      ADD_FAILURE() << "new frame " << key << " = " << value;
    }
  }
  for (const auto& [key, value] : before) {
    if (key == c.frame) continue;
    ASSERT_TRUE(after.count(key)) << "lost frame " << key;
    EXPECT_EQ(after.at(key), value) << key;
  }

  // ffprobe: the same tags and chapters; the track is the new one.
  std::set<std::string> probedAfter = Ffprobe();
  for (const std::string& line : probedBefore) {
    if (line.rfind("format|", 0) == 0) continue;
    EXPECT_TRUE(probedAfter.count(line)) << "ffprobe lost: " << line;
  }
  auto tags = [](const std::set<std::string>& lines) {
    std::set<std::string> out;
    for (const std::string& line : lines) {
      if (line.rfind("format|", 0) != 0) continue;
      std::istringstream fields(line.substr(7));
      for (std::string field; std::getline(fields, field, '|');) out.insert(field);
    }
    return out;
  };
  std::set<std::string> tagsAfter = tags(probedAfter);
  for (const std::string& field : tags(probedBefore)) {
    if (std::string(c.frame) == "TIT2" && field.rfind("tag:title=", 0) == 0) continue;
    if (std::string(c.frame) == "TRCK" && field.rfind("tag:track=", 0) == 0) continue;
    if (tagsAfter.count(field)) continue;
    // ffprobe shows the first value of a version 4 frame with several; in
    // version 3 they are one text joined by "/", which it shows whole.
    bool joined = false;
    for (const std::string& now : tagsAfter) joined = joined || now.rfind(field + "/", 0) == 0;
    EXPECT_TRUE(joined) << "ffprobe reads otherwise: " << field;
  }

  // kid3-cli: the same version and fields but the one written.
  const std::set<std::string> kid3After = Kid3();
  const std::string label = std::string(c.frame) == "TIT2" ? " Title " : " Track Number ";
  for (const std::string& line : kid3Before) {
    if (line.rfind(label, 0) == 0) continue;
    EXPECT_TRUE(kid3After.count(line)) << "kid3-cli reads otherwise: " << line;
  }
  if (Have("eyeD3")) {
    const RunResult e = Shell("eyeD3 --no-color a.mp3");
    EXPECT_EQ(e.status, 0) << e.out;
    EXPECT_EQ(e.out.find("WARNING"), std::string::npos) << e.out;
  }

  EXPECT_EQ(AudioPart(Slurp(Path())), audio) << "audio bytes changed";
  ExpectDecodes();
}

// vorel-cli --v2-version 2.3 converts a version 2.4 tag as mutagen's
// update_to_v23 does: mutagen reads the same frames and values from both.
TEST_P(OneFieldTest, ConversionToVersion3ReadsAsMutagensOwn) {
  const OneField& c = GetParam();
  if (std::string(c.name).rfind("mutagen_v24", 0) != 0) GTEST_SKIP() << "a mutagen version 2.4 file";
  Put(Path("chapters.py"), kMutagenChaptersScript);
  Put(Path("lists.py"), kMutagenListsScript);
  MadeOnce("cover.png", "ffmpeg -nostdin -v error -y -f lavfi "
                        "-i 'nullsrc=s=200x200,geq=random(1)*255:128:128' -frames:v 1 cover.png");
  MakePeerFile();
  ASSERT_EQ(Shell("cp a.mp3 theirs.mp3").status, 0);
  const std::string field = std::string(c.frame) == "TIT2" ? "TIT2" : "TRCK";
  const RunResult theirs = Shell(
      "/usr/bin/python3 -c 'import sys, mutagen.id3 as id3; t = id3.ID3(\"theirs.mp3\"); "
      "t.add(id3." + field + "(encoding=3, text=[sys.argv[1]])); t.update_to_v23(); "
      "t.save(\"theirs.mp3\", v2_version=3)' " + Quote(c.value));
  ASSERT_EQ(theirs.status, 0) << theirs.out;
  const RunResult ours =
      Cli("write --v2-version 2.3 --v2-set " + Quote(std::string(c.field) + "=" + c.value) + " a.mp3");
  ASSERT_EQ(ours.status, 0) << ours.out;
  const Frames mine = Dump("a.mp3");
  const Frames mutagens = Dump("theirs.mp3");
  EXPECT_EQ(mine.at("version"), "3");
  for (const auto& [key, value] : mutagens) {
    ASSERT_TRUE(mine.count(key)) << "missing " << key << " = " << value;
    EXPECT_EQ(mine.at(key), value) << key;
  }
  for (const auto& [key, value] : mine) {
    EXPECT_TRUE(mutagens.count(key)) << "mutagen has no " << key << " = " << value;
  }
  EXPECT_EQ(AudioPart(Slurp(Path())), AudioPart(Slurp(Path("theirs.mp3"))));
}

INSTANTIATE_TEST_SUITE_P(Tools, OneFieldTest, ::testing::ValuesIn(kOneField),
                         [](const ::testing::TestParamInfo<OneField>& info) { return info.param.name; });

// Version 4 names an ID3v1 genre by its number alone, as mid3v2 -g 17
// writes it; version 3 only by the parenthesised number.
TEST(PeerGenre, VersionFourNumbersNameTheirGenre) {
  using testing::operator""_b;
  struct Row {
    const char* name;
    unsigned char version;
    std::string body;  // the TCON body after its encoding byte
    const char* genre;
  };
  const Row rows[] = {
      {"number", 4, "17", "Rock"},
      {"number_utf8", 4, "\x03""9", "Metal"},
      {"several", 4, "17\0Eurodisco"_b, "Rock/Eurodisco"},
      {"parenthesised", 4, "(17)", "Rock"},
      {"winamp_genre", 4, "148", "Abstract"},
      {"past_the_table", 4, "192", "192"},
      {"year_like", 4, "1999", "1999"},
      {"name", 4, "Gothic Rock", "Gothic Rock"},
      {"version_3_number", 3, "17", "17"},
  };
  TempFolder folder;
  for (const Row& row : rows) {
    std::string body = row.body;
    if (body.empty() || body[0] != '\x03') body.insert(0, 1, '\0');
    const std::string frame =
        row.version == 4 ? testing::Frame4("TCON", body) : testing::Frame3("TCON", body);
    Put(folder / "g.mp3", testing::Tag(row.version, frame) + testing::Audio());
    TagV2 tag;
    ASSERT_TRUE(ReadTagV2(tag, folder / "g.mp3", {})) << row.name;
    EXPECT_EQ(Text(tag, SlotGenre), row.genre) << row.name;
  }
}

// An encoder puts its "Info" header into a frame of whatever bitrate holds
// it; the constant stream's bitrate is that of the frames behind it.
TEST(PeerStream, InfoFrameOfAnotherBitrateDoesNotSetTheStreamBitrate) {
  using testing::operator""_b;
  // MPEG 2.5 Layer III, 8000 Hz, single channel: the Info frame at 24 kbit/s
  // (216 bytes), the stream at 16 kbit/s (144 bytes a frame).
  const std::string info = "\xFF\xE3\x38\xC0"_b + std::string(9, '\0') + "Info" +
                           std::string(203 - 4, '\0');
  const std::string frame = "\xFF\xE3\x28\xC0"_b + std::string(140, '\x55');
  struct Row {
    const char* name;
    std::string bytes;
    int bitrate;
  };
  std::string stream;
  for (int i = 0; i < 1000; ++i) stream += frame;
  const Row rows[] = {
      {"stream_behind_info", info + stream, 16},
      {"no_frame_behind_info", info + std::string(144000, '\x55'), 24},
      {"other_frequency_behind_info", info + "\xFF\xE3\x24\xC0"_b + stream.substr(4), 24},
  };
  TempFolder folder;
  for (const Row& row : rows) {
    Put(folder / "a.mp3", row.bytes);
    MpegInfo mpeg;
    ASSERT_TRUE(ReadMpegInfo(mpeg, folder / "a.mp3")) << row.name;
    EXPECT_FALSE(mpeg.isVbr) << row.name;
    EXPECT_EQ(SampleRateHz(mpeg), 8000) << row.name;
    EXPECT_EQ(BitrateKbps(mpeg), row.bitrate) << row.name;
  }
  Put(folder / "a.mp3", info + stream);
  MpegInfo mpeg;
  ASSERT_TRUE(ReadMpegInfo(mpeg, folder / "a.mp3"));
  EXPECT_EQ(LengthText(mpeg), "01:12");  // 144216 bytes at 16 kbit/s
  EXPECT_EQ(FrameCount(mpeg), 1001u);
}

// Real streams from ffmpeg and lame against what mutagen measures.
struct Stream {
  const char* name;
  const char* tool;
  const char* command;  // writes a.mp3
  const char* version;
  const char* mode;
};

const Stream kStreams[] = {
    {"cbr128_stereo", "ffmpeg", "ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:duration=10 -ac 2 -c:a libmp3lame -b:a 128k a.mp3",
     "MPEG 1 Layer III", "Joint Stereo"},
    {"vbr_xing", "ffmpeg", "ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:duration=10 -ac 2 -c:a libmp3lame -q:a 4 a.mp3",
     "MPEG 1 Layer III", nullptr},
    {"mpeg2_22050", "ffmpeg", "ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:duration=10 -ac 2 -ar 22050 -c:a libmp3lame -b:a 64k a.mp3",
     "MPEG 2 Layer III", "Joint Stereo"},
    {"mpeg2_vbr_mono", "ffmpeg", "ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:duration=10 -ac 1 -ar 24000 -c:a libmp3lame -q:a 5 a.mp3",
     "MPEG 2 Layer III", "Single Channel"},
    {"mpeg25_8000", "ffmpeg", "ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:duration=10 -ac 1 -ar 8000 -c:a libmp3lame -b:a 16k a.mp3",
     "MPEG 2.5 Layer III", "Single Channel"},
    {"mono96_with_v1", "ffmpeg", "ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:duration=10 -ac 1 -c:a libmp3lame -b:a 96k -write_id3v1 1 -metadata title=x a.mp3",
     "MPEG 1 Layer III", "Single Channel"},
    {"mp2_layer2", "ffmpeg", "ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:duration=10 -ac 2 -c:a mp2 -b:a 192k -f mp2 a.mp3",
     "MPEG 1 Layer II", nullptr},
    {"mp2_mpeg2_24000", "ffmpeg", "ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:duration=10 -ac 1 -ar 24000 -c:a mp2 -b:a 64k -f mp2 a.mp3",
     "MPEG 2 Layer II", "Single Channel"},
    {"lame_joint_cbr", "lame", "ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:duration=10 -ac 2 a.wav && lame --quiet -m j -b 192 a.wav a.mp3",
     "MPEG 1 Layer III", "Joint Stereo"},
    {"lame_vbr", "lame", "ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:duration=10 -ac 2 a.wav && lame --quiet -V 2 a.wav a.mp3",
     "MPEG 1 Layer III", nullptr},
    {"lame_dual", "lame", "ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:duration=10 -ac 2 -ar 32000 a.wav && lame --quiet -m d -b 128 a.wav a.mp3",
     "MPEG 1 Layer III", "Dual Channel"},
    {"lame_abr", "lame", "ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:duration=10 -ac 2 a.wav && lame --quiet --abr 112 a.wav a.mp3",
     "MPEG 1 Layer III", nullptr},
    {"lame_no_info_frame", "lame", "ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:duration=10 -ac 1 -ar 16000 a.wav && lame --quiet -t -b 32 a.wav a.mp3",
     "MPEG 2 Layer III", "Single Channel"},
    // A cover of 300 KiB in front of the audio.
    {"big_cover", "mid3v2", "ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:duration=10 -ac 2 -c:a libmp3lame -b:a 128k a.mp3 && "
     "head -c 307200 /dev/urandom > big.jpg && mid3v2 -p big.jpg:cover:3:image/jpeg a.mp3",
     "MPEG 1 Layer III", "Joint Stereo"},
};

const char* ModeText(int mutagenMode) {
  static const char* const names[] = {"Stereo", "Joint Stereo", "Dual Channel", "Single Channel"};
  return mutagenMode >= 0 && mutagenMode < 4 ? names[mutagenMode] : "?";
}

class MpegTest : public ::testing::TestWithParam<Stream> {
 protected:
  TempFolder folder_;
};

TEST_P(MpegTest, MatchesMutagen) {
  const Stream& s = GetParam();
  for (const char* tool : {"ffmpeg", "/usr/bin/python3", s.tool}) {
    if (!Have(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  if (!HaveMutagen()) GTEST_SKIP() << "python3-mutagen is not installed";
  Put(folder_ / "info.py", kInfoScript);
  const std::string cd = "cd " + Quote(folder_.path()) + " && ";
  RunResult r = RunCommand(cd + s.command + " 2>&1");
  ASSERT_EQ(r.status, 0) << r.out;
  r = RunCommand(cd + "/usr/bin/python3 info.py a.mp3");
  ASSERT_EQ(r.status, 0) << r.out;
  std::istringstream in(r.out);
  long bitrate = 0, rate = 0;
  int mode = 0, bitrateMode = 0, layer = 0;
  double length = 0, version = 0;
  in >> bitrate >> rate >> mode >> length >> bitrateMode >> version >> layer;
  ASSERT_TRUE(in) << r.out;

  MpegInfo info;
  Error why;
  ASSERT_TRUE(testsupport::Done(ReadMpegInfo(info, folder_ / "a.mp3"), &why)) << why;
  EXPECT_EQ(VersionText(info), s.version);
  EXPECT_EQ(MpegVersion(info), version);
  EXPECT_EQ(LayerNumber(info), layer);
  EXPECT_EQ(SampleRateHz(info), rate);
  // mutagen tells the mode of the first frame; in front of a constant
  // stream that is the encoder's "Info" frame, whose mode may differ from
  // the stream's (Stereo before Joint Stereo): such rows name the stream's.
  EXPECT_EQ(ChannelModeText(info), s.mode ? s.mode : ModeText(mode));
  const bool vbr = bitrateMode == 2 || bitrateMode == 3;  // VBR or ABR, both with a Xing header
  EXPECT_EQ(info.isVbr, vbr);
  const double kbps = static_cast<double>(bitrate) / 1000;
  if (vbr) {
    EXPECT_NEAR(BitrateKbps(info), kbps, std::max(2.0, kbps * 0.03));
  } else {
    EXPECT_EQ(BitrateKbps(info), std::lround(kbps));
  }
  EXPECT_NEAR(static_cast<double>(LengthSeconds(info)), length, 1.0);
  const double samplesPerFrame = layer == 1 ? 384 : (layer == 3 && version != 1) ? 576 : 1152;
  EXPECT_NEAR(static_cast<double>(FrameCount(info)), length * rate / samplesPerFrame, 3.0);
}

INSTANTIATE_TEST_SUITE_P(Streams, MpegTest, ::testing::ValuesIn(kStreams),
                         [](const ::testing::TestParamInfo<Stream>& info) { return info.param.name; });

}  // namespace
}  // namespace vorel::tags
