// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/safe_replace.h"
#include "support/files.h"
#include "support/outcome.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace vorel::platform {
namespace {

// Checks that replacing a file's content either succeeds whole or leaves the old file as it was.
// The fixture gives each of its tests a new folder, and the small helpers set up and read back
// files there with plain streams and system calls, so the results do not rest on the code under
// test. The tests then compare content, mode bits, the error number and the name with "~" added.
// The last test needs no folder: it drives a FileSink on an invalid descriptor.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Put(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// lstat looks at the name itself, so a dangling link counts as existing and a leftover link would
// be noticed too.
bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

mode_t ModeOf(const std::string& path) {
  // Zeroed, so a failed stat gives mode 0, which matches none of the expected modes.
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

class SafeReplaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the six X's in place, hence the writable buffer; dir_
    // takes it only afterwards.
    std::string pattern = ::testing::TempDir() + "vorel_replace_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // rm can empty a folder only if its owner may write and search it, so those bits are given
    // back first.
    const std::string command = "chmod -R u+rwx '" + dir_ + "'; rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  std::string dir_;
};

TEST_F(SafeReplaceTest, NewFileGetsUmaskedMode) {
  // The umask belongs to the whole process, so it is put back before the first assertion, which
  // could leave the test early. The expected mode is 0666 & ~027 = 0640.
  const mode_t old = ::umask(027);
  Error why;
  const bool ok = testsupport::Done(WriteFileAtomically(Path("new.ini"), "a=1\n"), &why);
  ::umask(old);
  ASSERT_TRUE(ok) << why;
  EXPECT_EQ(Slurp(Path("new.ini")), "a=1\n");
  EXPECT_EQ(ModeOf(Path("new.ini")), 0640u);
  EXPECT_FALSE(Exists(Path("new.ini~")));
}

TEST_F(SafeReplaceTest, ReplacementKeepsModeAndLeavesTheUsersBackupAlone) {
  Put(Path("a"), "old content");
  // An unusual mode: a new file under the common umask 022 would get 0644, so finding 0604 shows
  // that the mode was carried over.
  ASSERT_EQ(::chmod(Path("a").c_str(), 0604), 0);
  Put(Path("a~"), "an editor's backup");
  Error why;
  ASSERT_TRUE(testsupport::Done(WriteFileAtomically(Path("a"), "new"), &why)) << why;
  EXPECT_EQ(Slurp(Path("a")), "new");
  EXPECT_EQ(ModeOf(Path("a")), 0604u);
  EXPECT_EQ(Slurp(Path("a~")), "an editor's backup");
}

TEST_F(SafeReplaceTest, TemporaryNameThatIsALinkIsNotFollowed) {
  Put(Path("a"), "old");
  Put(Path("victim"), "must stay");
  // The target is relative to the test folder, so opening "a~" for writing through the link would
  // overwrite "victim".
  ASSERT_EQ(::symlink("victim", Path("a~").c_str()), 0);
  ASSERT_TRUE(WriteFileAtomically(Path("a"), "new"));
  EXPECT_EQ(Slurp(Path("a")), "new");
  EXPECT_EQ(Slurp(Path("victim")), "must stay");
}

TEST_F(SafeReplaceTest, FailuresLeaveTheOriginal) {
  Put(Path("a"), "original");
  struct Row {
    const char* name;
    ContentWriter writer;
    int reason;  // the writer's own error, passed on as it is
  } rows[] = {
      {"writer_refuses", [](FileSink&) -> Result<void> { return Error::FromErrno(ENODATA); },
       ENODATA},
      {"writer_fails_after_writing_part",
       [](FileSink& out) -> Result<void> {
         // Ten bytes are already written when the error comes, so this row shows that partial
         // output never reaches the original name.
         if (Result<void> written = out.Write("half of it"); !written) return written;
         return Error::FromErrno(ESTALE);
       },
       ESTALE},
  };
  for (const Row& r : rows) {
    Error why;
    EXPECT_FALSE(testsupport::Done(ReplaceFileContents(Path("a"), r.writer), &why)) << r.name;
    EXPECT_EQ(why.System(), r.reason) << r.name << ": " << why;
    EXPECT_EQ(Slurp(Path("a")), "original") << r.name;
    EXPECT_FALSE(Exists(Path("a~"))) << r.name;
  }
}

TEST_F(SafeReplaceTest, RefusesWhatItMayNotReplace) {
  Put(Path("ro"), "read only");
  ASSERT_EQ(::chmod(Path("ro").c_str(), 0444), 0);
  ASSERT_EQ(::mkdir(Path("dir").c_str(), 0755), 0);
  ASSERT_EQ(::symlink("nowhere", Path("dangling").c_str()), 0);
  const struct {
    const char* name;
    bool mustExist;
    int reason;
  } rows[] = {
      {"ro", false, EACCES},
      {"dir", false, EISDIR},
      {"dangling", false, ENOENT},
      {"missing", true, ENOENT},
  };
  for (const auto& r : rows) {
    Error why;
    // The empty writer succeeds by itself, so for "missing" the ENOENT comes from
    // ReplaceFileContents, which does not create a file as WriteFileAtomically does.
    const bool ok = testsupport::Done(
        r.mustExist ? ReplaceFileContents(Path(r.name), [](FileSink&) { return Result<void>(); })
                    : WriteFileAtomically(Path(r.name), "x"),
        &why);
    EXPECT_FALSE(ok) << r.name;
    EXPECT_EQ(why.System(), r.reason) << r.name << ": " << why;
    EXPECT_FALSE(Exists(Path(std::string(r.name) + "~"))) << r.name;
  }
  EXPECT_EQ(Slurp(Path("ro")), "read only");
  // Writing through the dangling link would have created its target.
  EXPECT_FALSE(Exists(Path("nowhere")));
}

// A file with a second name: a caller that can change the file itself
// (identityLost) is told so before anything is written; the settings, which
// cannot, still get their new content under the name.
TEST_F(SafeReplaceTest, AFileWithTwoNames) {
  Put(Path("a"), "old");
  ASSERT_EQ(::link(Path("a").c_str(), Path("b").c_str()), 0);
  LockedFile file;
  ASSERT_TRUE(file.Open(Path("a")));
  Error lost;
  ReplaceOptions options;
  options.identityLost = &lost;
  const ContentWriter write = [](FileSink& out) { return out.Write("new"); };
  EXPECT_FALSE(ReplaceLockedFile(file, write, options));
  EXPECT_EQ(lost.code(), Error::Code::HardLinks) << lost;
  // The detail carries the link count: "a" and "b" make 2.
  EXPECT_EQ(lost.Detail(), "2");
  EXPECT_EQ(Slurp(Path("a")), "old");
  file.Close();
  Error why;
  ASSERT_TRUE(testsupport::Done(WriteFileAtomically(Path("a"), "new"), &why)) << why;
  EXPECT_EQ(Slurp(Path("a")), "new");
}

// A file whose owner a new file cannot get (another user's, writable to
// all): a caller that can change the file itself is told so before
// anything is written and no temporary is left; without one the new file
// keeps what it can and the content goes in.
TEST_F(SafeReplaceTest, AFileWhoseOwnerANewFileCannotGet) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs a file of another user";
  // mkdtemp makes the folder 0700; the other user must be able to enter it and create files in it.
  ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
  Put(Path("a"), "old");
  // Set explicitly because the umask may have taken the write bits that the other user needs to
  // open the file.
  ASSERT_EQ(::chmod(Path("a").c_str(), 0666), 0);
  const std::optional<std::string> seen = testsupport::RunAsNobodyText([&] {
    const ContentWriter write = [](FileSink& out) { return out.Write("new"); };
    std::string out;
    {
      LockedFile file;
      if (!file.Open(Path("a"))) return std::string("cannot open");
      Error lost;
      ReplaceOptions options;
      options.identityLost = &lost;
      out += ReplaceLockedFile(file, write, options) ? "replaced" : "refused";
      out += lost.empty() ? " without a reason" : "";
    }
    // A count of 1 means that "a" is the only name in the folder, so no temporary stayed behind.
    out += " " + Slurp(Path("a")) + " " + std::to_string(testsupport::ListNames(dir_).size());
    {
      // A second object in its own block: the first one is destroyed before the same file is
      // opened again.
      LockedFile file;
      if (!file.Open(Path("a"))) return out + " cannot open";
      out += ReplaceLockedFile(file, write, ReplaceOptions{}) ? " replaced" : " refused";
    }
    return out + " " + Slurp(Path("a"));
  });
  if (!seen) GTEST_SKIP() << "cannot give up root here";
  // Reads in order: refused with a reason set, content still "old", one name in the folder, then
  // replaced without identityLost, content "new".
  EXPECT_EQ(*seen, "refused old 1 replaced new");
}

TEST(FileSink, RefusesAfterAFailure) {
  FileSink sink(-1);
  Error why;
  EXPECT_FALSE(testsupport::Done(sink.Write("x"), &why));
  EXPECT_EQ(why.System(), EBADF);
  // An empty write has no bytes that could fail, so its refusal shows that the sink remembers the
  // earlier error.
  EXPECT_FALSE(testsupport::Done(sink.Write(""), &why));
  EXPECT_EQ(sink.written(), 0u);
}

}  // namespace
}  // namespace vorel::platform
