// SPDX-License-Identifier: GPL-3.0-or-later
// End to end: "show" and "show --json" on files built from bytes.

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/cli_fixture.h"
#include "tests/support/ogg_bytes.h"

namespace vorel::clitest {
namespace {

Json ParseOrFail(const std::string& text) {
  Json json;
  std::string error;
  EXPECT_TRUE(ParseJson(text, json, error)) << error << "\n" << text;
  return ShowFiles(json);
}

std::vector<std::string> Paths(const Json& array) {
  std::vector<std::string> paths;
  for (const Json& item : array.array) paths.push_back(item["path"].string);
  return paths;
}

class CliShowTest : public ::testing::Test {
 protected:
  TempFolder dir;
};

TEST_F(CliShowTest, JsonHoldsBothTagsAndTheStream) {
  // CP1251 in both tags: "Ёлка" is A8 EB EA E0.
  V1Fields v1;
  v1.title = "\xA8\xEB\xEA\xE0";
  v1.artist = "Band";
  v1.year = "1999";
  v1.comment = "c";
  v1.track = 7;
  v1.genre = 17;
  const std::string file = dir / "both.mp3";
  WriteFile(file, Id3v23Tag({{"TIT2", "\xA8\xEB\xEA\xE0"}, {"TRCK", "7/12"}, {"COMM", "note"}}, 16) +
                      MpegFrames(10) + Id3v1Block(v1));

  RunResult r = RunCli({"show", "--json", file});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  Json json = ParseOrFail(r.out);
  ASSERT_EQ(json.type, Json::Array);
  ASSERT_EQ(json.array.size(), 1u);
  const Json& f = json.array[0];
  EXPECT_EQ(f["path"].string, file);

  const Json& id3v1 = f["id3v1"];
  ASSERT_EQ(id3v1.type, Json::Object);
  EXPECT_EQ(id3v1["title"].string, "Ёлка");
  EXPECT_EQ(id3v1["artist"].string, "Band");
  EXPECT_EQ(id3v1["album"].string, "");
  EXPECT_EQ(id3v1["year"].string, "1999");
  EXPECT_EQ(id3v1["comment"].string, "c");
  EXPECT_EQ(id3v1["track"].type, Json::Number);
  EXPECT_EQ(id3v1["track"].number, 7);
  EXPECT_EQ(id3v1["genre"].string, "Rock");
  EXPECT_EQ(id3v1["genreIndex"].number, 17);

  const Json& id3v2 = f["id3v2"];
  ASSERT_EQ(id3v2.type, Json::Object);
  EXPECT_EQ(id3v2["version"].number, 3);
  EXPECT_GT(id3v2["tagSize"].number, 10);
  const Json& frames = id3v2["byId"];
  EXPECT_EQ(frames["TIT2"].string, "Ёлка");
  EXPECT_EQ(frames["TRCK"].string, "7/12");
  EXPECT_EQ(frames["COMM"].string, "note");
  // Only the frames the file holds.
  EXPECT_EQ(frames.object.size(), 3u);

  const Json& mpeg = f["mpeg"];
  ASSERT_EQ(mpeg.type, Json::Object);
  EXPECT_EQ(mpeg["bitrate"].number, 128);
  EXPECT_EQ(mpeg["frequency"].number, 44100);
  EXPECT_EQ(mpeg["vbr"].type, Json::Bool);
  EXPECT_FALSE(mpeg["vbr"].boolean);
  EXPECT_EQ(mpeg["fileSize"].number, static_cast<double>(ReadFile(file).size()));
  for (const char* key : {"version", "length", "mode"}) {
    EXPECT_EQ(mpeg[key].type, Json::String) << key;
  }
  for (const char* key : {"seconds", "frames"}) {
    EXPECT_EQ(mpeg[key].type, Json::Number) << key;
  }
}

TEST_F(CliShowTest, JsonNullsAndAnUnusableHeader) {
  const std::string bare = dir / "bare.mp3";
  WriteFile(bare, std::string(100, '\0'));
  // An ID3v2.1 header: present but not usable.
  const std::string old = dir / "old.mp3";
  std::string v22 = Id3v23Tag({{"TIT2", "x"}});
  v22[3] = '\x01';
  WriteFile(old, v22 + MpegFrames(3));

  RunResult r = RunCli({"show", "--json", bare, old});
  ASSERT_EQ(r.status, 0) << r.err;
  Json json = ParseOrFail(r.out);
  ASSERT_EQ(json.array.size(), 2u);
  EXPECT_EQ(json.array[0]["id3v1"].type, Json::Null);
  EXPECT_EQ(json.array[0]["id3v2"].type, Json::Null);
  EXPECT_EQ(json.array[0]["mpeg"].type, Json::Null);
  ASSERT_NE(json.array[0].Find("mpeg"), nullptr);

  const Json& v2 = json.array[1]["id3v2"];
  ASSERT_EQ(v2.type, Json::Object);
  EXPECT_EQ(v2["version"].number, 1);
  EXPECT_EQ(v2["tagSize"].number, 0);
  EXPECT_EQ(v2["byId"].type, Json::Object);
  EXPECT_TRUE(v2["byId"].object.empty());
}

TEST_F(CliShowTest, JsonEscapesHostileTextsAndNames) {
  // Quotes, a backslash, a tab and a control character inside the title;
  // a file name whose bytes are CP1251, not UTF-8.
  const std::string title = "a\"b\\c\td\x01";
  const std::string file = dir / "\xC0\xE1\"q.mp3";
  WriteFile(file, Id3v23Tag({{"TIT2", title}}) + MpegFrames(2));

  RunResult r = RunCli({"show", "--json", dir.path()});
  ASSERT_EQ(r.status, 0) << r.err;
  Json json = ParseOrFail(r.out);
  ASSERT_EQ(json.array.size(), 1u);
  EXPECT_EQ(json.array[0]["path"].string, dir.path() + "/Аб\"q.mp3");
  EXPECT_EQ(json.array[0]["id3v2"]["byId"]["TIT2"].string, title);
}

TEST_F(CliShowTest, FolderOrderMatchesTheFileList) {
  WriteFile(dir / "b.MP3", MpegFrames(1));
  WriteFile(dir / "A.ogg", testsupport::OggFileBytes({}));
  WriteFile(dir / "a.mp3", MpegFrames(1));
  WriteFile(dir / "notes.txt", "x");
  ::mkdir((dir / "x.mp3").c_str(), 0755);  // a folder named like a file
  ::mkdir((dir / "sub").c_str(), 0755);
  WriteFile(dir / "sub/c.mp3", MpegFrames(1));
  WriteFile(dir / "z.mp3", MpegFrames(1));

  RunResult flat = RunCli({"show", "--json", dir.path()});
  ASSERT_EQ(flat.status, 0) << flat.err;
  const std::string base = dir.path() + "/";
  EXPECT_EQ(Paths(ParseOrFail(flat.out)),
            (std::vector<std::string>{base + "a.mp3", base + "A.ogg", base + "b.MP3",
                                      base + "z.mp3"}));

  RunResult tree = RunCli({"show", "--json", "--recursive", dir.path()});
  ASSERT_EQ(tree.status, 0) << tree.err;
  EXPECT_EQ(Paths(ParseOrFail(tree.out)),
            (std::vector<std::string>{base + "a.mp3", base + "A.ogg", base + "b.MP3",
                                      base + "sub/c.mp3", base + "z.mp3"}));

  // Files named one by one keep the order given.
  RunResult given = RunCli({"show", "--json", base + "z.mp3", base + "a.mp3"});
  EXPECT_EQ(Paths(ParseOrFail(given.out)),
            (std::vector<std::string>{base + "z.mp3", base + "a.mp3"}));
}

TEST_F(CliShowTest, FolderRunsTakeTheNaturalOrderOfTheFileList) {
  ::mkdir((dir / "CD10").c_str(), 0755);
  ::mkdir((dir / "CD2").c_str(), 0755);
  for (const char* name : {"10 - j.mp3", "2 - b.mp3", "1 - a.mp3", "CD10/1.mp3", "CD2/1.mp3"})
    WriteFile(dir / name, MpegFrames(1));
  const std::string base = dir.path() + "/";
  RunResult flat = RunCli({"show", "--json", dir.path()});
  ASSERT_EQ(flat.status, 0) << flat.err;
  EXPECT_EQ(Paths(ParseOrFail(flat.out)),
            (std::vector<std::string>{base + "1 - a.mp3", base + "2 - b.mp3", base + "10 - j.mp3"}));
  RunResult tree = RunCli({"show", "--json", "--recursive", dir.path()});
  ASSERT_EQ(tree.status, 0) << tree.err;
  EXPECT_EQ(Paths(ParseOrFail(tree.out)),
            (std::vector<std::string>{base + "1 - a.mp3", base + "2 - b.mp3", base + "10 - j.mp3",
                                      base + "CD2/1.mp3", base + "CD10/1.mp3"}));
}

TEST_F(CliShowTest, AMissingFileFailsAndTheRunGoesOn) {
  const std::string good = dir / "good.mp3";
  WriteFile(good, MpegFrames(2));
  const std::string missing = dir / "missing.mp3";

  RunResult r = RunCli({"show", "--json", missing, good});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "vorel-cli: " + missing + ": No such file or directory\n");
  // The failed file is an object with its error, so a script sees every file.
  Json json = ParseOrFail(r.out);
  EXPECT_EQ(Paths(json), (std::vector<std::string>{missing, good}));
  ASSERT_EQ(json.array.size(), 2u);
  EXPECT_EQ(json.array[0]["error"].string, "No such file or directory");
  EXPECT_EQ(json.array[0].Find("id3v2"), nullptr);
  EXPECT_EQ(json.array[1].Find("error"), nullptr);
}

TEST_F(CliShowTest, DevicesAndPipesAreRefusedNotOpened) {
  const std::string fifo = dir / "pipe.mp3";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const std::string good = dir / "a.mp3";
  WriteFile(good, MpegFrames(2));
  // Opening the pipe would wait forever; rewriting /dev/null would replace it.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"show", "--json", fifo, good},
        std::vector<std::string>{"write", "--set", "title=x", "/dev/null", fifo}}) {
    RunResult r = RunCli(args);
    EXPECT_EQ(r.status, 1) << args[0];
    EXPECT_NE(r.err.find("vorel-cli: " + fifo + ": not a regular file\n"),
              std::string::npos)
        << r.err;
  }
  struct stat st {};
  ASSERT_EQ(::stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// Many names in one folder are told apart by one listing of it, as a stat
// of each tells them: a folder named like a file is listed, a pipe and a
// text file are refused first, a link is followed, a missing name and a
// name given twice take their place.
TEST_F(CliShowTest, ManyNamesInOneFolderAreToldApartAsOneByOne) {
  std::vector<std::string> args = {"show", "--json"};
  for (int i = 0; i < 40; ++i) {
    const std::string file = dir / ("f" + std::to_string(i) + ".mp3");
    WriteFile(file, MpegFrames(1));
    args.push_back(file);
  }
  ASSERT_EQ(::mkdir((dir / "sub.mp3").c_str(), 0755), 0);
  WriteFile(dir / "sub.mp3/a.mp3", MpegFrames(1));
  ASSERT_EQ(::mkfifo((dir / "pipe.mp3").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("f0.mp3", (dir / "link.mp3").c_str()), 0);
  ASSERT_EQ(::symlink("sub.mp3", (dir / "dirlink.mp3").c_str()), 0);
  WriteFile(dir / "notes.txt", "x");
  for (const char* name : {"sub.mp3", "pipe.mp3", "link.mp3", "dirlink.mp3", "gone.mp3",
                           "notes.txt", "f5.mp3"}) {
    args.push_back(dir / name);
  }
  RunResult r = RunCli(args);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "vorel-cli: " + dir / "pipe.mp3" + ": not a regular file\n" + "vorel-cli: " +
                       dir / "notes.txt" + ": not an MP3 or Ogg file\n" + "vorel-cli: " +
                       dir / "gone.mp3" + ": No such file or directory\n");
  const Json files = ParseOrFail(r.out);
  std::vector<std::string> expected = {dir / "pipe.mp3", dir / "notes.txt"};
  expected.insert(expected.end(), args.begin() + 2, args.begin() + 42);
  for (const char* name : {"sub.mp3/a.mp3", "link.mp3", "dirlink.mp3/a.mp3", "gone.mp3", "f5.mp3"})
    expected.push_back(dir / name);
  EXPECT_EQ(Paths(files), expected);
  ASSERT_EQ(files.array.size(), expected.size());
  EXPECT_EQ(files.array[0]["error"].string, "not a regular file");
  EXPECT_EQ(files.array[expected.size() - 2]["error"].string, "No such file or directory");
  EXPECT_EQ(files.array[expected.size() - 3].Find("error"), nullptr);
}

TEST_F(CliShowTest, AFullDiskOnStandardOutputIsAFailure) {
  const std::string file = dir / "a.mp3";
  WriteFile(file, MpegFrames(2));
  if (!Exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  RunResult r = RunCliWithStdout({"show", "--json", file}, "/dev/full");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "vorel-cli: cannot write standard output: No space left on device\n");
}

TEST_F(CliShowTest, TextShowsThePageGroups) {
  V1Fields v1;
  v1.title = "Song";
  v1.genre = 255;
  const std::string file = dir / "a.mp3";
  WriteFile(file, Id3v23Tag({{"TPE1", "Band"}}) + MpegFrames(4) + Id3v1Block(v1));
  const std::string ogg = dir / "b.ogg";
  testsupport::OggFileLayout layout;
  layout.comments = {"TITLE=Ogg song", "ARTIST=A", "artist=B", "METADATA_BLOCK_PICTURE=AAAA"};
  const std::string oggBytes = testsupport::OggFileBytes(layout);
  WriteFile(ogg, oggBytes);

  RunResult r = RunCli({"show", file, ogg});
  ASSERT_EQ(r.status, 0) << r.err;
  // An escape sequence in a tag reaches the terminal defused.
  const std::string evil = dir / "evil.mp3";
  WriteFile(evil, Id3v23Tag({{"TIT2", "a\x1b[2Jb\nc"}}) + MpegFrames(1));
  RunResult e = RunCli({"show", evil});
  EXPECT_NE(e.out.find("Title            a?[2Jb?c\n"), std::string::npos) << e.out;
  for (const char* part : {"ID3v1 Tag\n", "Title            Song\n", "ID3v2 Tag (version 2.3,",
                           "Artist           Band\n", "Bitrate (kbps) : 128 (Constant)\n",
                           "Freq (Hz) :      44100\n",
                           // The Ogg file: its comment, its size and its first bytes.
                           "Vorbis comment (Ogg Vorbis, vendor \"test vendor\", ",
                           "Title            Ogg song\n", "Artist           A/B\n",
                           "Vorbis comments (4)\n", "    artist=B\n",
                           "    METADATA_BLOCK_PICTURE: 4 bytes of picture\n"}) {
    EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
  }
  for (const std::string& part : {"Size (bytes) :   " + std::to_string(oggBytes.size()) + "\n",
                                 std::string("MPEG version :   OggS 1.0\n")}) {
    EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
  }
}

TEST_F(CliShowTest, ProgressBarOnATerminalForMoreThanFiftyFiles) {
  for (int i = 0; i < 50; ++i) WriteFile(dir / ("f" + std::to_string(100 + i) + ".mp3"), "x");
  RunResult fifty = RunCliWithTerminalStderr({"show", "--json", dir.path()});
  EXPECT_EQ(fifty.status, 0);
  EXPECT_EQ(fifty.err, "");

  WriteFile(dir / "f999.mp3", "x");
  RunResult more = RunCliWithTerminalStderr({"show", "--json", dir.path()});
  EXPECT_EQ(more.status, 0);
  EXPECT_NE(more.err.find("] 51/51"), std::string::npos) << more.err;
  // The bar's line is cleared at the end; the JSON on standard output is
  // untouched by it.
  EXPECT_EQ(more.err.substr(more.err.size() - 4), "\r\x1b[K");
  Json json;
  std::string error;
  EXPECT_TRUE(ParseJson(more.out, json, error)) << error;
}

TEST_F(CliShowTest, NoProgressBarWhenStandardErrorIsNotATerminal) {
  for (int i = 0; i < 60; ++i) WriteFile(dir / ("f" + std::to_string(100 + i) + ".mp3"), "x");
  RunResult r = RunCli({"show", "--json", dir.path()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ParseOrFail(r.out).array.size(), 60u);
}


// The system calls `vorel-cli show --json` makes on one file, by name, as
// strace reports them for that path (its descriptor included).
std::map<std::string, int> CallsOnFile(const std::string& file, const std::string& traceFile) {
  // LeakSanitizer cannot run under a tracer: a sanitized build would fail at exit.
  const std::string command = "ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o '" + traceFile + "' -P '" + file + "' '" +
                              VOREL_CLI_PATH + "' show --json '" + file + "' >/dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::map<std::string, int> calls;
  std::istringstream lines(ReadFile(traceFile));
  for (std::string line; std::getline(lines, line);) {
    // "1234  openat(AT_FDCWD, ..." : the name after the process number, which
    // strace pads with spaces to its own width.
    const std::size_t start = line.find_first_not_of(' ', line.find(' '));
    const std::size_t paren = line.find('(');
    if (start == std::string::npos || paren == std::string::npos || paren < start) continue;
    ++calls[line.substr(start, paren - start)];
  }
  return calls;
}

// Both tags and the MPEG information cost one open of the file, one fstat,
// a read of its head, a read of its last 128 bytes, and a read behind a tag
// larger than the head (the tag whole, after a look for a hole that would
// bound it) and of the audio behind it; the argument's stat is the only
// other call.
TEST_F(CliShowTest, ReadingAFileCostsOneOpenAndAFewReads) {
  struct Case {
    const char* name;
    std::string bytes;
    int preads;
    int seeks;
  };
  V1Fields v1;
  v1.title = "t";
  const Case cases[] = {
      {"small file, both tags", Id3v23Tag({{"TIT2", "a"}}, 16) + MpegFrames(10) + Id3v1Block(v1), 1, 0},
      {"no tags", MpegFrames(10), 1, 0},
      {"long audio, both tags", Id3v23Tag({{"TIT2", "a"}}, 16) + MpegFrames(600) + Id3v1Block(v1), 2, 0},
      {"long audio, no ID3v1", Id3v23Tag({{"TIT2", "a"}}, 16) + MpegFrames(600), 2, 0},
      // head, the whole tag, the audio behind it, the last 128 bytes
      {"tag larger than the head", Id3v23Tag({{"TIT2", "a"}}, 100000) + MpegFrames(600) + Id3v1Block(v1), 4, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir / "f.mp3";
    WriteFile(file, c.bytes);
    std::map<std::string, int> calls = CallsOnFile(file, dir / "trace.txt");
    int opens = 0, stats = 0, reads = 0, total = 0;
    for (const auto& [name, count] : calls) {
      total += count;
      if (name == "open" || name == "openat" || name == "openat2") opens += count;
      if (name.find("stat") != std::string::npos) stats += count;
      if (name.find("read") != std::string::npos) reads += count;
    }
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(stats, 2);  // the argument's stat, the open file's fstat
    EXPECT_EQ(reads, c.preads);
    EXPECT_EQ(calls["close"], 1);
    EXPECT_EQ(calls["lseek"], c.seeks);
    EXPECT_EQ(total, opens + stats + reads + c.seeks + 1);
  }
}


// Files are read several at once, yet shown in the order given, the ones
// that cannot be read in their place: more files than one batch of readers
// takes, each with its own title, missing files among them.
TEST_F(CliShowTest, FilesReadTogetherAreShownInTheOrderGiven) {
  std::vector<std::string> args = {"show", "--json"};
  for (int i = 0; i < 700; ++i) {
    const std::string file = dir / ("f" + std::to_string(1000 - i) + ".mp3");
    if (i % 89 != 3)
      WriteFile(file, Id3v23Tag({{"TIT2", "title " + std::to_string(i)}}, 8) + MpegFrames(2));
    args.push_back(file);
  }
  RunResult r = RunCli(args);
  EXPECT_NE(r.status, 0);  // the missing files fail
  Json json;
  std::string error;
  ASSERT_TRUE(ParseJson(r.out, json, error)) << error;
  const Json files = ShowFiles(json);
  ASSERT_EQ(files.array.size(), 700u);
  for (std::size_t i = 0; i < 700; ++i) {
    const Json& f = files.array[i];
    EXPECT_EQ(f["path"].string, args[i + 2]);
    if (i % 89 != 3) {
      EXPECT_EQ(f["id3v2"]["fields"]["title"].string, "title " + std::to_string(i)) << i;
    } else {
      EXPECT_EQ(f["error"].type, Json::String) << i;
    }
  }
}

// Every occurrence of `from` in `text` replaced by `to`.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// A run over more files than the readers hold at once gives, byte for
// byte, what showing the files one at a time gives: every part in the order
// given, the failures in their place on standard error as well, in text and
// in JSON, with files of every kind and missing ones among them. The files
// are of a few kinds, each part that of the first file of its kind shown
// alone with its own name put in, so that the names alone tell the order.
TEST_F(CliShowTest, ManyFilesShowExactlyAsOneAtATime) {
  constexpr int Count = 4500;
  constexpr int Kinds = 28;
  std::vector<std::string> files;
  for (int i = 0; i < Count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%04d.mp3", i);
    const std::string file = dir / name;
    const int kind = i % Kinds;
    V1Fields v1;
    v1.title = "old " + std::to_string(kind);
    const std::string v2 = Id3v23Tag({{"TIT2", "title " + std::to_string(kind)},
                                      {"TPE1", std::string(static_cast<std::size_t>(kind % 9), 'a')},
                                      {"COMM", kind % 3 == 0 ? "note" : ""}},
                                     kind % 4 * 8);
    switch (kind % 7) {
      case 0: break;  // missing
      case 1: WriteFile(file, MpegFrames(2)); break;
      case 2: WriteFile(file, MpegFrames(3) + Id3v1Block(v1)); break;
      case 3: WriteFile(file, v2); break;  // no audio
      default: WriteFile(file, v2 + MpegFrames(1 + kind % 5) + Id3v1Block(v1));
    }
    files.push_back(file);
  }
  struct Mode {
    const char* name;
    std::vector<std::string> command;
  };
  const Mode modes[] = {{"text", {"show"}}, {"json", {"show", "--json"}}};
  const std::string jsonHead = "{\n  \"schemaVersion\": 1,\n  \"files\": [\n";
  const std::string jsonTail = "\n  ]\n}\n";
  for (const Mode& mode : modes) {
    SCOPED_TRACE(mode.name);
    const bool json = mode.command.size() == 2;
    std::vector<RunResult> alone;
    for (int kind = 0; kind < Kinds; ++kind) {
      std::vector<std::string> args = mode.command;
      args.push_back(files[static_cast<std::size_t>(kind)]);
      alone.push_back(RunCli(args));
      if (json) {
        std::string& part = alone.back().out;
        ASSERT_TRUE(part.starts_with(jsonHead) && part.ends_with(jsonTail)) << part;
        part = part.substr(jsonHead.size(), part.size() - jsonHead.size() - jsonTail.size());
      }
    }
    std::string out = json ? jsonHead : std::string();
    std::string err;
    for (std::size_t k = 0; k < files.size(); ++k) {
      const RunResult& first = alone[k % Kinds];
      const std::string& name = files[k % Kinds];
      const std::string part = ReplaceAll(first.out, name, files[k]);
      if (json && k > 0) {
        out += ",\n";
      } else if (!json && !part.empty() && !out.empty()) {
        out += "\n";
      }
      out += part;
      err += ReplaceAll(first.err, name, files[k]);
    }
    if (json) out += jsonTail;

    std::vector<std::string> args = mode.command;
    args.insert(args.end(), files.begin(), files.end());
    RunResult all = RunCli(args);
    EXPECT_EQ(all.status, 1);
    EXPECT_EQ(all.err, err);
    EXPECT_TRUE(all.out == out) << "the output differs from the files shown one at a time";
  }
}

}  // namespace
}  // namespace vorel::clitest
