// SPDX-License-Identifier: GPL-3.0-or-later
// The rename on a file system without a no-replace rename (renameat2 refused
// with EINVAL, as strace makes it): a second name, then the first dropped.
// Each row takes one more step away and checks that no file is replaced,
// lost or left under two names.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/rename.h"
#include "support/outcome.h"
#include "tests/support/files.h"
#include "tests/support/writes.h"

namespace vorel::platform {
namespace {

using testsupport::HaveStrace;

struct FallbackRow {
  const char* name;
  const char* inject;  // further strace injections after renameat2's EINVAL
  bool targetTaken;    // the new name is another file's
  int exitCode;        // of rename_tool
  bool oldNameStays;
  bool newNameIsTheFile;
};

void PrintTo(const FallbackRow& row, std::ostream* out) { *out << row.name; }

class RenameFallbackTest : public ::testing::TestWithParam<FallbackRow> {
 protected:
  testsupport::TempFolder dir{"vorel-rename-fallback"};
};

TEST_P(RenameFallbackTest, NeverReplacesLosesOrDoublesAFile) {
  if (!HaveStrace()) GTEST_SKIP() << "strace is not installed";
  const FallbackRow& row = GetParam();
  const std::string from = dir / "old.mp3";
  const std::string to = dir / "new.mp3";
  testsupport::WriteFile(from, "the file");
  if (row.targetTaken) testsupport::WriteFile(to, "another file");
  // -P: only the calls on the file's old name are traced, so the injections
  // never hit a call of the runtime or of the journal.
  const std::string command = std::string("ASAN_OPTIONS=detect_leaks=0 strace -f -o /dev/null -P '") +
                              from + "' -e inject=renameat2:error=EINVAL " + row.inject + " '" +
                              VOREL_RENAME_TOOL + "' '" + from + "' '" + to + "' >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status)) << row.name;
  EXPECT_EQ(WEXITSTATUS(status), row.exitCode) << row.name;
  EXPECT_EQ(testsupport::Exists(from), row.oldNameStays) << row.name;
  if (row.oldNameStays) {
    EXPECT_EQ(testsupport::ReadFile(from), "the file") << row.name;
  }
  if (row.newNameIsTheFile) {
    EXPECT_EQ(testsupport::ReadFile(to), "the file") << row.name;
  } else if (row.targetTaken) {
    EXPECT_EQ(testsupport::ReadFile(to), "another file") << row.name;
  } else {
    EXPECT_FALSE(testsupport::Exists(to)) << row.name;
  }
  // One name for the file whatever happened: never two links left behind.
  struct stat st{};
  const std::string& name = row.newNameIsTheFile ? to : from;
  ASSERT_EQ(::stat(name.c_str(), &st), 0) << row.name;
  EXPECT_EQ(st.st_nlink, 1u) << row.name;
}

INSTANTIATE_TEST_SUITE_P(
    Steps, RenameFallbackTest,
    ::testing::Values(
        // link + unlink in place of the rename.
        FallbackRow{"free_name", "", false, 0, false, true},
        // link refuses a taken name: nothing is replaced.
        FallbackRow{"taken_name", "", true, 1, true, false},
        // The file system refuses the second name too: the file stays.
        FallbackRow{"no_hard_links", "-e inject=link,linkat:error=EPERM", false, 1, true, false},
        // The first name cannot be dropped: the second goes again, the file
        // keeps its old name alone.
        FallbackRow{"unlink_fails", "-e inject=unlink,unlinkat:error=EIO:when=1", false, 1, true, false}),
    [](const ::testing::TestParamInfo<FallbackRow>& info) { return std::string(info.param.name); });

// Two spellings of one file (as a file system that ignores letter case
// gives for "a.mp3" and "A.mp3"): renameat2 says the name is taken, and the
// file is renamed to the new spelling; a file with a second hard link is not.
TEST(RenameSameFile, ASpellingOfTheSameFileIsRenamedAndAHardLinkIsNot) {
  testsupport::TempFolder dir{"vorel-rename-spelling"};
  const std::string path = dir / "a.mp3";
  testsupport::WriteFile(path, "the file");
  const std::string spelling = dir / "./a.mp3";
  EXPECT_TRUE(RenameNoReplace(path, spelling, &testsupport::TestJournal()));
  EXPECT_EQ(testsupport::ReadFile(path), "the file");

  const std::string second = dir / "b.mp3";
  ASSERT_EQ(::link(path.c_str(), second.c_str()), 0);
  const auto refused = RenameNoReplace(path, dir / "./a.mp3", &testsupport::TestJournal());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().System(), EEXIST);
  EXPECT_TRUE(testsupport::Exists(path));
  EXPECT_TRUE(testsupport::Exists(second));
}

// Killed between the second name and the removal of the first: the file
// is under both names until the next start, whose recovery drops the old
// one (the journal noted the rename before the link).
TEST(RenameFallbackKill, TheRecoveryDropsTheOldName) {
  if (!HaveStrace()) GTEST_SKIP() << "strace is not installed";
  testsupport::TempFolder dir{"vorel-rename-kill"};
  const std::string from = dir / "old.mp3";
  const std::string to = dir / "new.mp3";
  const std::string state = "XDG_STATE_HOME='" + dir.path() + "/state' ";
  // The n-th unlink of the process is the rename's own (a sanitizer's
  // runtime may unlink files of its own first): killed with two names.
  bool twoNames = false;
  for (int n = 1; n <= 8 && !twoNames; ++n) {
    std::remove(to.c_str());
    testsupport::WriteFile(from, "the file");
    const std::string command = "ASAN_OPTIONS=detect_leaks=0 " + state +
                                "strace -f -o /dev/null -e inject=renameat2:error=EINVAL "
                                "-e inject=unlink:signal=KILL:when=" + std::to_string(n) + " '"
                                VOREL_RENAME_TOOL "' '" + from + "' '" + to + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << n;
    twoNames = testsupport::Exists(from) && testsupport::Exists(to);
  }
  ASSERT_TRUE(twoNames);
  std::string said;
  FILE* pipe = ::popen((state + "'" VOREL_RENAME_TOOL "' --recover").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) said += buffer;
  ::pclose(pipe);
  EXPECT_EQ(said, "finished the interrupted rename of " + from + " to " + to + "\n");
  EXPECT_FALSE(testsupport::Exists(from));
  EXPECT_EQ(testsupport::ReadFile(to), "the file");
  struct stat st{};
  ASSERT_EQ(::stat(to.c_str(), &st), 0);
  EXPECT_EQ(st.st_nlink, 1u);
  EXPECT_EQ(testsupport::ListNames(dir.path() + "/state/vorel"), std::vector<std::string>{});
}

}  // namespace
}  // namespace vorel::platform
