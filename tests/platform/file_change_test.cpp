// SPDX-License-Identifier: GPL-3.0-or-later
// ReplaceEnds: a head of the same length and a tail overwritten, cut off or
// appended change the file in place; a head of another length rewrites it
// through a temporary, or changes a hard-linked file in place as a whole;
// a file that is no longer as it was read, or that would need a journal
// that cannot be had, is left as it was.
#include "platform/file_change.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/journal.h"
#include "platform/locked_file.h"
#include "support/files.h"
#include "support/outcome.h"

namespace vorel::platform {
namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

// The added i / 251 shifts the pattern as it goes, so it does not simply repeat every 256 bytes:
// byte 0 is 0, while byte 256 is (9472 + 1) % 256 = 1. A middle moved by a block would therefore
// not compare equal.
std::string Middle(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 37 + i / 251) % 256);
  return s;
}

// The inode tells a file changed in place from one put in its place under the same name.
struct Stat {
  ino_t inode = 0;
  timespec mtime{};
};

// A failed stat is recorded as a test failure, but the zeroed values are still returned and the
// test goes on.
Stat StatOf(const std::string& path) {
  struct stat st{};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return {st.st_ino, st.st_mtim};
}

enum class Way : std::uint8_t { InPlace, Rewritten, Refused };

// The two lengths count bytes of the old file to be replaced; head and tail are what goes there.
// Lengths of 0 with an empty head and a tail of 12 bytes thus append those 12 bytes.
struct EndsCase {
  const char* name;
  std::uint64_t headLength;
  std::string head;
  std::uint64_t tailLength;
  std::string tail;
  bool hardLinked;
  bool journal;  // a journal that can be had
  // Where this is false and the file is changed, the test asserts nothing about the time.
  bool keepMtime;
  Way way;
};

// The file: "HEAD" + 5000 bytes + "TAIL-TAIL".
const std::string OldHead = "HEAD";
const std::string OldTail = "TAIL-TAIL";

class ReplaceEndsTest : public testing::TestWithParam<EndsCase> {};

TEST_P(ReplaceEndsTest, LeavesTheNewEndsAroundTheSameMiddle) {
  const EndsCase& c = GetParam();
  testsupport::TempFolder folder;
  const std::string path = folder / "a.mp3";
  const std::string link = folder / "b.mp3";
  const std::string middle = Middle(5000);
  const std::string before = OldHead + middle + OldTail;
  WriteFile(path, before);
  // The second name has to exist before the file is opened and changed, as the link decides which
  // way is open.
  if (c.hardLinked) {
    ASSERT_EQ(::link(path.c_str(), link.c_str()), 0);
  }
  // A time long past, set before the first stat, so that a write that does not restore it shows as
  // a difference in seconds.
  const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
  const Stat was = StatOf(path);

  // A state folder under a file cannot be made: no journal to be had.
  const std::string state = c.journal ? folder / "state" : folder / "a.mp3/state";
  Journal journal(state);
  LockedFile file;
  ASSERT_TRUE(file.Open(path).ok());
  Error why;
  const bool done = testsupport::Done(
      ReplaceEnds(file, c.headLength, c.head, c.tailLength, c.tail, c.keepMtime, journal), &why);
  file.Close();

  // The old file has 4 + 5000 + 9 = 5013 bytes. With lengths 4 and 9 the part kept is substr(4,
  // 5000), the middle alone; with 4 and 0 it is 5009 bytes, the old tail included.
  const std::string expected =
      c.way == Way::Refused
          ? before
          : c.head + before.substr(c.headLength, before.size() - c.headLength - c.tailLength) + c.tail;
  EXPECT_EQ(done, c.way != Way::Refused) << why;
  EXPECT_EQ(ReadFile(path), expected);
  // A new file renamed over the first name would leave the old bytes under the second one.
  if (c.hardLinked) {
    EXPECT_EQ(ReadFile(link), expected);
  }
  const Stat now = StatOf(path);
  EXPECT_EQ(now.inode == was.inode, c.way != Way::Rewritten);
  if (c.keepMtime || c.way == Way::Refused) {
    EXPECT_EQ(now.mtime.tv_sec, was.mtime.tv_sec);
  }
  // No temporary is left beside the file.
  std::vector<std::string> names = testsupport::ListNames(folder.path());
  // The journal's folder lies beside the file when there is one; taking it out makes the count
  // hold with and without a journal.
  std::erase(names, "state");
  EXPECT_EQ(names.size(), c.hardLinked ? 2u : 1u);
}

// An empty tail is cut off in place, but 4 bytes for the old 9 mean a rewrite. Without a journal a
// plain file falls back to the rewrite; a hard-linked one has no such way out and is refused.
const EndsCase EndsCases[] = {
    {"HeadAndTailOverwritten", 4, "head", 9, "TAIL-tail", false, true, false, Way::InPlace},
    {"TailCutOff", 4, "HEAD", 9, "", false, true, true, Way::InPlace},
    {"TailAppended", 0, "", 0, "TAG-APPENDED", false, true, true, Way::InPlace},
    {"NothingChanges", 4, "HEAD", 9, "TAIL-TAIL", false, true, true, Way::InPlace},
    {"LongerHeadRewrites", 4, "A LONGER HEAD", 9, "TAIL", false, true, true, Way::Rewritten},
    {"ShorterTailOfSomeLengthRewrites", 4, "HEAD", 9, "TAIL", false, true, false, Way::Rewritten},
    {"WithoutAJournalInPlaceRewrites", 4, "head", 9, "", false, false, true, Way::Rewritten},
    {"HardLinkedChangesInPlaceWhole", 4, "A LONGER HEAD", 9, "T", true, true, true, Way::InPlace},
    {"HardLinkedShorterHead", 4, "H", 0, "", true, true, false, Way::InPlace},
    {"HardLinkedWithoutAJournalIsLeft", 4, "A LONGER HEAD", 9, "", true, false, false, Way::Refused},
};

INSTANTIATE_TEST_SUITE_P(Ends, ReplaceEndsTest, testing::ValuesIn(EndsCases),
                         [](const testing::TestParamInfo<EndsCase>& info) { return info.param.name; });

TEST(ReplaceEndsRefusal, EndsLongerThanTheFileAsReadAreAChangeByAnotherProgram) {
  testsupport::TempFolder folder;
  const std::string path = folder / "a.mp3";
  WriteFile(path, "0123456789");
  Journal journal(folder / "state");
  // Every pair asks for 11 of the 10 bytes. In {6, 5} neither length is too long by itself, so the
  // sum has to be checked too.
  for (const auto& [headLength, tailLength] : {std::pair<std::uint64_t, std::uint64_t>{11, 0}, {6, 5}, {0, 11}}) {
    LockedFile file;
    ASSERT_TRUE(file.Open(path).ok());
    Error why;
    EXPECT_FALSE(testsupport::Done(ReplaceEnds(file, headLength, "x", tailLength, "", false, journal), &why));
    EXPECT_EQ(why.code(), Error::Code::ChangedByAnotherProgram) << headLength << "+" << tailLength;
  }
  EXPECT_EQ(ReadFile(path), "0123456789");
}

TEST(ReplaceEndsRefusal, AHardLinkedFilePastWhatTheJournalHoldsIsLeft) {
  testsupport::TempFolder folder;
  const std::string path = folder / "a.mp3";
  // Four bytes more than MaxInPlaceBytes. The longer head moves everything behind it, so the
  // change covers the whole file, and the second link rules out a rewrite.
  const std::string content = "HEAD" + std::string(MaxInPlaceBytes, 'm');
  WriteFile(path, content);
  ASSERT_EQ(::link(path.c_str(), (folder / "b.mp3").c_str()), 0);
  Journal journal(folder / "state");
  LockedFile file;
  ASSERT_TRUE(file.Open(path).ok());
  Error why;
  EXPECT_FALSE(testsupport::Done(ReplaceEnds(file, 4, "A LONGER HEAD", 0, "", false, journal), &why));
  EXPECT_EQ(why.code(), Error::Code::Message);
  file.Close();
  EXPECT_EQ(testsupport::FileSize(path), content.size());
  EXPECT_EQ(ReadFile(path).substr(0, 8), "HEADmmmm");
}

}  // namespace
}  // namespace vorel::platform
