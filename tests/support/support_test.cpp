// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

#include "tests/support/env.h"
#include "tests/support/files.h"
#include "tests/support/mp3_bytes.h"

namespace vorel::testsupport {
namespace {

// Checks the test helpers themselves, since other tests can only be trusted as far as these hold.
// The file helpers work on real temporary folders, the permission cases run in a child through
// RunAsNobodyText(), and the MP3 builders are compared with bytes written out by hand. Where no
// ordinary user can be had, the tests that need one are skipped.
TEST(TempFolder, LiesBelowTheTemporaryFolder) {
  TempFolder folder("vorel-support");
  EXPECT_EQ(folder.path().rfind(TempRoot() + "vorel-support-", 0), 0u) << folder.path();
  EXPECT_EQ(folder / "a.mp3", folder.path() + "/a.mp3");
}

TEST(TempFolder, IsRemovedEvenWhereATestTookAwayThePermissions) {
  // Permissions do not bind the superuser, so nobody makes and removes it.
  std::optional<std::string> left = RunAsNobodyText([]() -> std::string {
    // An exception cannot cross from the child to the parent, so its text becomes the answer and
    // fails the comparison with "" below.
    try {
      std::string path;
      {
        // The inner scope ends the folder's life, so its destructor has run before Exists() looks
        // at the path.
        TempFolder folder("vorel-support");
        path = folder.path();
        if (::mkdir((folder / "shut").c_str(), 0755) != 0 ||
            ::mkdir((folder / "shut/inner").c_str(), 0755) != 0)
          return "cannot make the folders";
        WriteFile(folder / "shut/inner/a.mp3", "x");
        // The removal must delete this link without following it to the root folder.
        if (::symlink("/", (folder / "root-link").c_str()) != 0) return "cannot make the link";
        // Innermost first: once "shut" has no permissions, the path to "inner" can no longer be
        // walked.
        if (::chmod((folder / "shut/inner").c_str(), 0) != 0 ||
            ::chmod((folder / "shut").c_str(), 0) != 0 || ::chmod(path.c_str(), 0500) != 0)
          return "cannot take the permissions";
      }
      return Exists(path) ? path + " stayed" : "";
    } catch (const std::exception& e) {
      return e.what();
    }
  });
  if (!left) GTEST_SKIP() << "cannot run as nobody here";
  EXPECT_EQ(*left, "");
}

TEST(Files, WholeFilesOfBytesAndTheReasonOfAFailure) {
  TempFolder folder;
  // The length is given because the text holds zero bytes, which would end it early.
  const std::string bytes("\0\xFF\r\nTAG\0", 8);
  // Longer than the 8 bytes written next, so a write that did not cut the file would leave a tail.
  WriteFile(folder / "a", "a longer text that the next write cuts");
  WriteFile(folder / "a", bytes);
  EXPECT_EQ(ReadFile(folder / "a"), bytes);
  EXPECT_EQ(FileSize(folder / "a"), 8u);
  EXPECT_EQ(ReadFile(folder / "missing"), "");
  try {
    WriteFile(folder / "no/such/file", "x");
    ADD_FAILURE() << "a write into a missing folder went through";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("No such file or directory"), std::string::npos) << e.what();
  }
  ASSERT_EQ(::symlink("nowhere", (folder / "dangling").c_str()), 0);
  EXPECT_TRUE(Exists(folder / "dangling"));
  EXPECT_EQ(ListNames(folder.path()), (std::vector<std::string>{"a", "dangling"}));
}

TEST(RunAsNobody, TheCheckRunsAsAnOrdinaryUserAndAnswers) {
  std::optional<std::string> uid = RunAsNobodyText([] { return std::to_string(::geteuid()); });
  if (!uid) GTEST_SKIP() << "cannot run as nobody here";
  if (RunningAsRoot()) EXPECT_EQ(*uid, "65534");
  else EXPECT_EQ(*uid, std::to_string(::geteuid()));
  EXPECT_EQ(RunAsNobody([] { return true; }), std::optional<bool>(true));
  EXPECT_EQ(RunAsNobody([] { return false; }), std::optional<bool>(false));
}

TEST(RunAsNobody, ACheckThatDiesIsAFailureNotASkip) {
  // Tried first with a harmless check, so that a missing way to run as nobody is a skip and the
  // throw below can only come from the dying check.
  if (!RunAsNobody([] { return true; })) GTEST_SKIP() << "cannot run as nobody here";
  // 5 is neither 0 nor the status kept for rights that could not be dropped, so it must throw.
  EXPECT_THROW(RunAsNobody([]() -> bool { ::_exit(5); }), std::runtime_error);
}

TEST(ScopedEnv, PutsBackWhatWasThere) {
  ::setenv("VOREL_SUPPORT_SET", "before", 1);
  ::unsetenv("VOREL_SUPPORT_UNSET");
  {
    ScopedEnv set("VOREL_SUPPORT_SET", nullptr);
    ScopedEnv unset("VOREL_SUPPORT_UNSET", "during");
    EXPECT_EQ(std::getenv("VOREL_SUPPORT_SET"), nullptr);
    EXPECT_STREQ(std::getenv("VOREL_SUPPORT_UNSET"), "during");
  }
  EXPECT_STREQ(std::getenv("VOREL_SUPPORT_SET"), "before");
  EXPECT_EQ(std::getenv("VOREL_SUPPORT_UNSET"), nullptr);
  ::unsetenv("VOREL_SUPPORT_SET");
}

TEST(Mp3Bytes, TagsAsTheFormatsLayThemOut) {
  // Frame size big-endian, tag size syncsafe: 213 bytes are 0x01 0x55.
  const std::string frame = std::string("TIT2\0\0\0\x03\0\0\0ab", 13);
  // A 10-byte frame header, the encoding byte and "ab" make 13 bytes; with 200 of padding the tag
  // size is 213.
  EXPECT_EQ(Id3v23Tag({{"TIT2", "ab"}}, 200),
            std::string("ID3\x03\0\0\0\0\x01\x55", 10) + frame + std::string(200, '\0'));
  // The content is 1 encoding byte, "eng", a zero and "c", so 6 bytes; with the frame header that
  // makes 16, or 0x10.
  EXPECT_EQ(Id3v23Tag({{"COMM", "c"}}),
            std::string("ID3\x03\0\0\0\0\0\x10" "COMM\0\0\0\x06\0\0" "\0eng\0c", 26));

  const std::string block = Id3v1Block({"Title", "", "", "1999", std::string(40, 'c'), 7, 17});
  ASSERT_EQ(block.size(), 128u);
  EXPECT_EQ(block.substr(0, 8), "TAGTitle");
  // The year starts behind "TAG" and three fields of 30: 3 + 90 = 93.
  EXPECT_EQ(block.substr(93, 4), "1999");
  EXPECT_EQ(block.substr(97, 28), std::string(28, 'c'));
  EXPECT_EQ(block[125], '\0');
  EXPECT_EQ(block[126], '\x07');
  EXPECT_EQ(block[127], '\x11');

  const std::string frames = MpegFrames(2);
  ASSERT_EQ(frames.size(), 834u);
  // The second frame starts right where the first one's 417 bytes end.
  EXPECT_EQ(frames.substr(417, 4), std::string("\xFF\xFB\x90\x00", 4));
}

}  // namespace
}  // namespace vorel::testsupport
