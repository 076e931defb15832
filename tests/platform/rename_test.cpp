// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "platform/journal.h"
#include "platform/locked_file.h"
#include "platform/rename.h"
#include "tests/support/files.h"
#include "support/outcome.h"
#include "tests/support/writes.h"

namespace vorel::platform {
namespace {

// Runs the rename on real files in a temporary folder of the test's own. The tests look at both
// names afterwards, since a refusal must leave the source as well as the target untouched.
class RenameNoReplaceTest : public ::testing::Test {
 protected:
  std::string At(const std::string& name) const { return dir / name; }
  void Write(const std::string& name, const std::string& bytes) const {
    testsupport::WriteFile(At(name), bytes);
  }
  std::string Read(const std::string& name) const { return testsupport::ReadFile(At(name)); }
  bool Exists(const std::string& name) const { return testsupport::Exists(At(name)); }

  testsupport::TempFolder dir{"vorel-rename"};
};

TEST_F(RenameNoReplaceTest, RenamesToAFreeName) {
  Write("a", "one");
  Error why;
  EXPECT_TRUE(testsupport::Done(RenameNoReplace(At("a"), At("b"), &testsupport::TestJournal()), &why)) << why;
  EXPECT_FALSE(Exists("a"));
  EXPECT_EQ(Read("b"), "one");
}

TEST_F(RenameNoReplaceTest, NeverReplacesAnExistingFile) {
  Write("a", "one");
  Write("b", "two");
  Error why;
  EXPECT_FALSE(testsupport::Done(RenameNoReplace(At("a"), At("b"), &testsupport::TestJournal()), &why));
  EXPECT_EQ(why.System(), EEXIST);
  EXPECT_EQ(Read("a"), "one");
  EXPECT_EQ(Read("b"), "two");
}

TEST_F(RenameNoReplaceTest, NeverReplacesAFolderOrALink) {
  Write("a", "one");
  ASSERT_EQ(::mkdir(At("d").c_str(), 0755), 0);
  ASSERT_EQ(::symlink("nowhere", At("l").c_str()), 0);
  EXPECT_FALSE(RenameNoReplace(At("a"), At("d"), &testsupport::TestJournal()));
  EXPECT_FALSE(RenameNoReplace(At("a"), At("l"), &testsupport::TestJournal()));  // a dangling link is a name too
  EXPECT_EQ(Read("a"), "one");
}

TEST_F(RenameNoReplaceTest, HardLinksOfOneFileStayTwoNames) {
  Write("a", "one");
  ASSERT_EQ(::link(At("a").c_str(), At("b").c_str()), 0);
  EXPECT_FALSE(RenameNoReplace(At("a"), At("b"), &testsupport::TestJournal()));
  EXPECT_TRUE(Exists("a"));
  EXPECT_TRUE(Exists("b"));
}

struct FailRow {
  const char* name;
  std::string from;
  std::string to;
  int why;  // the error number
};

// Takes the folder and helpers from the fixture and adds the row as a parameter.
class RenameFailureTest : public RenameNoReplaceTest, public ::testing::WithParamInterface<FailRow> {};

TEST_P(RenameFailureTest, FailsWithTheReason) {
  Write("a", "one");
  Error why;
  EXPECT_FALSE(testsupport::Done(RenameNoReplace(At(GetParam().from), At(GetParam().to), &testsupport::TestJournal()), &why));
  EXPECT_EQ(why.System(), GetParam().why) << why;
  EXPECT_EQ(Read("a"), "one");
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, RenameFailureTest,
    ::testing::Values(FailRow{"missing_source", "gone", "b", ENOENT},
                      FailRow{"name_too_long", "a", std::string(300, 'x'), ENAMETOOLONG},
                      FailRow{"missing_folder", "a", "no/such/b", ENOENT},
                      FailRow{"same_name", "a", "a", EEXIST}),
    [](const auto& info) { return std::string(info.param.name); });

// A refused rename keeps the error number, so a caller tells "the name is
// taken" from "the name is too long" without reading words.
TEST_F(RenameNoReplaceTest, AFailureKeepsTheErrorNumber) {
  Write("a", "one");
  Write("b", "two");
  const struct {
    std::string from, to;
    int error;
  } rows[] = {{"a", "b", EEXIST}, {"gone", "c", ENOENT}, {"a", std::string(300, 'x'), ENAMETOOLONG}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.to);
    const Result<void> renamed = RenameNoReplace(At(row.from), At(row.to), &testsupport::TestJournal());
    ASSERT_FALSE(renamed);
    EXPECT_EQ(renamed.error().code(), Error::Code::System);
    EXPECT_EQ(renamed.error().System(), row.error);
  }
  EXPECT_EQ(Read("a"), "one");
}

// A rename waits for a tag write of the file (which holds its lock) to end,
// and then renames the file that the write left under the name.
TEST_F(RenameNoReplaceTest, WaitsForTheWriteOfTheFile) {
  Write("a", "one");
  LockedFile writing;
  ASSERT_TRUE(writing.Open(At("a")));
  std::atomic<bool> done{false};
  Result<void> renamed;
  std::thread renamer([&] {
    renamed = RenameNoReplace(At("a"), At("b"), &testsupport::TestJournal());
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(done);
  EXPECT_TRUE(Exists("a"));
  // The write puts a new file under the name, as a rewrite does.
  Write("new", "two");
  ASSERT_EQ(::rename(At("new").c_str(), At("a").c_str()), 0);
  writing.Close();
  renamer.join();
  EXPECT_TRUE(renamed.ok());
  EXPECT_FALSE(Exists("a"));
  EXPECT_EQ(Read("b"), "two");
}

// A rename handed the caller's write batch that holds the file: the batch
// writes and lets go of the file first, so the rename does not wait for
// itself.
TEST_F(RenameNoReplaceTest, AWriteBatchOfTheSameThreadGoesFirst) {
  Write("a", "one");
  Journal journal(dir / "state");
  WriteBatch batch(journal);
  LockedFile file;
  ASSERT_TRUE(file.Open(At("a"), &batch));
  InPlaceChange change;
  change.newSize = 3;
  change.regions.push_back({0, "one", "two"});
  ASSERT_TRUE(journal.ApplyInPlace(file, std::move(change), &batch));
  ASSERT_EQ(batch.size(), 1u);
  Error why;
  EXPECT_TRUE(testsupport::Done(RenameNoReplace(At("a"), At("b"), &journal, &batch), &why)) << why;
  EXPECT_TRUE(batch.empty());
  EXPECT_EQ(Read("b"), "two");
}

TEST(RenameNoReplace, EmptyPathsFail) {
  Error why;
  EXPECT_FALSE(testsupport::Done(RenameNoReplace("", "", &testsupport::TestJournal()), &why));
  EXPECT_FALSE(why.empty());
}

}  // namespace
}  // namespace vorel::platform
