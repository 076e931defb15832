// SPDX-License-Identifier: GPL-3.0-or-later
// Batches of several files through vorel-cli copy and tags-from-names, some
// written in place and some rewritten, both tags at once, with the program
// killed at each of its writing calls in turn (several files are in flight
// on the worker threads): after the kill and the recovery that the next
// start runs, every file holds its old or its new content byte for byte, no
// file is lost or doubled, and no temporary file or journal is left.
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

namespace vorel::clitest {
namespace {

// Nothing but the undo record is left in the state folder.
bool NoJournalLeft(const std::string& state) {
  for (const std::string& name : ListNames(state)) {
    if (name != "undo") return false;
  }
  return true;
}

using testsupport::HaveStrace;
const auto& Quote = testsupport::ShellQuote;

// Runs vorel-cli under strace with the n-th call of `syscall` (in any of
// its threads) replaced by `action` ("signal=KILL", "error=EIO").
RunResult RunInjected(const std::vector<std::string>& args, const std::string& syscall, int n,
                      const std::string& action) {
  const std::string command = "ASAN_OPTIONS=detect_leaks=0 strace -f -o /dev/null -e trace=" +
                              syscall + " -e inject=" + syscall + ":" + action +
                              ":when=" + std::to_string(n) + " " + Quote(VOREL_CLI_PATH);
  std::string line = command;
  for (const std::string& a : args) line += " " + Quote(a);
  // One file per test process: CTest runs the cases of this file at once.
  const std::string err =
      std::string(::testing::TempDir()) + "/vorel-injected-" + std::to_string(::getpid()) + ".err";
  line += " >/dev/null 2>" + Quote(err);
  RunResult r;
  const int status = std::system(line.c_str());
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.err = ReadFile(err);
  std::remove(err.c_str());
  return r;
}

struct Batch {
  const char* name;
  std::vector<std::string> args;  // the paths are added behind
  // File name and content before.
  std::map<std::string, std::string> files;
  // Two regions change in place (both tags): a kill between them leaves a
  // file for the recovery to put back.
  bool twoRegions;
};

std::string Song(const std::string& title, std::size_t padding, const V1Fields& v1) {
  return Id3v23Tag({{"TIT2", title}, {"TPE1", "Artist"}, {"TALB", "Album"}}, padding) +
         MpegFrames(30) + Id3v1Block(v1);
}

class BatchKillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state_ = std::make_unique<testsupport::ScopedEnv>("XDG_STATE_HOME", (dir / "state").c_str());
  }
  TempFolder dir;
  std::unique_ptr<testsupport::ScopedEnv> state_;
};

TEST_F(BatchKillTest, EveryFileIsOldOrNewAndNothingIsLeft) {
  if (!HaveStrace()) GTEST_SKIP() << "strace is not installed";
  const V1Fields v1{"v1 title", "v1 artist", "v1 album", "2001", "note", 4, 17};
  const V1Fields shortV1{"t", "a", "b", "1990", "", 1, 2};
  const Batch batches[] = {
      // Titles from the names: the padded files take them in place, the
      // others are rewritten; the ID3v1 blocks change with them.
      {"tags-from-names",
       {"tags-from-names", "--quiet", "--mask", "%0. %1", "--method", "name-only", "--apply"},
       {{"1. Alpha.mp3", Song("old", 512, v1)},
        {"2. A much longer title than the old tag holds.mp3", Song("old", 0, v1)},
        {"3. Gamma.mp3", Song("old", 256, shortV1)},
        {"4. Another title too long for the tag.mp3", Song("x", 0, shortV1)}},
       true},
      // The ID3v1 fields into the ID3v2 tag.
      {"copy",
       {"copy", "v1-to-v2", "--quiet"},
       {{"a.mp3", Song("old", 1024, v1)},
        {"b.mp3", Song("old", 0, v1)},
        {"c.mp3", Song("old", 300, shortV1)},
        {"d.mp3", Song("o", 0, v1)}},
       false},
  };
  const char* const syscalls[] = {"pwrite64", "pwritev", "write",     "fdatasync", "fsync",
                                  "ftruncate", "linkat",  "renameat", "unlinkat"};
  for (const Batch& b : batches) {
    const std::string music = dir / b.name;
    ASSERT_EQ(::mkdir(music.c_str(), 0755), 0);
    auto put = [&] {
      for (const auto& [name, bytes] : b.files) WriteFile(music + "/" + name, bytes);
    };
    std::vector<std::string> args = b.args;
    std::vector<std::string> names;
    for (const auto& [name, bytes] : b.files) {
      args.push_back(music + "/" + name);
      names.push_back(name);
    }
    put();
    const RunResult clean = RunCli(args);
    ASSERT_EQ(clean.status, 0) << b.name << ": " << clean.err;
    std::map<std::string, std::string> fresh;
    for (const auto& [name, bytes] : b.files) {
      fresh[name] = ReadFile(music + "/" + name);
      ASSERT_NE(fresh[name], bytes) << b.name << " " << name;
    }

    int kills = 0;
    int putBack = 0;
    for (const char* syscall : syscalls) {
      for (int n = 1; n <= 40; ++n) {
        put();
        const bool killed = RunKilled(args, syscall, n);
        const std::string at = std::string(b.name) + " " + syscall + " #" + std::to_string(n);
        const RunResult recover = RunCli({"recover"});
        EXPECT_EQ(recover.status, 0) << at << ": " << recover.err;
        if (recover.out.find("put back") != std::string::npos) ++putBack;
        EXPECT_EQ(ListNames(music), names) << at;
        for (const auto& [name, bytes] : b.files) {
          const std::string now = ReadFile(music + "/" + name);
          EXPECT_TRUE(now == bytes || now == fresh[name]) << at << ": " << name << "\n" << recover.out;
        }
        EXPECT_TRUE(NoJournalLeft(dir / "state/vorel")) << at << ": " << recover.out;
        if (!killed) break;  // the run got past its last such call
        ++kills;
      }
    }
    EXPECT_GE(kills, 10) << b.name;
    if (b.twoRegions) {
      EXPECT_GE(putBack, 1) << b.name;  // kills between the two regions
    }
  }
}

// One chunk of four files, each written in place with both tags (two
// regions): the records of all four, one journal sync, the eight pwrites,
// then the four file syncs. The calls: fdatasync #1 syncs the new journal's
// header, #2 the four records, #3 to #6 the files; pwrite64 #1 and #2 are
// the first file's regions, and so on; pwritev #1 is the journal's header,
// #2 to #5 the records.
TEST_F(BatchKillTest, AChunkOfFilesKilledOrFailingBetweenItsStepsLeavesEachFileOldOrNew) {
  if (!HaveStrace()) GTEST_SKIP() << "strace is not installed";
  const V1Fields v1{"v1 title", "v1 artist", "v1 album", "2001", "note", 4, 17};
  const std::string music = dir / "chunk";
  ASSERT_EQ(::mkdir(music.c_str(), 0755), 0);
  const std::vector<std::string> names = {"a.mp3", "b.mp3", "c.mp3", "d.mp3"};
  std::vector<std::string> args = {"write", "--quiet", "--set", "title=A new title"};
  std::vector<std::string> old;
  for (std::size_t i = 0; i < names.size(); ++i) {
    old.push_back(Song("old " + std::to_string(i), 512, v1));
    args.push_back(music + "/" + names[i]);
  }
  auto put = [&] {
    for (std::size_t i = 0; i < names.size(); ++i) WriteFile(music + "/" + names[i], old[i]);
  };
  put();
  ASSERT_EQ(RunCli(args).status, 0);
  std::vector<std::string> fresh;
  for (const std::string& name : names) fresh.push_back(ReadFile(music + "/" + name));
  ASSERT_EQ(fresh[0].size(), old[0].size());  // in place

  struct Row {
    const char* what;
    const char* syscall;
    int n;
    const char* action;
    const char* expected;   // per file: o(ld) or n(ew)
    const char* failed;     // the files reported as failed (KILL: none)
    bool putBack;           // the recovery puts a file back
    const char* reason;     // in the report of a failed file
  };
  const Row rows[] = {
      {"killed after the journal sync, before the pwrites", "pwrite64", 1, "signal=KILL", "oooo", "",
       false, ""},
      {"killed in the middle of the pwrites", "pwrite64", 4, "signal=KILL", "nooo", "", true, ""},
      {"killed after the pwrites, before the file syncs", "sync_file_range", 1, "signal=KILL", "nnnn",
       "", false, ""},
      {"killed between the file syncs", "fdatasync", 4, "signal=KILL", "nnnn", "", false, ""},
      {"the journal sync fails", "fdatasync", 2, "error=EIO", "oooo", "abcd", false,
       "Input/output error"},
      {"one file's sync fails", "fdatasync", 4, "error=EIO", "nonn", "b", false,
       "Input/output error"},
      {"one file's pwrite finds the disk full", "pwrite64", 3, "error=ENOSPC", "nonn", "b", false,
       "No space left on device"},
      {"one file's record finds the disk full", "pwritev", 4, "error=ENOSPC", "nnon", "c", false,
       "No space left on device"},
  };
  for (const Row& row : rows) {
    put();
    const RunResult run = RunInjected(args, row.syscall, row.n, row.action);
    const RunResult recover = RunCli({"recover"});
    EXPECT_EQ(recover.status, 0) << row.what << ": " << recover.err;
    EXPECT_EQ(recover.out.find("put back") != std::string::npos, row.putBack)
        << row.what << ": " << recover.out;
    for (std::size_t i = 0; i < names.size(); ++i) {
      const std::string now = ReadFile(music + "/" + names[i]);
      EXPECT_EQ(now, row.expected[i] == 'n' ? fresh[i] : old[i]) << row.what << ": " << names[i];
      const bool failed = std::string(row.failed).find(names[i][0]) != std::string::npos;
      EXPECT_EQ(run.err.find(names[i]) != std::string::npos, failed)
          << row.what << ": " << names[i] << "\n" << run.err;
    }
    if (std::string(row.action) != "signal=KILL") {
      EXPECT_EQ(run.status, 1) << row.what;
      EXPECT_NE(run.err.find(row.reason), std::string::npos) << row.what << ": " << run.err;
    }
    EXPECT_TRUE(NoJournalLeft(dir / "state/vorel")) << row.what << ": " << recover.out;
  }
}

// A real full file system (a small tmpfs, mounted as root): the music and
// the journal folder on it, the rest filled up. A write that cannot get its
// journal or its temporary file fails and says so, and leaves every file as
// it was; once there is room for the journal but not for a copy, the
// in-place writes go through and the rewrite still fails cleanly.
TEST_F(BatchKillTest, AFullFileSystemLeavesEveryFileWholeAndSaysSo) {
  if (!testsupport::RunningAsRoot()) GTEST_SKIP() << "mounting a tmpfs needs the superuser";
  const std::string mountPoint = dir / "full";
  ASSERT_EQ(::mkdir(mountPoint.c_str(), 0755), 0);
  if (std::system(("mount -t tmpfs -o size=2m tmpfs " + Quote(mountPoint) + " 2>/dev/null").c_str()) !=
      0) {
    GTEST_SKIP() << "tmpfs cannot be mounted here (a container without the right)";
  }
  struct Unmount {
    std::string at;
    ~Unmount() { (void)std::system(("umount " + Quote(at)).c_str()); }
  } unmount{mountPoint};
  const testsupport::ScopedEnv state("XDG_STATE_HOME", (mountPoint + "/state").c_str());
  const std::string music = mountPoint + "/music";
  ASSERT_EQ(::mkdir(music.c_str(), 0755), 0);
  const V1Fields v1{"v1 title", "v1 artist", "v1 album", "2001", "note", 4, 17};
  const std::map<std::string, std::string> files = {
      {"in_place.mp3", Song("old", 2048, v1)},
      {"also_in_place.mp3", Song("old", 1024, v1)},
      {"rewrite.mp3", Id3v23Tag({{"TIT2", "old"}}, 0) + MpegFrames(1200) + Id3v1Block(v1)}};
  std::vector<std::string> args = {"write", "--quiet", "--set", "title=A new title", "--set",
                                   "artist=Someone"};
  std::vector<std::string> names;
  for (const auto& [name, bytes] : files) {
    WriteFile(music + "/" + name, bytes);
    args.push_back(music + "/" + name);
    names.push_back(name);
  }
  // Fill what is left, a block at a time.
  const std::string filler = mountPoint + "/filler";
  {
    FILE* f = std::fopen(filler.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const std::string block(4096, 'f');
    while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
    }
    std::fclose(f);
  }
  const RunResult full = RunCli(args);
  EXPECT_EQ(full.status, 1) << full.err;
  EXPECT_NE(full.err.find("No space left on device"), std::string::npos) << full.err;
  EXPECT_EQ(ListNames(music), names);
  for (const auto& [name, bytes] : files) EXPECT_EQ(ReadFile(music + "/" + name), bytes) << name;
  EXPECT_TRUE(NoJournalLeft(mountPoint + "/state/vorel"));

  // Room for the journal's records (some 100 KB), not for a copy of the
  // large file.
  ASSERT_EQ(::truncate(filler.c_str(), static_cast<off_t>(testsupport::FileSize(filler) - 100000)),
            0);
  const RunResult some = RunCli(args);
  EXPECT_EQ(some.status, 1) << some.err;
  EXPECT_NE(some.err.find("rewrite.mp3"), std::string::npos) << some.err;
  EXPECT_EQ(ListNames(music), names);
  EXPECT_EQ(ReadFile(music + "/rewrite.mp3"), files.at("rewrite.mp3"));
  for (const char* name : {"in_place.mp3", "also_in_place.mp3"}) {
    const std::string now = ReadFile(music + "/" + name);
    EXPECT_EQ(now.size(), files.at(name).size()) << name;
    EXPECT_NE(now.find("A new title"), std::string::npos) << name;
  }
  EXPECT_TRUE(NoJournalLeft(mountPoint + "/state/vorel"));
}

}  // namespace
}  // namespace vorel::clitest
