// SPDX-License-Identifier: GPL-3.0-or-later
// End to end: the job commands on temporary files, with and without --apply.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/cli_fixture.h"

namespace vorel::clitest {
namespace {

// Drives the built program through its job commands and checks exit status, printed text and the
// bytes left on disk. Tests build small MP3 files with CliJobsTest::Mp3 in a temporary folder, run
// a command, then read the result back raw, with ReadFile and AudioOf, or as the program itself
// sees it, through ShowJson and ShowOne, so many checks also depend on the show command. The
// operations on lines of text run from a table in CliNamesTest and need no music files. The
// statuses expected are 0 for success, 1 when a file or a list cannot be processed, and 2 for a
// bad option.
Json ShowJson(const std::vector<std::string>& paths) {
  std::vector<std::string> args = {"show", "--json"};
  args.insert(args.end(), paths.begin(), paths.end());
  RunResult r = RunCli(args);
  Json json;
  std::string error;
  EXPECT_TRUE(ParseJson(r.out, json, error)) << error << "\n" << r.out;
  return ShowFiles(json);
}

// An empty list gives a Null, so the lookups of a test fail as plain mismatches instead of reading
// past the array. Lookups return references into the returned temporary: copy the part you need
// into a Json in the same statement.
Json ShowOne(const std::string& path) {
  Json all = ShowJson({path});
  return all.array.empty() ? Json{} : all.array[0];
}

// The audio bytes behind the ID3v2 tag and in front of an ID3v1 block.
std::string AudioOf(const std::string& path) {
  std::string bytes = ReadFile(path);
  std::size_t start = 0;
  if (bytes.size() >= 10 && bytes.compare(0, 3, "ID3") == 0) {
    // The tag size is four bytes of 7 bits each, high byte first, and leaves out the 10-byte
    // header. Size bytes 00 00 02 01 mean 2 * 128 + 1 = 257, so the audio starts at 267.
    start = 10 + ((static_cast<std::size_t>(bytes[6]) & 0x7F) << 21 |
                  (static_cast<std::size_t>(bytes[7]) & 0x7F) << 14 |
                  (static_cast<std::size_t>(bytes[8]) & 0x7F) << 7 |
                  (static_cast<std::size_t>(bytes[9]) & 0x7F));
  }
  std::size_t end = bytes.size();
  // An ID3v1 block is the last 128 bytes of a file and starts with "TAG".
  if (end >= 128 && bytes.compare(end - 128, 3, "TAG") == 0) end -= 128;
  return bytes.substr(start, end - start);
}

class CliJobsTest : public ::testing::Test {
 protected:
  // Lays the file out as ID3v2 tag, audio, ID3v1 block. An empty `v2` or a null `v1` leaves that
  // tag out, so a file made with the name alone is pure audio.
  std::string Mp3(const std::string& name, const std::string& v2 = {}, const V1Fields* v1 = nullptr) {
    const std::string path = dir / name;
    WriteFile(path, v2 + MpegFrames(6) + (v1 != nullptr ? Id3v1Block(*v1) : std::string()));
    return path;
  }
  TempFolder dir;
};

TEST_F(CliJobsTest, CopyBothWays) {
  V1Fields v1;
  v1.title = "Song";
  v1.artist = "Band";
  v1.track = 0;
  v1.genre = 255;
  const std::string a = Mp3("a.mp3", Id3v23Tag({{"TCOM", "Comp"}, {"TIT2", "Old"}}), &v1);
  // Taken before the command, so that the comparison afterwards shows the audio untouched even if
  // the tag in front of it has changed its size.
  const std::string audio = AudioOf(a);

  RunResult r = RunCli({"copy", "v1-to-v2", a});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  Json frames = ShowOne(a)["id3v2"]["byId"];
  EXPECT_EQ(frames["TIT2"].string, "Song");
  EXPECT_EQ(frames["TPE1"].string, "Band");
  EXPECT_EQ(frames["TRCK"].string, "0");  // track 0 gives the text 0
  // Find is used because a lookup by [] would give a Null both for a missing frame and for one
  // without a value.
  EXPECT_EQ(frames.Find("TCON"), nullptr);  // genre 255: no frame
  EXPECT_EQ(frames["TCOM"].string, "Comp");  // not an ID3v1 field: kept
  EXPECT_EQ(AudioOf(a), audio);

  // The total behind the slash has no place in ID3v1, so "5/12" must arrive as the number 5.
  const std::string b = Mp3("b.mp3", Id3v23Tag({{"TIT2", "From v2"}, {"TRCK", "5/12"}}));
  const std::string audioB = AudioOf(b);
  r = RunCli({"copy", "v2-to-v1", b});
  ASSERT_EQ(r.status, 0) << r.err;
  Json v1json = ShowOne(b)["id3v1"];
  EXPECT_EQ(v1json["title"].string, "From v2");
  EXPECT_EQ(v1json["track"].number, 5);
  EXPECT_EQ(AudioOf(b), audioB);
}

TEST_F(CliJobsTest, CopyReportsFilesWithoutTheSourceTagAndGoesOn) {
  const std::string none = Mp3("a.mp3");
  const std::string has = Mp3("b.mp3", Id3v23Tag({{"TIT2", "T"}}));
  const std::string before = ReadFile(none);

  RunResult r = RunCli({"copy", "v2-to-v1", none, has});
  EXPECT_EQ(r.status, 1);
  // rfind from position 0 is a test for the prefix: the message must start with the program's name
  // and the path as it was given.
  EXPECT_EQ(r.err.rfind("vorel-cli: " + none + ": ", 0), 0u) << r.err;
  // The first line break being the last character proves that there is exactly one line, so the
  // good file is not mentioned.
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
  EXPECT_EQ(ReadFile(none), before);
  // The failing file comes first in the list, so this shows that the run went past it.
  EXPECT_EQ(ShowOne(has)["id3v1"]["title"].string, "T");
}

TEST_F(CliJobsTest, WriteSetsNamedFieldsOnlyAndTransforms) {
  V1Fields v1;
  v1.title = "one";
  v1.artist = "old";
  const std::string a = Mp3("a.mp3", Id3v23Tag({{"TIT2", "first song"}, {"TALB", "album"}}), &v1);
  const std::string b = Mp3("b.mp3", Id3v23Tag({{"TIT2", "second"}}));
  const std::string audio = AudioOf(a);

  // `--set` goes to both tags and `--v2-set` to the ID3v2 tag alone. The fields not named, TIT2,
  // TALB and the ID3v1 title, must come through unchanged.
  RunResult r = RunCli({"write", "--set", "artist=X", "--v2-set", "composer=C", a, b});
  ASSERT_EQ(r.status, 0) << r.err;
  Json ja = ShowOne(a);
  EXPECT_EQ(ja["id3v2"]["byId"]["TPE1"].string, "X");
  EXPECT_EQ(ja["id3v2"]["byId"]["TCOM"].string, "C");
  EXPECT_EQ(ja["id3v2"]["byId"]["TIT2"].string, "first song");
  EXPECT_EQ(ja["id3v2"]["byId"]["TALB"].string, "album");
  EXPECT_EQ(ja["id3v1"]["artist"].string, "X");
  EXPECT_EQ(ja["id3v1"]["title"].string, "one");
  EXPECT_EQ(AudioOf(a), audio);
  // b had no ID3v1 tag; a locked field gives it one.
  Json jb = ShowOne(b);
  EXPECT_EQ(jb["id3v1"]["artist"].string, "X");
  EXPECT_EQ(jb["id3v2"]["byId"]["TIT2"].string, "second");

  // A transform rewrites every unnamed field in the chosen case.
  r = RunCli({"write", "--case", "words", a});
  ASSERT_EQ(r.status, 0) << r.err;
  ja = ShowOne(a);
  // Both tags are transformed, each from its own text: the two titles differed before and still
  // differ afterwards.
  EXPECT_EQ(ja["id3v2"]["byId"]["TIT2"].string, "First Song");
  EXPECT_EQ(ja["id3v1"]["title"].string, "One");

  // An empty text removes the frame.
  r = RunCli({"write", "--v2-set", "album=", a});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ShowOne(a)["id3v2"]["byId"].Find("TALB"), nullptr);
}

TEST_F(CliJobsTest, WriteKeepsTextsThatCp1251CannotHold) {
  const std::string a = Mp3("a.mp3");
  RunResult r = RunCli({"write", "--set", "title=Ёлка 🎄 björk", a});
  ASSERT_EQ(r.status, 0) << r.err;
  Json j = ShowOne(a);
  EXPECT_EQ(j["id3v2"]["byId"]["TIT2"].string, "Ёлка 🎄 björk");
  // Each character that the page lacks becomes one question mark, however many bytes it takes: the
  // tree is four bytes in UTF-8 and gives a single "?". The ID3v2 title keeps the full text.
  EXPECT_EQ(j["id3v1"]["title"].string, "Ёлка ? bj?rk");
}

// --code-page, for any command and anywhere before "--": the page of 8-bit
// tags for reading and for the ID3v1 tag written.
TEST_F(CliJobsTest, CodePageOfEightBitTags) {
  V1Fields v1;
  v1.title = "\xCA\xE8\xED\xEE";  // "Кино" in CP1251
  v1.artist = "Bj\xF6rk";           // "Björk" in CP1252
  const std::string a = Mp3("a.mp3", Id3v23Tag({{"TIT2", "\xCA\xE8\xED\xEE"}}), &v1);
  struct Row {
    std::vector<std::string> options;
    const char* v2Title;
    const char* v1Title;
    const char* v1Artist;
  };
  // Under auto each tag's texts decide: these two speak for both sides, and
  // the ID3v2 tag adds its Cyrillic title.
  const Row rows[] = {
      {{}, "Кино", "Кино", "Bjцrk"},
      {{"--code-page", "auto"}, "Кино", "Кино", "Bjцrk"},
      {{"--code-page=1252"}, "Êèíî", "Êèíî", "Björk"},
      {{"--code-page", "latin1"}, "Êèíî", "Êèíî", "Björk"},
      {{"--code-page", "1251"}, "Кино", "Кино", "Bjцrk"},
  };
  for (const Row& row : rows) {
    std::vector<std::string> args = {"show"};
    args.insert(args.end(), row.options.begin(), row.options.end());
    args.insert(args.end(), {"--json", a});
    RunResult r = RunCli(args);
    ASSERT_EQ(r.status, 0) << r.err;
    Json top;
    std::string error;
    ASSERT_TRUE(ParseJson(r.out, top, error)) << error;
    const Json all = ShowFiles(top);
    ASSERT_EQ(all.array.size(), 1u);
    EXPECT_EQ(all.array[0]["id3v2"]["byId"]["TIT2"].string, row.v2Title);
    EXPECT_EQ(all.array[0]["id3v1"]["title"].string, row.v1Title);
    EXPECT_EQ(all.array[0]["id3v1"]["artist"].string, row.v1Artist);
  }
  // An unknown page and an option with its value missing are both usage errors.
  EXPECT_EQ(RunCli({"show", "--code-page", "koi8", a}).status, 2);
  EXPECT_EQ(RunCli({"show", a, "--code-page"}).status, 2);

  // Written in the chosen page; under auto in 1251 only for Cyrillic.
  const std::string b = Mp3("b.mp3");
  ASSERT_EQ(RunCli({"--code-page", "1252", "write", "--set", "title=Кино Café", b}).status, 0);
  std::string bytes = ReadFile(b);
  // The ID3v1 title starts 3 bytes into the 128-byte block, which is 125 bytes from the end of the
  // file. Page 1252 has no Cyrillic, so the four letters become "?", while "é" is the byte E9; the
  // zero behind it shows where the text ends.
  EXPECT_EQ(bytes.substr(bytes.size() - 125, 10), std::string("???? Caf\xE9\0", 10));
  ASSERT_EQ(RunCli({"write", "--set", "title=Café", b}).status, 0);
  bytes = ReadFile(b);
  // Page 1251 has no "é", so finding E9 here shows that auto took a Western page for a text
  // without Cyrillic.
  EXPECT_EQ(bytes.substr(bytes.size() - 125, 5), std::string("Caf\xE9\0", 5));
}

// "--translit repair" mends texts once decoded in the wrong code page in
// both tags, and leaves a Western text alone.
TEST_F(CliJobsTest, WriteRepairsTheCodePage) {
  V1Fields v1;
  v1.title = "\xC3\xF0\xF3\xEF\xEF\xE0";  // "Группа" in CP1251
  const std::string a =
      Mp3("a.mp3", Id3v23Tag({{"TIT2", "Ãðóïïà êðîâè"}, {"TPE1", "Sigur Rós"}, {"TALB", "ÐšÐ¸Ð½Ð¾"}}), &v1);
  // The ID3v2 texts are garbled Unicode (UTF-8 under encoding 0); the ID3v1
  // title reads right already and stays.
  RunResult r = RunCli({"write", "--translit", "repair", a});
  ASSERT_EQ(r.status, 0) << r.err;
  Json j = ShowOne(a);
  EXPECT_EQ(j["id3v2"]["byId"]["TIT2"].string, "Группа крови");
  EXPECT_EQ(j["id3v2"]["byId"]["TPE1"].string, "Sigur Rós");
  EXPECT_EQ(j["id3v2"]["byId"]["TALB"].string, "Кино");
  EXPECT_EQ(j["id3v1"]["title"].string, "Группа");
  // A word that `--translit` does not know is a usage error.
  EXPECT_EQ(RunCli({"write", "--translit", "mend", a}).status, 2);
}

// --v2-text: UTF-16 beyond ASCII by default, code page 1251 where it holds
// the text for old players; ASCII under encoding 0 either way.
TEST_F(CliJobsTest, V2TextOptionChoosesTheFormOfTheWrittenFrames) {
  using namespace std::string_literals;
  // Encoding byte 1, the byte order mark FF FE, then two bytes for each letter, low byte first: 1
  // + 2 + 4 * 2 = 11 bytes. The `s` suffix matters in this test, since a plain literal would end
  // at its first zero byte.
  const std::string kino16 = "\x01\xFF\xFE\x1A\x04\x38\x04\x3D\x04\x3E\x04"s;
  // The rows compare raw frame bytes, because show decodes either form to the same text and could
  // not tell them apart. "é" is the case in which old-players still has to fall back to UTF-16, as
  // page 1251 lacks it.
  const struct {
    const char* name;
    std::vector<std::string> options;
    std::string title;
    std::string frameBody;  // of the written TIT2
  } rows[] = {
      {"default_utf16", {}, "Кино", kino16},
      {"unicode_utf16", {"--v2-text", "unicode"}, "Кино", kino16},
      {"old_players_cp1251", {"--v2-text=old-players"}, "Кино", "\0\xCA\xE8\xED\xEE"s},
      {"old_players_beyond_cp1251", {"--v2-text", "old-players"}, "é", "\x01\xFF\xFE\xE9\0"s},
      {"old_players_ascii", {"--v2-text", "old-players"}, "Song", "\0Song"s},
  };
  for (const auto& row : rows) {
    const std::string a = Mp3("a.mp3");
    std::vector<std::string> args = {"write", "--set", "title=" + row.title};
    args.insert(args.end(), row.options.begin(), row.options.end());
    args.push_back(a);
    const RunResult r = RunCli(args);
    ASSERT_EQ(r.status, 0) << row.name << r.err;
    const std::string bytes = ReadFile(a);
    const std::size_t at = bytes.find("TIT2");
    ASSERT_NE(at, std::string::npos) << row.name;
    // A frame header is 10 bytes: the ID, four size bytes and two flag bytes. Only the lowest size
    // byte, at offset 7, is read, which is enough for these short titles; a row with a long title
    // would need the other three as well.
    EXPECT_EQ(bytes.substr(at + 10, static_cast<unsigned char>(bytes[at + 7])), row.frameBody)
        << row.name;
  }
  // copy and tags-from-names take it too.
  V1Fields v1{"\xCA\xE8\xED\xEE", "", "", "", "", 1, 255};  // "Кино" in code page 1251
  const std::string b = Mp3("b.mp3", {}, &v1);
  ASSERT_EQ(RunCli({"copy", "v1-to-v2", "--v2-text", "old-players", b}).status, 0);
  // The size is 5: the encoding byte 0 and four letters of one byte each. Between the size and the
  // body stand the two flag bytes.
  EXPECT_NE(ReadFile(b).find("TIT2\0\0\0\x05\0\0\0\xCA\xE8\xED\xEE"s), std::string::npos);
  const std::string c = Mp3("01 - Кино.mp3");
  // The name itself is UTF-8, so the letters have to be converted to page 1251 on their way into
  // the frame.
  ASSERT_EQ(RunCli({"tags-from-names", "--mask", "%0 - %1", "--tags", "v2", "--apply", "--v2-text",
                    "old-players", c})
                .status,
            0);
  EXPECT_NE(ReadFile(c).find("TIT2\0\0\0\x05\0\0\0\xCA\xE8\xED\xEE"s), std::string::npos);

  // The file is a real one, so the failure can come only from the option's value.
  const RunResult bad = RunCli({"write", "--set", "title=x", "--v2-text", "latin1", Mp3("d.mp3")});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("unknown --v2-text form 'latin1'"), std::string::npos) << bad.err;
}

TEST_F(CliJobsTest, WriteRemovesTags) {
  V1Fields v1;
  v1.title = "t";
  const std::string a = Mp3("a.mp3", Id3v23Tag({{"TIT2", "x"}}), &v1);
  const std::string audio = AudioOf(a);

  RunResult r = RunCli({"write", "--remove-v1", a});
  ASSERT_EQ(r.status, 0) << r.err;
  Json j = ShowOne(a);
  // A removed tag shows as Null, not as an object with empty fields.
  EXPECT_EQ(j["id3v1"].type, Json::Null);
  EXPECT_EQ(j["id3v2"]["byId"]["TIT2"].string, "x");

  // "--set" beside a removal sets the field in the tag that stays.
  r = RunCli({"write", "--remove-v1", "--set", "title=kept", a});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ShowOne(a)["id3v2"]["byId"]["TIT2"].string, "kept");
  EXPECT_EQ(ShowOne(a)["id3v1"].type, Json::Null);

  r = RunCli({"write", "--remove-v2", a});
  ASSERT_EQ(r.status, 0) << r.err;
  // With both tags gone the file must be the bare audio, byte for byte, with no padding left in
  // front.
  EXPECT_EQ(ReadFile(a), audio);
}

TEST_F(CliJobsTest, WriteFailureIsReportedAndTheRunGoesOn) {
  const std::string ro = Mp3("a.mp3", Id3v23Tag({{"TIT2", "x"}}));
  const std::string rw = Mp3("b.mp3", Id3v23Tag({{"TIT2", "y"}}));
  ::chmod(ro.c_str(), 0444);
  const std::string before = ReadFile(ro);

  RunResult r = RunCli({"write", "--set", "title=New", ro, rw});
  EXPECT_EQ(r.status, 1);
  // The message names the file that failed, and the writable file behind it in the list must still
  // get its new title.
  EXPECT_EQ(r.err.rfind("vorel-cli: " + ro + ": ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("Permission denied"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(ro), before);
  // A failed write must not leave a file with "~" added to its name.
  EXPECT_FALSE(Exists(ro + "~"));
  EXPECT_EQ(ShowOne(rw)["id3v2"]["byId"]["TIT2"].string, "New");
}

TEST_F(CliJobsTest, WritesOfManyFilesReportInListOrder) {
  // The writes of independent files overlap; what is printed must not.
  std::vector<std::string> paths;
  for (int i = 0; i < 24; ++i) {
    // Numbers from 10 to 33 have two digits throughout, so sorting by name gives the order of
    // `paths`; file i of the folder's listing is then paths[i].
    paths.push_back(Mp3("f" + std::to_string(10 + i) + ".mp3", Id3v23Tag({{"TIT2", "t"}})));
  }
  // Three failures spread over the list, so that messages from overlapping writes would have a
  // chance to come out of order.
  for (int i : {3, 11, 20}) ::chmod(paths[static_cast<std::size_t>(i)].c_str(), 0444);

  RunResult r = RunCli({"write", "--set", "artist=A", dir.path()});
  EXPECT_EQ(r.status, 1);
  std::string expected;
  for (int i : {3, 11, 20}) {
    expected += "vorel-cli: " + paths[static_cast<std::size_t>(i)] + ": ";
  }
  std::string got;
  for (std::size_t at = 0; at < r.err.size();) {
    // Cuts each line down to the part in front of the reason. The search finds ".mp3: " and the 4
    // steps over ".mp3", so the piece kept ends with ": ", as in "vorel-cli: <folder>/f13.mp3: "
    // for index 3. The next line starts behind the line break.
    const std::size_t reason = r.err.find(".mp3: ", at) + 4;
    got += r.err.substr(at, reason + 2 - at);
    at = r.err.find('\n', at) + 1;
  }
  EXPECT_EQ(got, expected) << r.err;
  Json all = ShowJson({dir.path()});
  ASSERT_EQ(all.array.size(), 24u);
  for (std::size_t i = 0; i < 24; ++i) {
    const bool readOnly = i == 3 || i == 11 || i == 20;
    // The files with write permission must have been written although others in the same run
    // failed.
    EXPECT_EQ(all.array[i]["id3v2"]["byId"].Find("TPE1") != nullptr, !readOnly) << i;
  }
}

TEST_F(CliJobsTest, WritesGoOnWhenNoFurtherThreadMayStart) {
  // As an ordinary user allowed two processes, the program and one more
  // thread: the job runs on the threads that start instead of aborting.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become an ordinary user";
  // The run happens as another user, who must be able to create files in this folder.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  std::vector<std::string> files;
  for (const char* name : {"1.mp3", "2.mp3", "3.mp3", "4.mp3"}) {
    files.push_back(Mp3(name, Id3v23Tag({{"TIT2", "old"}})));
    // Files of that user: a rewrite keeps the owner.
    ASSERT_EQ(::chown(files.back().c_str(), 65534, 65534), 0);
  }
  // The limit counts a user's threads, not just processes: 1 leaves room for the program's first
  // thread alone, 2 for one more.
  for (rlim_t limit : {rlim_t{1}, rlim_t{2}}) {
    SCOPED_TRACE(limit);
    // The title differs from round to round, so the second check cannot pass on what the first
    // round wrote.
    const std::string title = "limit " + std::to_string(limit);
    std::vector<std::string> args = {VOREL_CLI_PATH, "write", "--set", "title=" + title};
    args.insert(args.end(), files.begin(), files.end());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const rlimit processes{limit, limit};
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      // A leak check at exit needs a thread of its own, which the limit forbids.
      const char* asan = std::getenv("ASAN_OPTIONS");
      ::setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str(), 1);
      const int devNull = ::open("/dev/null", O_WRONLY);
      ::dup2(devNull, 1);
      ::dup2(devNull, 2);
      // The user must change after the files are set up and before the program starts, because
      // Linux does not hold root to this limit. If any step fails, the child leaves with 127
      // through _exit, which skips the exit handlers it inherited from the test process.
      if (::setrlimit(RLIMIT_NPROC, &processes) == 0 && testsupport::BecomeNobody())
        ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // An abort, as from an uncaught exception of a thread that cannot start, would end the child
    // by a signal and be caught here.
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    for (const std::string& f : files) EXPECT_EQ(ShowOne(f)["id3v2"]["byId"]["TIT2"].string, title);
  }
  // The four names alone: no temporary file may remain beside them.
  EXPECT_EQ(ListNames(dir.path()), (std::vector<std::string>{"1.mp3", "2.mp3", "3.mp3", "4.mp3"}));
}

TEST_F(CliJobsTest, OneFileNamedTwiceIsWrittenOneStepAfterTheOther) {
  const std::string a = Mp3("a.mp3", Id3v23Tag({{"TIT2", "song"}}));
  ASSERT_EQ(::link(a.c_str(), (dir / "hard.mp3").c_str()), 0);
  const std::string audio = AudioOf(a);

  // Three arguments, one file: the path twice and a hard link to it. Writes to different files may
  // overlap, so these must be recognized as the same file and take turns. The artist stays "Band"
  // because `--case` leaves a field that is set by name as it was typed.
  RunResult r = RunCli({"write", "--set", "artist=Band", "--case", "upper", a, dir / "hard.mp3", a});
  ASSERT_EQ(r.status, 0) << r.err;
  Json frames = ShowOne(a)["id3v2"]["byId"];
  EXPECT_EQ(frames["TIT2"].string, "SONG");
  EXPECT_EQ(frames["TPE1"].string, "Band");
  EXPECT_EQ(AudioOf(a), audio);
  EXPECT_EQ(ListNames(dir.path()), (std::vector<std::string>{"a.mp3", "hard.mp3"}));
}

TEST_F(CliJobsTest, RenamePreviewChangesNothingApplyRenames) {
  const std::string a = Mp3("x1.mp3", Id3v23Tag({{"TRCK", "3"}, {"TIT2", "Song"}, {"TPE1", "Band"}}));
  const std::string b = Mp3("x2.MP3", Id3v23Tag({{"TRCK", "4"}, {"TIT2", "AC/DC: Live?"}}));
  const std::vector<std::string> before = ListNames(dir.path());

  RunResult preview = RunCli({"rename", "--mask", "%0. %1 - %2", "--tags", "v2", dir.path()});
  ASSERT_EQ(preview.status, 0) << preview.err;
  // The first file gives all three fields. The second has no artist, so its "%2" stays in the name
  // as it is; "/", ":" and "?" are dropped from its title, and the extension comes out in lower
  // case.
  EXPECT_EQ(preview.out, a + " -> 3. Song - Band.mp3\n" + b + " -> 4. ACDC Live - %2.mp3\n");
  EXPECT_EQ(ListNames(dir.path()), before);

  RunResult apply =
      RunCli({"rename", "--mask", "%0. %1 - %2", "--tags", "v2", "--apply", dir.path()});
  ASSERT_EQ(apply.status, 0) << apply.err;
  // Applying prints the same lines as the preview, so the preview can be relied on to show what
  // will happen.
  EXPECT_EQ(apply.out, preview.out);
  EXPECT_EQ(ListNames(dir.path()),
            (std::vector<std::string>{"3. Song - Band.mp3", "4. ACDC Live - %2.mp3"}));
}

// A new name never takes a file out of its folder or out of sight: the
// preview shows why, and the run leaves the file as it is.
TEST_F(CliJobsTest, NamesThatLeaveTheFolderOrHideTheFileAreRefused) {
  // `--replace` is how a "/" gets into a name here, since one that comes from a tag is dropped.
  // The `shown` column has the extension added: ".." becomes "...mp3" and an empty name ".mp3",
  // though the reason speaks of the name without it.
  const struct Row {
    const char* name;
    std::vector<std::string> args;  // the file goes last
    std::string input;
    std::string shown;  // the new name in the preview
    std::string reason;
  } rows[] = {
      {"slash", {"rename", "--mask", "%1", "--replace", " - ", "/"}, "", "x/y.mp3",
       "the new name holds \"/\", which would move the file out of its folder"},
      {"dot_dot", {"rename", "--mask", "%1", "--replace", "x - y", ".."}, "", "...mp3",
       "the new name is \"..\", which names a folder"},
      {"dot", {"rename", "--mask", "%1", "--replace", "x - y", "."}, "", "..mp3",
       "the new name is \".\", which names a folder"},
      {"empty", {"rename", "--mask", "%1", "--replace", "x - y", ""}, "", ".mp3",
       "the new name is empty"},
      {"leading_dot", {"rename", "--mask", ".%1"}, "", ".x - y.mp3",
       "the new name starts with \".\", which would hide the file"},
      {"list_leading_dot", {"rename-from-list", "--names", "-"}, ".hidden\n", ".hidden.mp3",
       "the new name starts with \".\", which would hide the file"},
      {"list_dot_dot", {"rename-from-list", "--names", "-"}, "..\n", "...mp3",
       "the new name is \"..\", which names a folder"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string a = Mp3("a.mp3", Id3v23Tag({{"TIT2", "x - y"}}));
    std::vector<std::string> args = row.args;
    args.push_back(a);
    RunResult r = RunCli(args, row.input);
    // In a preview a refusal is only information: it stands on the file's own line and the status
    // stays 0. With `--apply` it becomes an error on standard error with status 1.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, a + " -> " + row.shown + " (refused: " + row.reason + ")\n");
    // Put in front of the last argument, so that the file stays last.
    args.insert(args.end() - 1, "--apply");
    r = RunCli(args, row.input);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "vorel-cli: " + a + ": " + row.reason + "\n");
    EXPECT_EQ(ListNames(dir.path()), std::vector<std::string>{"a.mp3"});
  }
}

TEST_F(CliJobsTest, RenameNeverReplacesAFile) {
  // Both files get the name "Same"; a third file already holds it.
  const std::string a = Mp3("a.mp3", Id3v23Tag({{"TIT2", "Same"}}));
  const std::string b = Mp3("b.mp3", Id3v23Tag({{"TIT2", "Same"}}));
  const std::string a2 = Mp3("c.mp3", Id3v23Tag({{"TIT2", "Other"}}));
  const std::string bBytes = ReadFile(b);

  RunResult r = RunCli({"rename", "--mask", "%1", "--tags", "v2", "--apply", a, b, a2});
  EXPECT_EQ(r.status, 1);
  // The first file in the list gets the name. The second is refused and keeps its own name and
  // bytes, and the one behind it is still renamed; standard output lists only the renames that
  // were done.
  EXPECT_EQ(r.out, a + " -> Same.mp3\n" + a2 + " -> Other.mp3\n");
  EXPECT_EQ(r.err.rfind("vorel-cli: " + b + ": ", 0), 0u) << r.err;
  EXPECT_EQ(ListNames(dir.path()), (std::vector<std::string>{"Other.mp3", "Same.mp3", "b.mp3"}));
  EXPECT_EQ(ReadFile(b), bBytes);
}

TEST_F(CliJobsTest, PreviewsReportAMissingFileOnceWithOrWithoutApply) {
  const std::string a = Mp3("a.mp3", Id3v23Tag({{"TIT2", "Song"}}));
  const std::string gone = dir / "01. gone.mp3";
  struct Row {
    std::vector<std::string> args;
    std::string input = {};
  };
  // The missing file stands first, so each command has to get past it. The row that renames a.mp3
  // must stay last, as the others expect it under its first name. In the list row the line "x"
  // belongs to the missing file and "Song" to a.mp3.
  for (const Row& row :
       {Row{{"rename", "--mask", "%1", gone, a}},
        Row{{"tags-from-names", "--mask", "%0. %1", gone, a}},
        Row{{"tags-from-names", "--mask", "%0. %1", "--apply", gone, a}},
        Row{{"rename-from-list", "--names", "-", gone, a}, "x\nSong\n"},
        Row{{"rename", "--mask", "%1", "--apply", gone, a}}}) {  // renames a last
    SCOPED_TRACE(row.args[0] + " " + row.args[3]);
    RunResult r = RunCli(row.args, row.input);
    EXPECT_EQ(r.status, 1);
    // Comparing the whole text catches a second report of the same file, which could arise if
    // preview and apply both complained.
    EXPECT_EQ(r.err, "vorel-cli: " + gone + ": No such file or directory\n");
  }
  EXPECT_TRUE(Exists(dir / "Song.mp3"));
}

TEST_F(CliJobsTest, RenameNumbersInListOrder) {
  // Created out of order on purpose: the numbers have to follow the sorted listing of the folder.
  Mp3("b.mp3");
  Mp3("a.mp3");
  Mp3("c.mp3");
  RunResult r = RunCli({"rename", "--mask", "%7 %6", "--start", "1", "--step", "2", "--digits",
                        "2", "--apply", dir.path()});
  ASSERT_EQ(r.status, 0) << r.err;
  // "%7" is the running number and "%6" the old name. Starting at 1 with step 2 and two digits
  // gives 01, 03 and 05.
  EXPECT_EQ(ListNames(dir.path()), (std::vector<std::string>{"01 a.mp3", "03 b.mp3", "05 c.mp3"}));

  // Random numbering gives the same set of numbers in some order.
  r = RunCli({"rename", "--mask", "%7", "--random", "--start", "1", "--apply", dir.path()});
  ASSERT_EQ(r.status, 0) << r.err;
  // The listing is sorted, so it checks that 1, 2 and 3 are each used once, whichever file got
  // which.
  EXPECT_EQ(ListNames(dir.path()), (std::vector<std::string>{"1.mp3", "2.mp3", "3.mp3"}));
}

TEST_F(CliJobsTest, TagsFromNamesPreviewAndApply) {
  const std::string a = Mp3("01. Song.mp3", Id3v23Tag({{"TIT2", "Old"}}));
  const std::string before = ReadFile(a);
  // Every field has its line, also when it stays empty; the album comes from `--fix`, not from the
  // name. The same text is expected from the preview and from the applied run.
  const std::string expected = a +
                               "\n  Track   01\n  Title   Song\n  Artist  \n  Album   Live\n"
                               "  Year    \n  Comm    \n";

  RunResult preview = RunCli({"tags-from-names", "--mask", "%0. %1", "--method", "prefer-name",
                              "--tags", "v2", "--fix", "album=Live", a});
  ASSERT_EQ(preview.status, 0) << preview.err;
  EXPECT_EQ(preview.out, expected);
  EXPECT_EQ(ReadFile(a), before);

  RunResult apply = RunCli({"tags-from-names", "--mask", "%0. %1", "--method", "prefer-name",
                            "--tags", "v2", "--fix", "album=Live", "--apply", a});
  ASSERT_EQ(apply.status, 0) << apply.err;
  EXPECT_EQ(apply.out, expected);
  Json frames = ShowOne(a)["id3v2"]["byId"];
  EXPECT_EQ(frames["TRCK"].string, "01");
  EXPECT_EQ(frames["TIT2"].string, "Song");
  EXPECT_EQ(frames["TALB"].string, "Live");

  // The default method keeps what the file holds.
  const std::string b = Mp3("02. New.mp3", Id3v23Tag({{"TIT2", "Kept"}}));
  RunResult keep = RunCli({"tags-from-names", "--mask", "%0. %1", "--tags", "v2", "--apply", b});
  ASSERT_EQ(keep.status, 0) << keep.err;
  // The name offers "New", but the title already in the file wins unless `--method` says
  // otherwise.
  EXPECT_EQ(ShowOne(b)["id3v2"]["byId"]["TIT2"].string, "Kept");
}

TEST_F(CliJobsTest, TagsFromNamesUsePathSeesTheAbsolutePath) {
  ::mkdir((dir / "Band").c_str(), 0755);
  ::mkdir((dir / "Band/Album").c_str(), 0755);
  Mp3("Band/Album/01. Song.mp3");
  // Blanks stand for the folder prefix, one for each character.
  const std::string mask = std::string(dir.path().size() + 1, ' ') + "%2/%3/%0. %1";

  RunResult r = RunCli({"tags-from-names", "--use-path", "--mask", mask, "--tags", "v2",
                        "--apply", "./Band/Album/01. Song.mp3"},
                       {}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  // The absolute path serves for matching the mask; the output still shows the path as it was
  // given.
  EXPECT_EQ(r.out.rfind("./Band/Album/01. Song.mp3\n", 0), 0u) << r.out;
  Json frames = ShowOne(dir / "Band/Album/01. Song.mp3")["id3v2"]["byId"];
  EXPECT_EQ(frames["TPE1"].string, "Band");
  EXPECT_EQ(frames["TALB"].string, "Album");
  EXPECT_EQ(frames["TRCK"].string, "01");
  EXPECT_EQ(frames["TIT2"].string, "Song");
}

TEST_F(CliJobsTest, RenameFromListReadsStandardInput) {
  Mp3("a.mp3");
  Mp3("b.mp3");
  Mp3("c.mp3");
  Mp3("d.mp3");
  const std::string names = "x?y:z\n\n???\n";  // d.mp3 has no line

  RunResult preview = RunCli({"rename-from-list", "--names", "-", dir.path()}, names);
  ASSERT_EQ(preview.status, 0) << preview.err;
  EXPECT_NE(preview.out.find(dir / "a.mp3" + " -> xyz.mp3\n"), std::string::npos) << preview.out;
  EXPECT_EQ(ListNames(dir.path()),
            (std::vector<std::string>{"a.mp3", "b.mp3", "c.mp3", "d.mp3"}));

  RunResult apply = RunCli({"rename-from-list", "--names", "-", "--apply", dir.path()}, names);
  ASSERT_EQ(apply.status, 0) << apply.err;
  // Files that keep their names are not mentioned at all.
  EXPECT_EQ(apply.out, dir / "a.mp3" + " -> xyz.mp3\n");
  EXPECT_EQ(ListNames(dir.path()),
            (std::vector<std::string>{"b.mp3", "c.mp3", "d.mp3", "xyz.mp3"}));
}

TEST_F(CliJobsTest, RenameFromListNamesFileAndCollisions) {
  Mp3("a.mp3");
  Mp3("b.mp3");
  WriteFile(dir / "list.txt", "same\nsame\n");
  RunResult r =
      RunCli({"rename-from-list", "--names", dir / "list.txt", "--apply", dir / "a.mp3", dir / "b.mp3"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("vorel-cli: " + dir / "b.mp3" + ": ", 0), 0u) << r.err;
  // The first "same" is taken by a.mp3, so b.mp3 stays as it is. The list file lies in the same
  // folder but was not among the arguments, and must remain.
  EXPECT_EQ(ListNames(dir.path()), (std::vector<std::string>{"b.mp3", "list.txt", "same.mp3"}));

  RunResult missing = RunCli({"rename-from-list", "--names", dir / "nope.txt", dir / "b.mp3"});
  EXPECT_EQ(missing.status, 1);
  // When the list itself cannot be read, the message names the list, not a music file.
  EXPECT_EQ(missing.err,
            "vorel-cli: " + dir / "nope.txt" + ": No such file or directory\n");
}

// One run of the names command: `args` follow the word "names", `in` is its standard input, and
// `out` must match the output exactly. `name` becomes part of the test's name, so it has to be
// unique and made of letters and digits.
struct NamesRow {
  const char* name;
  std::vector<std::string> args;
  std::string in;
  std::string out;
};

class CliNamesTest : public ::testing::TestWithParam<NamesRow> {};

TEST_P(CliNamesTest, StandardInputToStandardOutput) {
  const NamesRow& row = GetParam();
  std::vector<std::string> args = {"names"};
  args.insert(args.end(), row.args.begin(), row.args.end());
  RunResult r = RunCli(args, row.in);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, row.out);
  // Nothing may appear on standard error, not even a warning beside correct output.
  EXPECT_EQ(r.err, "");
}

// A few rows fix edge cases. Empty input still counts as one line and is numbered. Cutting more
// characters than a line has leaves an empty line, not an error. cut-ends counts characters, so
// "дё" loses its last letter and not one byte. "--" ends the options, which lets "-x" be the text
// to replace.
INSTANTIATE_TEST_SUITE_P(
    Table, CliNamesTest,
    ::testing::Values(
        NamesRow{"NumberDefaults", {"number"}, "a\nb\n", "0. a\n1. b\n"},
        NamesRow{"NumberWidthAndText", {"number", "--start", "1", "--width", "2", "--text-after", " - "},
                 "a\nb\n", "01 - a\n02 - b\n"},
        NamesRow{"NumberStep", {"number", "--start=0", "--step=5", "--width=3"}, "a\nb\nc\n",
                 "000. a\n005. b\n010. c\n"},
        NamesRow{"NumberEmptyInput", {"number"}, "", "0. \n"},
        NamesRow{"Tidy", {"tidy"}, "  a \t b  \n\n\n c\n", "a b\nc\n"},
        NamesRow{"TidyKeepsABlankLineBetween", {"tidy"}, "a\n \nb\n", "a\n\nb\n"},
        NamesRow{"CutStarts", {"cut-starts", "3"}, "abc\nde\n", "\n\n"},
        NamesRow{"CutEndsCountsCharacters", {"cut-ends", "1"}, "abc\nдё\n", "ab\nд\n"},
        NamesRow{"Replace", {"replace", "_", " "}, "a_b\nc_d\n", "a b\nc d\n"},
        NamesRow{"ReplaceJoinsLines", {"replace", "\n", " - "}, "a\nb\nc\n", "a - b - c\n"},
        NamesRow{"ReplaceWhatLooksLikeAnOption", {"replace", "--", "-x", "+"}, "a-xb\n", "a+b\n"},
        NamesRow{"CrLfInputWorksToo", {"number", "--width", "0"}, "a\r\nb\r\n", "0. a\n1. b\n"},
        // "Песня" in code page 1251 comes out as UTF-8 from every operation.
        NamesRow{"Cp1251InputTidy", {"tidy"}, "\xCF\xE5\xF1\xED\xFF\n", "Песня\n"},
        NamesRow{"Cp1251InputCutStarts", {"cut-starts", "1"}, "\xCF\xE5\xF1\xED\xFF\n", "есня\n"}),
    [](const ::testing::TestParamInfo<NamesRow>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vorel::clitest
