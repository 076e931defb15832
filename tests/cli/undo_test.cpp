// SPDX-License-Identifier: GPL-3.0-or-later
// vorel-cli undo: every kind of run undone by a later process, byte for
// byte; files changed since the run are named and left alone; an undo killed
// at any of its writing calls leaves each file as the run left it or as it
// was before, and a second undo finishes the job.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "support/env.h"
#include "tests/support/ogg_bytes.h"

namespace vorel::clitest {
namespace {

using Files = std::map<std::string, std::string>;

const V1Fields OldV1{"v1 title", "v1 artist", "v1 album", "2001", "note", 4, 17};

std::string Song(const std::string& title, std::size_t padding, bool v1 = true,
                 const std::string& carried = {}) {
  std::vector<std::pair<std::string, std::string>> frames = {{"TIT2", title}, {"TPE1", "Artist"}};
  if (!carried.empty()) frames.push_back({"PRIV", carried});
  return Id3v23Tag(frames, padding) + MpegFrames(30) + (v1 ? Id3v1Block(OldV1) : "");
}

// A picture-sized frame that no edit touches.
std::string Cover() {
  std::string bytes(300000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 131) >> 3);
  return bytes;
}

Files Snapshot(const std::string& folder) {
  Files files;
  for (const std::string& name : ListNames(folder)) files[name] = ReadFile(folder + "/" + name);
  return files;
}

class UndoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state_ = std::make_unique<testsupport::ScopedEnv>("XDG_STATE_HOME", (dir / "state").c_str());
  }
  // A music folder of its own holding `files`.
  std::string Music(const std::string& name, const Files& files) {
    const std::string music = dir / name;
    EXPECT_EQ(::mkdir(music.c_str(), 0755), 0);
    for (const auto& [file, bytes] : files) WriteFile(music + "/" + file, bytes);
    return music;
  }
  std::vector<std::string> WithPaths(std::vector<std::string> args, const std::string& music,
                                     const Files& files) {
    for (const auto& [name, bytes] : files) args.push_back(music + "/" + name);
    return args;
  }
  TempFolder dir;
  std::unique_ptr<testsupport::ScopedEnv> state_;
};

TEST_F(UndoTest, EveryKindOfRunIsUndoneByALaterProcessByteForByte) {
  const std::string names = dir / "names.txt";
  WriteFile(names, "First\nSecond\n");
  struct Row {
    const char* what;
    std::vector<std::string> args;  // the paths follow
    Files files;
    const char* listed;  // how --list names the run
  } rows[] = {
      {"write in place", {"write", "--set", "title=New", "--set", "year=1999"},
       {{"a.mp3", Song("old", 512)}, {"b.mp3", Song("other", 512, false)}},
       "write"},
      {"write that outgrows the tag", {"write", "--set", "title=A title far longer than the old one"},
       {{"a.mp3", Song("old", 0)}, {"b.mp3", Song("x", 4, false)}},
       "write"},
      {"write beside a cover", {"write", "--set", "album=Singles"},
       {{"a.mp3", Song("old", 256, true, Cover())}},
       "write"},
      {"tags removed", {"write", "--remove-v2", "--remove-v1"},
       {{"a.mp3", Song("old", 128, true, Cover())}, {"b.mp3", Song("x", 0, false)}},
       "write"},
      {"copy v1 to v2", {"copy", "v1-to-v2"},
       {{"a.mp3", MpegFrames(30) + Id3v1Block(OldV1)}, {"b.mp3", Song("old", 600)}},
       "copy --v1-to-v2"},
      {"copy v2 to v1", {"copy", "v2-to-v1"},
       {{"a.mp3", Song("old", 64, false)}, {"b.mp3", Song("A title longer than thirty letters", 0)}},
       "copy --v2-to-v1"},
      {"tags from names", {"tags-from-names", "--mask", "%0. %1", "--method", "name-only", "--apply"},
       {{"1. Alpha.mp3", Song("old", 512)}, {"2. A much longer title than the tag holds.mp3", Song("o", 0)}},
       "tags-from-names"},
      {"rename by mask", {"rename", "--mask", "%1 (%0)", "--apply"},
       {{"a.mp3", Song("One", 0)}, {"b.mp3", Song("Two", 0)}},
       "rename"},
      {"rename from a list", {"rename-from-list", "--names", names, "--apply"},
       {{"a.mp3", Song("One", 0)}, {"b.mp3", Song("Two", 0)}},
       "rename-from-list"},
  };
  int n = 0;
  for (const Row& row : rows) {
    const std::string music = Music("music" + std::to_string(++n), row.files);
    const RunResult run = RunCli(WithPaths(row.args, music, row.files));
    ASSERT_EQ(run.status, 0) << row.what << ": " << run.err;
    EXPECT_EQ(run.err, "") << row.what;
    ASSERT_NE(Snapshot(music), row.files) << row.what << ": the run changed nothing";

    const RunResult list = RunCli({"undo", "--list"});
    EXPECT_EQ(list.status, 0) << row.what;
    EXPECT_NE(list.out.find("  " + std::string(row.listed) + ", " + std::to_string(row.files.size()) +
                            " file"),
              std::string::npos)
        << row.what << ": " << list.out;

    const RunResult undo = RunCli({"undo"});
    EXPECT_EQ(undo.status, 0) << row.what << ": " << undo.err;
    EXPECT_EQ(Snapshot(music), row.files) << row.what << "\n" << undo.out;
    // The run left the record: a second undo has nothing to take.
    EXPECT_EQ(RunCli({"undo", "--list"}).out, "") << row.what;
  }
  EXPECT_EQ(RunCli({"undo"}).status, 2);
}

// An Ogg file's comment written in place goes back byte for byte; one
// whose pages are laid out anew (its later pages renumbered) cannot be, and
// the run says so.
TEST_F(UndoTest, AnOggCommentInPlaceIsUndoneAndARelaidStreamSaysItCannotBe) {
  testsupport::OggFileLayout padded;
  padded.comments = {"TITLE=Old", "ARTIST=Someone"};
  padded.padding = 200;
  testsupport::OggFileLayout tight;
  tight.comments = {"TITLE=Old"};
  tight.headerSegments = 1;  // the comment over many pages: a longer one takes more
  const Files files = {{"padded.ogg", testsupport::OggFileBytes(padded)},
                       {"tight.ogg", testsupport::OggFileBytes(tight)}};
  const std::string music = Music("music", files);
  const RunResult run = RunCli(
      WithPaths({"write", "--set", "title=" + std::string(100, 'n')}, music, files));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("tight.ogg: cannot be undone"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("padded.ogg"), std::string::npos) << run.err;
  ASSERT_NE(ReadFile(music + "/tight.ogg"), files.at("tight.ogg"));
  const std::string tightAfter = ReadFile(music + "/tight.ogg");

  const RunResult undo = RunCli({"undo"});
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_EQ(ReadFile(music + "/padded.ogg"), files.at("padded.ogg"));
  EXPECT_EQ(ReadFile(music + "/tight.ogg"), tightAfter);
}

TEST_F(UndoTest, RunsAreUndoneOneAfterTheOtherNewestFirst) {
  const Files files = {{"a.mp3", Song("old", 300)}, {"b.mp3", Song("old", 0)}};
  const std::string music = Music("music", files);
  ASSERT_EQ(RunCli(WithPaths({"write", "--set", "title=First edit"}, music, files)).status, 0);
  const Files afterFirst = Snapshot(music);
  ASSERT_EQ(RunCli({"write", "--set", "title=A second edit, longer than the padding",
                    music + "/b.mp3"})
                .status,
            0);
  ASSERT_EQ(RunCli(WithPaths({"rename", "--mask", "%1", "--apply"}, music, files)).status, 0);

  EXPECT_EQ(RunCli({"undo"}).status, 0);  // the rename
  EXPECT_EQ(RunCli({"undo"}).status, 0);  // the second edit
  EXPECT_EQ(Snapshot(music), afterFirst);
  EXPECT_EQ(RunCli({"undo"}).status, 0);
  EXPECT_EQ(Snapshot(music), files);
}

TEST_F(UndoTest, AFileChangedSinceTheRunIsNamedAndLeftAlone) {
  const Files files = {{"kept.mp3", Song("Kept", 512)}, {"touched.mp3", Song("Touched", 512)}};
  struct Row {
    const char* what;
    std::vector<std::string> run;
    // What another program does to touched.mp3 (or what became of it);
    // the name it then has.
    std::string (*change)(const std::string& music);
    const char* why;
  } rows[] = {
      {"its tag edited by another program",
       {"write", "--set", "title=New"},
       [](const std::string& music) {
         std::string bytes = ReadFile(music + "/touched.mp3");
         bytes.replace(bytes.find("New"), 3, "Odd");
         WriteFile(music + "/touched.mp3", bytes);
         return std::string("touched.mp3");
       },
       "changed by another program"},
      {"renamed away since",
       {"rename", "--mask", "%1 x", "--apply"},
       [](const std::string& music) {
         EXPECT_EQ(std::rename((music + "/Touched x.mp3").c_str(), (music + "/mine.mp3").c_str()), 0);
         return std::string("mine.mp3");
       },
       "No such file or directory"},
  };
  int n = 0;
  for (const Row& row : rows) {
    const std::string music = Music("music" + std::to_string(++n), files);
    ASSERT_EQ(RunCli(WithPaths(row.run, music, files)).status, 0) << row.what;
    const std::string name = row.change(music);
    const std::string touched = ReadFile(music + "/" + name);

    const RunResult undo = RunCli({"undo"});
    EXPECT_EQ(undo.status, 1) << row.what;
    EXPECT_NE(undo.err.find("left alone: " + std::string(row.why)), std::string::npos)
        << row.what << ": " << undo.err;
    EXPECT_EQ(ReadFile(music + "/kept.mp3"), files.at("kept.mp3")) << row.what;
    EXPECT_EQ(ReadFile(music + "/" + name), touched) << row.what;
    EXPECT_EQ(ListNames(music), (std::vector<std::string>{"kept.mp3", name})) << row.what;
    EXPECT_EQ(RunCli({"undo", "--list"}).out, "") << row.what;
  }
}

// A file that cannot be written when the undo comes keeps the run in the
// record: the undo can be tried again once the file may be written.
TEST_F(UndoTest, ARunWithAFileThatCouldNotBePutBackStaysToBeTriedAgain) {
  const Files files = {{"a.mp3", Song("old", 512)}, {"locked.mp3", Song("old", 512)}};
  const std::string music = Music("music", files);
  ASSERT_EQ(RunCli(WithPaths({"write", "--set", "title=New"}, music, files)).status, 0);
  const std::string locked = music + "/locked.mp3";
  ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);

  const RunResult first = RunCli({"undo"});
  EXPECT_EQ(first.status, 1);
  EXPECT_NE(first.err.find("locked.mp3: cannot put back: Permission denied"), std::string::npos)
      << first.err;
  EXPECT_EQ(ReadFile(music + "/a.mp3"), files.at("a.mp3"));
  EXPECT_NE(RunCli({"undo", "--list"}).out, "");

  ASSERT_EQ(::chmod(locked.c_str(), 0644), 0);
  const RunResult again = RunCli({"undo"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(Snapshot(music), files);
  EXPECT_EQ(RunCli({"undo", "--list"}).out, "");
}

using testsupport::HaveStrace;

TEST_F(UndoTest, AnUndoKilledMidwayLeavesEachFileAsTheRunLeftItOrAsBefore) {
  if (!HaveStrace()) GTEST_SKIP() << "strace is not installed";
  // Two files put back in place (one with both tags), one rewritten, and a
  // file whose ID3v1 block the run appended.
  const Files files = {{"a.mp3", Song("old", 512)},
                       {"b.mp3", Song("A long old title that the new one is shorter than", 0)},
                       {"c.mp3", Song("old", 200, false)},
                       {"d.mp3", Song("old", 1024, true, Cover())}};
  const std::string music = Music("music", files);
  const std::vector<std::string> run =
      WithPaths({"write", "--quiet", "--set", "title=New", "--set", "comment=added"}, music, files);
  const char* const syscalls[] = {"pwrite64", "pwritev", "write",  "fdatasync", "fsync",
                                  "ftruncate", "linkat", "renameat", "unlinkat"};
  int kills = 0;
  for (const char* syscall : syscalls) {
    for (int n = 1; n <= 30; ++n) {
      for (const auto& [name, bytes] : files) WriteFile(music + "/" + name, bytes);
      ASSERT_EQ(RunCli(run).status, 0);
      const Files after = Snapshot(music);
      const bool killed = RunKilled({"undo"}, syscall, n);
      const std::string at = std::string(syscall) + " #" + std::to_string(n);
      // The next start puts back what the killed write left half-done.
      const RunResult recover = RunCli({"recover"});
      EXPECT_EQ(recover.status, 0) << at << ": " << recover.err;
      for (const auto& [name, bytes] : files) {
        const std::string now = ReadFile(music + "/" + name);
        EXPECT_TRUE(now == bytes || now == after.at(name)) << at << ": " << name;
      }
      // A second undo finishes what the first began (a kill after the
      // run left the record, while the undo printed, leaves nothing to do).
      if (killed && !RunCli({"undo", "--list"}).out.empty()) {
        const RunResult again = RunCli({"undo"});
        EXPECT_EQ(again.status, 0) << at << ": " << again.err;
      }
      if (killed) ++kills;
      EXPECT_EQ(Snapshot(music), files) << at;
      EXPECT_EQ(RunCli({"undo", "--list"}).out, "") << at;
      if (!killed) break;
    }
  }
  EXPECT_GE(kills, 10);
}

}  // namespace
}  // namespace vorel::clitest
