// SPDX-License-Identifier: GPL-3.0-or-later
// What vorel-cli must never do to files that are not its own, and what two
// or eight runs at once on the same files must give: nothing lost, nothing
// doubled, every failure reported.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cli_fixture.h"
#include "support/env.h"

namespace vorel::clitest {
namespace {

const std::string Audio = MpegFrames(40);

std::string Song(const std::string& title, std::size_t padding) {
  return Id3v23Tag({{"TIT2", title}, {"TPE1", "Artist"}}, padding) + Audio +
         Id3v1Block(V1Fields{title, "Artist", "Album", "1999", "", 3, 17});
}

// The title of the ID3v2 tag vorel-cli shows for the file.
std::string TitleOf(const std::string& path) {
  const RunResult r = RunCli({"show", "--json", path});
  Json top;
  std::string error;
  if (r.status != 0 || !ParseJson(r.out, top, error)) return "<unreadable>";
  const Json files = ShowFiles(top);
  if (files.array.size() != 1) return "<no file>";
  const Json* title = files.array[0]["id3v2"]["byId"].Find("TIT2");
  return title ? title->string : "<no title>";
}

class SafeWriteTest : public ::testing::Test {
 protected:
  void SetUp() override { state_ = std::make_unique<testsupport::ScopedEnv>("XDG_STATE_HOME", (dir / "state").c_str()); }
  TempFolder dir;
  std::unique_ptr<testsupport::ScopedEnv> state_;
};

TEST_F(SafeWriteTest, NamesOfOthersAreLeftAsTheyWere) {
  // Whatever the program could once have used as a temporary name, and
  // what a user keeps beside the song, stays byte for byte, in place and
  // through a rewrite alike.
  const std::string music = dir / "music";
  ASSERT_EQ(::mkdir(music.c_str(), 0755), 0);
  const std::string song = music + "/a.mp3";
  WriteFile(music + "/victim", "must stay");
  WriteFile(music + "/a.mp3~", "an editor's backup");
  ASSERT_EQ(::symlink("victim", (music + "/a.mp3.tmp").c_str()), 0);
  ASSERT_EQ(::mkfifo((music + "/.a.mp3.swp").c_str(), 0644), 0);
  ASSERT_EQ(::mkdir((music + "/.vorel").c_str(), 0755), 0);
  const std::vector<std::string> names = ListNames(music);
  struct Row {
    const char* name;
    std::size_t padding;  // in the file before the write
    const char* title;
  } rows[] = {{"in_place", 256, "Short"}, {"rewrite", 0, "A title longer than the old one"}};
  for (const Row& r : rows) {
    WriteFile(song, Song("Old", r.padding));
    ASSERT_EQ(::link(song.c_str(), (music + "/hard.mp3").c_str()), 0) << r.name;
    const RunResult run = RunCli({"write", "--set", std::string("title=") + r.title, song});
    EXPECT_EQ(run.status, 0) << r.name << ": " << run.err;
    EXPECT_EQ(TitleOf(song), r.title) << r.name;
    EXPECT_EQ(ReadFile(music + "/victim"), "must stay") << r.name;
    EXPECT_EQ(ReadFile(music + "/a.mp3~"), "an editor's backup") << r.name;
    struct stat st {};
    ASSERT_EQ(::lstat((music + "/.a.mp3.swp").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << r.name;
    std::vector<std::string> now = names;
    now.push_back("a.mp3");
    now.push_back("hard.mp3");
    std::sort(now.begin(), now.end());
    EXPECT_EQ(ListNames(music), now) << r.name;
    // In place the hard link sees the new tag; a rewrite gives the name a
    // new file and leaves the other name with the old content, whole.
    const std::string other = ReadFile(music + "/hard.mp3");
    EXPECT_TRUE(other == ReadFile(song) || other == Song("Old", r.padding)) << r.name;
    ::unlink((music + "/hard.mp3").c_str());
  }
}

TEST_F(SafeWriteTest, ANameOf255BytesIsWrittenWhole) {
  // The temporary name does not grow with the file's name.
  const std::string song = dir / (std::string(251, 'n') + ".mp3");
  WriteFile(song, Song("Old", 0));
  const RunResult run = RunCli({"write", "--set", "title=A much longer title than before", song});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(TitleOf(song), "A much longer title than before");
  const std::string bytes = ReadFile(song);
  EXPECT_EQ(bytes.substr(3 + bytes.size() - 128, 30),
            std::string("A much longer title than befor"));
}

TEST_F(SafeWriteTest, AFileEndingInATagBlockGetsNoSecond) {
  // The ID3v2 tag to ID3v1 copy replaces the block that is there.
  const std::string song = dir / "a.mp3";
  WriteFile(song, Song("Old", 0));
  const RunResult run = RunCli({"copy", "v2-to-v1", song});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile(song).size(), Song("Old", 0).size());
}

TEST_F(SafeWriteTest, KeepMtimeGivesTheFileBackItsTime) {
  const std::string song = dir / "a.mp3";
  struct Row {
    const char* name;
    std::size_t padding;
    bool keep;
  } rows[] = {{"in_place", 256, true}, {"rewrite", 0, true}, {"in_place_new_time", 256, false}};
  for (const Row& r : rows) {
    WriteFile(song, Song("Old", r.padding));
    const struct timespec old[2] = {{1000000000, 0}, {1000000000, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, song.c_str(), old, 0), 0);
    std::vector<std::string> args = {"write", "--set", "title=A new title for the file", song};
    if (r.keep) args.insert(args.begin() + 1, "--keep-mtime");
    const RunResult run = RunCli(args);
    EXPECT_EQ(run.status, 0) << r.name << ": " << run.err;
    EXPECT_EQ(TitleOf(song), "A new title for the file") << r.name;
    struct stat st {};
    ASSERT_EQ(::stat(song.c_str(), &st), 0);
    const bool same = st.st_mtim.tv_sec == 1000000000 && st.st_mtim.tv_nsec == 123456789;
    EXPECT_EQ(same, r.keep) << r.name;
  }
}

TEST_F(SafeWriteTest, RecoverPutsBackAFileAKilledRunLeftHalfWritten) {
  if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  // Both tags fit in place: two regions, and the run dies after the first.
  const std::string song = dir / "a.mp3";
  const std::string old = Song("Old", 256);
  WriteFile(song, old);
  const std::string command = "ASAN_OPTIONS=detect_leaks=0 strace -f -o /dev/null -e trace=pwrite64 "
                              "-e inject=pwrite64:signal=KILL:when=2 '" VOREL_CLI_PATH
                              "' write --set title=New '" + song + "' >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_NE(ReadFile(song), old);  // the ID3v2 tag is new, the ID3v1 block old
  const RunResult r = RunCli({"recover"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("put back " + song), std::string::npos) << r.out;
  EXPECT_EQ(ReadFile(song), old);
  EXPECT_EQ(RunCli({"recover"}).out, "");  // nothing is left to do
}

// Runs vorel-cli with each argument list at once; the exit statuses.
std::vector<int> RunAtOnce(const std::vector<std::vector<std::string>>& runs,
                           std::vector<std::string>& errors) {
  std::vector<int> statuses(runs.size(), -1);
  errors.assign(runs.size(), {});
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    threads.emplace_back([&, i] {
      const RunResult r = RunCli(runs[i]);
      statuses[i] = r.status;
      errors[i] = r.err;
    });
  }
  for (std::thread& t : threads) t.join();
  return statuses;
}

TEST_F(SafeWriteTest, RunsAtOnceNeitherLoseNorDoubleAFile) {
  const std::string music = dir / "music";
  ASSERT_EQ(::mkdir(music.c_str(), 0755), 0);
  for (int round = 0; round < 3; ++round) {
    for (int runs : {2, 8}) {
      std::vector<std::string> files;
      for (int f = 0; f < 6; ++f) {
        files.push_back(music + "/" + std::to_string(f) + ".mp3");
        // Half of them with room for the new titles, half without.
        WriteFile(files.back(), Song("Old", f % 2 ? 512 : 0));
      }
      std::vector<std::vector<std::string>> args;
      std::vector<std::string> titles;
      for (int r = 0; r < runs; ++r) {
        titles.push_back("Title of run " + std::to_string(r) + std::string(r * 7, '+'));
        std::vector<std::string> a = {"write", "--set", "title=" + titles.back()};
        a.insert(a.end(), files.begin(), files.end());
        args.push_back(a);
      }
      std::vector<std::string> errors;
      const std::vector<int> statuses = RunAtOnce(args, errors);
      for (int r = 0; r < runs; ++r) {
        // Every run waits for the others' locks; a failure must say why.
        EXPECT_TRUE(statuses[r] == 0 || (statuses[r] == 1 && !errors[r].empty()))
            << "run " << r << ": " << errors[r];
      }
      EXPECT_EQ(ListNames(music).size(), files.size());
      for (const std::string& file : files) {
        const std::string title = TitleOf(file);
        EXPECT_NE(std::find(titles.begin(), titles.end(), title), titles.end()) << file << ": " << title;
        const std::string bytes = ReadFile(file);
        ASSERT_GE(bytes.size(), Audio.size() + 128);
        EXPECT_EQ(bytes.substr(bytes.size() - 128 - Audio.size(), Audio.size()), Audio) << file;
      }
    }
  }
}

TEST_F(SafeWriteTest, AWriteAndARenameAtOnceLeaveOneFile) {
  const std::string music = dir / "music";
  ASSERT_EQ(::mkdir(music.c_str(), 0755), 0);
  for (int round = 0; round < 8; ++round) {
    for (const std::string& name : ListNames(music)) ::unlink((music + "/" + name).c_str());
    const std::string song = music + "/a.mp3";
    WriteFile(song, Song("Old", 0));
    std::vector<std::string> errors;
    const std::vector<int> statuses = RunAtOnce(
        {{"write", "--set", "title=A title that needs a rewrite of the file", song},
         {"rename", "--mask", "renamed", "--apply", song}},
        errors);
    EXPECT_TRUE(statuses[0] == 0 || (statuses[0] == 1 && !errors[0].empty())) << errors[0];
    EXPECT_EQ(statuses[1], 0) << errors[1];
    const std::vector<std::string> names = ListNames(music);
    ASSERT_EQ(names.size(), 1u) << "round " << round;
    const std::string bytes = ReadFile(music + "/" + names[0]);
    EXPECT_EQ(bytes.substr(bytes.size() - 128 - Audio.size(), Audio.size()), Audio);
  }
}

}  // namespace
}  // namespace vorel::clitest
