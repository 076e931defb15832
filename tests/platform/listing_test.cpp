// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/folder_listing.h"
#include "platform/mounts.h"
#include "tests/support/env.h"
#include "tests/support/files.h"
#include "support/outcome.h"

namespace vorel::platform {
namespace {

using Names = std::vector<std::string>;

// Gives each test a fresh temporary folder; the helpers take paths relative to it, while the
// listings are compared with names or with full paths made by P.
class ListingTest : public ::testing::Test {
 protected:
  std::string P(const std::string& rel) const { return root_ + "/" + rel; }
  void File(const std::string& rel) const { testsupport::WriteFile(P(rel), "x"); }
  // Makes one level, so a parent has to be made first. A failed ASSERT leaves this helper but not
  // the test that called it.
  void Dir(const std::string& rel) const { ASSERT_EQ(mkdir(P(rel).c_str(), 0755), 0) << rel; }
  // The target is stored as written, so a relative one is resolved from the folder the link stands
  // in: Link("z.mp3", "M/y.mp3") points to M/z.mp3.
  void Link(const std::string& target, const std::string& rel) const {
    ASSERT_EQ(symlink(target.c_str(), P(rel).c_str()), 0) << rel;
  }

  // Has to stay declared before root_, which is initialized from it; members are initialized in
  // the order of declaration.
  testsupport::TempFolder folder_{"vorel-listing"};
  const std::string root_ = folder_.path();
};

TEST_F(ListingTest, FoldersFirstThenAudioFilesMergedWithoutCase) {
  for (const char* f : {"b.MP3", "A.ogg", "a.mp3", "c.txt", "noext", ".hidden.mp3", "d.Mp3x"}) File(f);
  for (const char* d : {"rock", "Jazz", "x.mp3", ".cache"}) Dir(d);
  Link("rock", "linked");            // a link to a folder is a folder here
  Link("a.mp3", "link.mp3");         // a link to a file is a file
  Link("missing.mp3", "broken.mp3"); // a dangling link is nothing

  FolderListing listing;
  ASSERT_TRUE(ListFolder(root_, listing));
  // The folder x.mp3 stays among the folders in spite of its ending, and names that begin with a
  // dot are listed like others.
  EXPECT_EQ(listing.folders, (Names{".cache", "Jazz", "linked", "rock", "x.mp3"}));
  EXPECT_EQ(listing.files, (Names{".hidden.mp3", "a.mp3", "A.ogg", "b.MP3", "link.mp3"}));
}

TEST_F(ListingTest, FolderThatCannotBeEnteredIsLeftOut) {
  Dir("closed");
  Dir("open");
  Dir("open/inner");
  File("open/inner/a.mp3");
  Dir("closed/x");
  File("closed/x/hidden.mp3");
  // Comes after the folder's contents are made, since without the search bit an ordinary user
  // could no longer make anything in it. Mode 0600 still lets the owner read the names in the
  // folder, but not reach what they stand for.
  ASSERT_EQ(chmod(P("closed").c_str(), 0600), 0);
  // Root enters every folder: the listing then runs in a child that has
  // given up root for the "nobody" account.
  auto listFolders = [&](Names& folders, Names& files) {
    // Lists the folder and then the tree into the same listing, so the folders are copied out
    // before the second call.
    FolderListing listing;
    if (!ListFolder(root_, listing)) return false;
    folders = listing.folders;
    if (!ListAudioTree(root_, listing)) return false;
    files = listing.files;
    return true;
  };
  if (geteuid() != 0) {
    Names folders, files;
    ASSERT_TRUE(listFolders(folders, files));
    EXPECT_EQ(folders, (Names{"open"}));
    EXPECT_EQ(files, (Names{P("open/inner/a.mp3")}));
    return;
  }
  // The nobody account has to be able to enter the test's own folder, or the listing would fail
  // for another reason than the closed one.
  ASSERT_EQ(chmod(root_.c_str(), 0755), 0);
  // The names are compared inside the child, as vectors filled there do not reach this process; a
  // single yes or no comes back.
  std::optional<bool> listed = testsupport::RunAsNobody([&] {
    Names folders, files;
    return listFolders(folders, files) && folders == Names{"open"} &&
           files == Names{P("open/inner/a.mp3")};
  });
  // No value means the child could not be run as nobody, which is not the same as a listing that
  // came out wrong.
  if (!listed) GTEST_SKIP() << "cannot give up root here";
  EXPECT_TRUE(*listed);
}

TEST_F(ListingTest, MissingFolderFailsWithReason) {
  FolderListing listing;
  Error why;
  EXPECT_FALSE(testsupport::Done(ListFolder(P("nowhere"), listing), &why));
  EXPECT_EQ(why.System(), ENOENT);
  File("plain.mp3");
  // A plain file given as the root is an error of its own, not a tree with one file in it.
  EXPECT_FALSE(testsupport::Done(ListAudioTree(P("plain.mp3"), listing), &why));
  EXPECT_EQ(why.System(), ENOTDIR);
}

TEST_F(ListingTest, TreeListsFullPathsInOneOrderAndEndsOnLinkLoops) {
  Dir("M");
  File("M/z.mp3");
  Dir("M/A");
  File("M/A/b.mp3");
  Dir("M/A/deep");
  File("M/A/deep/C.OGG");
  File("M/A/deep/notes.txt");
  // Resolved from M/A/deep, ".." is M/A, so following it would come back to deep without end.
  Link("..", "M/A/deep/loop");       // a loop back up the tree
  Link(P("M/A"), "M/again");         // a second way into A, not followed
  Link("z.mp3", "M/y.mp3");          // links to files are listed

  FolderListing listing;
  ASSERT_TRUE(ListAudioTree(P("M"), listing));
  const std::string m = P("M") + "/";
  // A followed "again" would add b.mp3 and C.OGG a second time under another path. ListFolder, in
  // contrast, does show a link to a folder as a folder.
  EXPECT_EQ(listing.files, (Names{m + "A/b.mp3", m + "A/deep/C.OGG", m + "y.mp3", m + "z.mp3"}));
  EXPECT_TRUE(listing.folders.empty());

  // The root given with its slash gives the same paths, not doubled slashes.
  ASSERT_TRUE(ListAudioTree(P("M/"), listing));
  EXPECT_EQ(listing.files.front(), m + "A/b.mp3");
}

// The tree's order is that of ListingLess over the full paths, also where
// a folder's name is the start of another's ("a" and "a b": the blank sorts
// before the slash), where numbers span names and folders, and for letters
// that change case or are not UTF-8.
TEST_F(ListingTest, TreeOrderIsListingLessOfTheFullPaths) {
  Dir("R");
  for (const char* d : {"R/a", "R/a b", "R/A2", "R/a10", "R/\xD0\xAF\xD0\xB1", "R/\xC0\xE1",
                        "R/a/9", "R/a/09x", "R/K"}) {
    Dir(d);
  }
  // The bytes E2 84 AA are the Kelvin sign, which folds to the letter k. Both a10 and a2.mp3 are
  // here so that a number in a folder's name is weighed against one in a file's name.
  for (const char* f : {"R/a.mp3", "R/a/1.mp3", "R/a/10.mp3", "R/a/9/2.ogg", "R/a/09x/1.MP3",
                        "R/a b/1.mp3", "R/A2/x.mp3", "R/a10/x.mp3", "R/a2.mp3",
                        "R/\xD0\xAF\xD0\xB1/\xD1\x8F.mp3", "R/\xC0\xE1/\xE0.mp3",
                        "R/K/\xE2\x84\xAA.mp3", "R/k.mp3", "R/007.mp3", "R/7.mp3"}) {
    File(f);
  }
  FolderListing listing;
  ASSERT_TRUE(ListAudioTree(P("R"), listing));
  // Sorted from the listing's own result, so this comparison proves the order alone; the count of
  // 15 below is what notices a lost file.
  Names expected = listing.files;
  std::sort(expected.begin(), expected.end(), ListingLess);
  EXPECT_EQ(listing.files, expected);
  EXPECT_EQ(listing.files.size(), 15u);
  // The blank before the slash: "a b/" comes before "a/".
  const auto at = [&](const std::string& rel) {
    // A path that is not listed gives the listing's size, so a missing first path fails the
    // comparison below.
    return std::find(listing.files.begin(), listing.files.end(), P(rel)) - listing.files.begin();
  };
  EXPECT_LT(at("R/a b/1.mp3"), at("R/a/1.mp3"));
}

// Folders whose names differ only by letter case or leading zeros have
// equal keys: the files below them interleave by their full paths.
TEST_F(ListingTest, TreeInterleavesFoldersWhoseNamesCompareEqual) {
  // Needs a file system that tells upper from lower case, as R/A and R/a have to be two folders.
  Dir("R");
  for (const char* d : {"R/A", "R/a", "R/7", "R/007", "R/a/s", "R/a/S", "R/b"}) Dir(d);
  for (const char* f : {"R/A/x.mp3", "R/A/y.mp3", "R/a/x.mp3", "R/a/y.mp3", "R/7/1.mp3",
                        "R/7/2.mp3", "R/007/1.mp3", "R/007/2.mp3", "R/a/s/k.mp3", "R/a/S/k.mp3",
                        "R/a/S/j.mp3", "R/b/x.mp3", "R/B.mp3"}) {
    File(f);
  }
  FolderListing listing;
  ASSERT_TRUE(ListAudioTree(P("R"), listing));
  Names expected;
  // 007 and 7 have the same value, so the file's number decides first and the bytes of the
  // folder's name break the tie: 007/1, 7/1, 007/2, 7/2. Finishing one folder before the next
  // would give another order. B.mp3 comes before b/x.mp3 because the dot sorts before the slash.
  for (const char* f : {"007/1.mp3", "7/1.mp3", "007/2.mp3", "7/2.mp3", "a/S/j.mp3", "a/S/k.mp3",
                        "a/s/k.mp3", "A/x.mp3", "a/x.mp3", "A/y.mp3", "a/y.mp3", "B.mp3",
                        "b/x.mp3"}) {
    expected.push_back(P("R/") + f);
  }
  EXPECT_EQ(listing.files, expected);
}

// A tree of many folders (read on several threads) lists every audio file
// once, in ListingLess order of the full paths, whatever the names.
TEST_F(ListingTest, LargeTreeListsEveryFileInListingLessOrder) {
  // Chosen to collide: letters in both cases, 7 and 07 with one value, a byte that is not UTF-8,
  // and a part that makes folders look like audio files.
  const char* const parts[] = {"a", "A", "b", "7", "07", "10", "x y", "\xD0\xAF", "\xD1\x8F",
                               "\xC0", "a.mp3", "-"};
  // The fixed seed makes the same names on every run, so a failure can be repeated.
  std::mt19937 random(27);
  auto name = [&] {
    std::string n;
    for (int k = 0, count = 1 + static_cast<int>(random() % 3); k < count; ++k) {
      n += parts[random() % std::size(parts)];
    }
    return n;
  };
  Names expected;
  std::vector<std::string> folders{P("T")};
  ASSERT_EQ(mkdir(folders[0].c_str(), 0755), 0);
  // Walks the vector while it grows, so folders are filled level by level. The limit is tested
  // before each parent, not each child: from 399 folders one more parent can still bring the count
  // to 405.
  for (std::size_t i = 0; i < folders.size() && folders.size() < 400; ++i) {
    // A copy, because push_back below may move the vector's strings and leave a reference
    // dangling.
    const std::string here = folders[i];
    for (int k = 0; k < 6; ++k) {
      const std::string sub = here + "/" + name();
      // A name drawn twice makes mkdir fail and is passed over, which keeps the list of folders
      // free of duplicates.
      if (mkdir(sub.c_str(), 0755) == 0) folders.push_back(sub);
    }
  }
  for (const std::string& folder : folders) {
    for (int k = 0; k < 5; ++k) {
      const std::string base = folder + "/" + name();
      const std::string file = base + (k % 2 ? ".MP3" : ".ogg");
      // A file name drawn again would be written over on disk but stand twice in the expected
      // list.
      if (access(file.c_str(), F_OK) == 0) continue;
      testsupport::WriteFile(file, "x");
      expected.push_back(file);
    }
    testsupport::WriteFile(folder + "/" + name() + ".txt", "x");
  }
  std::sort(expected.begin(), expected.end(), ListingLess);
  ListingProgress progress;
  FolderListing listing;
  ASSERT_TRUE(ListAudioTree(P("T"), listing, &progress));
  EXPECT_EQ(listing.files, expected);
  EXPECT_EQ(progress.files.load(), expected.size());
  // The count includes the root T itself, which is the first entry of folders.
  EXPECT_EQ(progress.folders.load(), folders.size());
}

TEST_F(ListingTest, CancelledTreeFailsWithNothingListed) {
  Dir("C");
  Dir("C/d");
  File("C/d/a.mp3");
  ListingProgress progress;
  progress.cancel = true;
  FolderListing listing;
  // Filled beforehand to show that a failed call also clears what an earlier listing left.
  listing.files = {"stale"};
  const Result<void> listed = ListAudioTree(P("C"), listing, &progress);
  ASSERT_FALSE(listed.ok());
  EXPECT_EQ(listed.error().System(), ECANCELED);
  EXPECT_TRUE(listing.files.empty());
}

TEST_F(ListingTest, NamesThatAreNotUtf8KeepTheirBytes) {
  const std::string raw = "\xC0\xE1\xE2.mp3";  // "Абв" in CP1251
  File(raw);
  File("\xE0\xE0.mp3");                         // "аа": sorts before "Абв"
  FolderListing listing;
  ASSERT_TRUE(ListFolder(root_, listing));
  // By bytes alone C0 would come before E0 and put the other name first; this order shows that the
  // letters are compared without case.
  EXPECT_EQ(listing.files, (Names{"\xE0\xE0.mp3", raw}));
}

// A listing sorted in steps gives, row for row, what one sort gives: the
// first rows at once, the rest after them, wherever the first rows end
// (among the folders, at their end, among the files).
TEST(StagedListing, FirstRowsThenTheRestEqualOneSort) {
  const char* const parts[] = {"a", "B", "b", "7", "07", "10", "\xD0\xAF", "\xD1\x8F", "x y"};
  std::mt19937 random(28);
  // Draws until it has count names that differ in their bytes; names that differ only in case may
  // both stay. Three of nine parts give at most 729 names, so a larger count would loop forever.
  auto names = [&](int count, const char* end) {
    Names out;
    while (static_cast<int>(out.size()) < count) {
      std::string n;
      for (int k = 0; k < 3; ++k) n += parts[random() % std::size(parts)];
      n += end;
      if (std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
    }
    return out;
  };
  FolderListing unsorted{names(40, ""), names(300, ".mp3")};
  FolderListing once = unsorted;
  SortListing(once);
  Names expected = once.folders;
  expected.insert(expected.end(), once.files.begin(), once.files.end());
  // There are 40 folders and 300 files: 40 ends exactly behind the folders, 41 takes one file with
  // them, 340 is everything, and 1000 lies past the end and is cut to 340.
  for (std::size_t first : {0u, 1u, 7u, 40u, 41u, 100u, 340u, 1000u}) {
    StagedListing staged(unsorted);
    ASSERT_EQ(staged.Size(), 340u);
    staged.SortFirst(first);
    EXPECT_EQ(staged.SortedRows(), std::min<std::size_t>(first, 340)) << first;
    FolderListing head, rest;
    // Taken before SortAll, so these rows must already be in their final places; taking them
    // afterwards would prove nothing about SortFirst.
    staged.TakeRows(0, first, head);
    staged.SortAll();
    staged.TakeRows(first, staged.Size(), rest);
    Names rows = head.folders;
    rows.insert(rows.end(), head.files.begin(), head.files.end());
    rows.insert(rows.end(), rest.folders.begin(), rest.folders.end());
    rows.insert(rows.end(), rest.files.begin(), rest.files.end());
    EXPECT_EQ(rows, expected) << "first " << first;
  }
}

// FindFolded finds the first row in the final order that equals a name
// without regard to case (a folder before a file), as the window reselects
// the entry it came from; RowOf places it once its row is sorted.
TEST(StagedListing, FindsTheFirstRowThatFoldsLikeAName) {
  FolderListing unsorted{{"Rock", "jazz", "ROCK"}, {"b.mp3", "Rock.mp3", "A.MP3", "a.mp3", "c.ogg"}};
  StagedListing staged(unsorted);
  struct Row {
    const char* name;
    std::optional<std::size_t> row;  // folders jazz, ROCK, Rock, then A, a, b, c, Rock
  } rows[] = {{"rock", 1}, {"JAZZ", 0}, {"a.mp3", 3}, {"C.OGG", 6}, {"rock.MP3", 7}, {"none", {}}};
  // Puts jazz and ROCK in place and leaves rows 2 to 7 without a known row.
  staged.SortFirst(2);
  for (const Row& row : rows) {
    // The search has to work on rows not sorted yet and still name the one that will come first:
    // "a.mp3" must lead to A.MP3 at row 3, not to the a.mp3 at row 4.
    const std::optional<StagedListing::Match> match = staged.FindFolded(row.name);
    ASSERT_EQ(match.has_value(), row.row.has_value()) << row.name;
    if (!match) continue;
    // Before its row is sorted its place is not known yet.
    EXPECT_EQ(staged.RowOf(*match), *row.row < 2 ? row.row : std::nullopt) << row.name;
  }
  staged.SortAll();
  for (const Row& row : rows) {
    if (const std::optional<StagedListing::Match> match = staged.FindFolded(row.name)) {
      EXPECT_EQ(staged.RowOf(*match), row.row) << row.name;
    }
  }
}

TEST(FindFoldedInOrder, FindsTheFirstNameThatEqualsWithoutCase) {
  Names sorted = {"/m/007.mp3", "/m/7.mp3", "/m/A/b.mp3", "/m/a/B.mp3", "/m/a/b.mp3",
                  "/m/\xD0\xAF.mp3", "/m/z.mp3"};
  // The search relies on this order, so the names have to be sorted with ListingLess and not by
  // plain bytes.
  std::sort(sorted.begin(), sorted.end(), ListingLess);
  struct Row {
    // "/M/A/B.MP3" fits three names and gets the first in order. "/m/07.mp3" sorts level with 007
    // and 7, yet finds nothing: equal value places a name but does not make it the same name.
    // "/m/7.MP3" has to get past 007.mp3 for the same reason.
    const char* name;
    std::optional<std::string> found;
  } rows[] = {{"/M/A/B.MP3", "/m/A/b.mp3"}, {"/m/7.MP3", "/m/7.mp3"}, {"/m/07.mp3", std::nullopt},
              {"/m/\xD1\x8F.mp3", "/m/\xD0\xAF.mp3"}, {"/m/Z.mp3", "/m/z.mp3"},
              {"/m/y.mp3", std::nullopt}, {"", std::nullopt}};
  for (const Row& row : rows) {
    const std::optional<std::size_t> at = FindFoldedInOrder(sorted, row.name);
    ASSERT_EQ(at.has_value(), row.found.has_value()) << row.name;
    if (at) {
      EXPECT_EQ(sorted[*at], *row.found) << row.name;
    }
  }
}

// The name becomes part of the test's name, so it has to be unique and made of letters and digits.
struct OrderRow {
  const char* name;
  Names input;
  Names sorted;
};

class ListingOrder : public ::testing::TestWithParam<OrderRow> {};

// std::sort does not keep equal elements in their given order, so the expected rows hold only if
// ListingLess ranks any two different names, as with ABC, Abc and abc.
TEST_P(ListingOrder, SortsLikeTheSorter) {
  Names names = GetParam().input;
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return ListingLess(a, b); });
  EXPECT_EQ(names, GetParam().sorted);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ListingOrder,
    ::testing::Values(
        OrderRow{"LatinIgnoresCase", {"b.MP3", "A.ogg", "a.mp3"}, {"a.mp3", "A.ogg", "b.MP3"}},
        OrderRow{"CyrillicIgnoresCase", {"Вода.mp3", "банан.mp3", "Арбуз.mp3"},
                 {"Арбуз.mp3", "банан.mp3", "Вода.mp3"}},
        OrderRow{"EqualWithoutCaseKeepsATotalOrder", {"abc", "ABC", "Abc"}, {"ABC", "Abc", "abc"}},
        OrderRow{"FullPathsSortByFolderFirst", {"/m/z.mp3", "/m/A/b.mp3"}, {"/m/A/b.mp3", "/m/z.mp3"}},
        OrderRow{"NonLatinLettersFoldToo", {"Ärger", "äb", "Zed"}, {"Zed", "äb", "Ärger"}},
        OrderRow{"NumbersByValue",
                 {"10 - Ten.mp3", "2 - Two.mp3", "1 - One.mp3", "11 - Eleven.mp3"},
                 {"1 - One.mp3", "2 - Two.mp3", "10 - Ten.mp3", "11 - Eleven.mp3"}},
        OrderRow{"NumbersInsideNames", {"Track10.mp3", "track9.mp3", "Track1.mp3"},
                 {"Track1.mp3", "track9.mp3", "Track10.mp3"}},
        OrderRow{"LeadingZerosCompareByValueThenBytes", {"7.mp3", "08.mp3", "007.mp3", "10.mp3"},
                 {"007.mp3", "7.mp3", "08.mp3", "10.mp3"}},
        OrderRow{"ZeroBeforeOne", {"1.mp3", "00.mp3", "0.mp3"}, {"0.mp3", "00.mp3", "1.mp3"}},
        OrderRow{"DigitsSortBeforeLettersAfterPunctuation", {"a.mp3", "9.mp3", "-.mp3"},
                 {"-.mp3", "9.mp3", "a.mp3"}},
        OrderRow{"NumbersBeyondSixtyFourBits",
                 {"100000000000000000000000.mp3", "99999999999999999999999.mp3"},
                 {"99999999999999999999999.mp3", "100000000000000000000000.mp3"}},
        OrderRow{"DiscAndTrackNumbers", {"CD2/1.mp3", "CD10/1.mp3", "CD1/12.mp3", "CD1/3.mp3"},
                 {"CD1/3.mp3", "CD1/12.mp3", "CD2/1.mp3", "CD10/1.mp3"}}),
    [](const auto& info) { return std::string(info.param.name); });

// 254 nines sort before 300 ones: the longer run is the larger number although its first digit is
// smaller. The runs of 300 and 301 digits check that a length too big for one byte is still told
// apart.
TEST(ListingOrderLongNumbers, RunsOfMoreThan254DigitsStillCompareByLength) {
  const std::string longer = "a" + std::string(300, '1');
  const std::string shorter = "a" + std::string(254, '9');
  const std::string longest = "a" + std::string(301, '1');
  EXPECT_TRUE(ListingLess(shorter, longer));
  EXPECT_TRUE(ListingLess(longer, longest));
  EXPECT_FALSE(ListingLess(longer, shorter));
}

// The dot is required and taken literally: ".mp3" counts with nothing before it, while "mp3" and
// "a_mp3" do not.
TEST(AudioFileName, MatchesMp3AndOggInAnyCase) {
  struct Row {
    const char* name;
    bool audio;
  } rows[] = {{"a.mp3", true}, {"A.MP3", true}, {"x.Ogg", true}, {".mp3", true},
              {"mp3", false},  {"a.mp33", false}, {"a.wav", false}, {"a_mp3", false}, {"", false}};
  for (const Row& row : rows) EXPECT_EQ(IsAudioFileName(row.name), row.audio) << row.name;
}

TEST(ExpandLongPath, ExpandsOnlyALeadingTilde) {
  // HOME is set for the test so that the result does not depend on who runs it.
  testsupport::ScopedEnv home("HOME", "/home/ann");
  struct Row {
    const char* path;
    // The tilde counts when it stands alone or before a slash; "~bob" is another user's home in a
    // shell, but stays as it is here.
    const char* expanded;
  } rows[] = {{"~", "/home/ann"},           {"~/Music", "/home/ann/Music"},
              {"~bob/Music", "~bob/Music"}, {"/a/~/b", "/a/~/b"},
              {"", ""},                     {"Music~1", "Music~1"}};
  for (const Row& row : rows) EXPECT_EQ(ExpandLongPath(row.path), row.expanded) << row.path;
  // A home that ends in a slash must not give "/home/ann//x".
  testsupport::ScopedEnv homeWithSlash("HOME", "/home/ann/");
  EXPECT_EQ(ExpandLongPath("~/x"), "/home/ann/x");
}

// Each line holds the device, the mount point, the type and the options, as in the system's mount
// table. A blank inside a path is written \040, and the last line has too few fields to be a
// mount.
constexpr const char* SampleMounts =
    "/dev/sda1 / ext4 rw,relatime 0 0\n"
    "proc /proc proc rw 0 0\n"
    "sysfs /sys sysfs rw 0 0\n"
    "tmpfs /run tmpfs rw 0 0\n"
    "tmpfs /tmp tmpfs rw 0 0\n"
    "/dev/sda2 /home ext4 rw 0 0\n"
    "/dev/sdb1 /media/ann/USB\\040STICK vfat rw 0 0\n"
    "/dev/sr0 /mnt/cd iso9660 ro 0 0\n"
    "server:/export /mnt/nfs nfs4 rw 0 0\n"
    "ann@host: /home/ann/remote fuse.sshfs rw 0 0\n"
    "/dev/sdc1 /mnt/ext ext4 rw 0 0\n"
    "/dev/sdd1 /mnt/twice ext4 rw 0 0\n"
    "//nas/music /mnt/twice cifs rw 0 0\n"
    "/dev/loop3 /snap/core/1 squashfs ro 0 0\n"
    "garbage\n";

TEST(Mounts, ParsesKindsAndLeavesOutPseudoFileSystems) {
  // Stands in for asking the system about a device. It answers yes for sdc1 alone, so the USB
  // stick on sdb1 has to be known as removable by something else.
  auto removable = [](const std::string& device) { return device == "/dev/sdc1"; };
  std::vector<MountPoint> mounts = ParseMounts(SampleMounts, removable);
  // Of the 15 lines, the four of proc, sysfs and tmpfs, the squashfs image and the garbage drop
  // out, and the two for /mnt/twice become one, which leaves 8, ordered by path.
  struct Row {
    const char* path;
    MountKind kind;
  } expected[] = {{"/", MountKind::Fixed},
                  {"/home", MountKind::Fixed},
                  {"/home/ann/remote", MountKind::Remote},
                  {"/media/ann/USB STICK", MountKind::Removable},
                  {"/mnt/cd", MountKind::CdRom},
                  {"/mnt/ext", MountKind::Removable},
                  {"/mnt/nfs", MountKind::Remote},
                  {"/mnt/twice", MountKind::Remote}};
  // Stops the test on a wrong count, since the loop below indexes both lists with the same number.
  ASSERT_EQ(mounts.size(), std::size(expected));
  for (std::size_t i = 0; i < mounts.size(); ++i) {
    EXPECT_EQ(mounts[i].path, expected[i].path);
    EXPECT_EQ(mounts[i].kind, expected[i].kind) << mounts[i].path;
  }
  EXPECT_EQ(mounts.back().fsType, "cifs");  // the later mount hides the earlier one
}

TEST(Mounts, FindsTheMountHoldingAPath) {
  // Without a function to ask about devices the table must still be parsed.
  std::vector<MountPoint> mounts = ParseMounts(SampleMounts, nullptr);
  // A negative index means no mount holds the path and is shown as "-".
  auto at = [&](const char* path) {
    int i = MountIndexOf(mounts, path);
    return i < 0 ? std::string("-") : mounts[i].path;
  };
  EXPECT_EQ(at("/home/bob/music"), "/home");
  EXPECT_EQ(at("/home"), "/home");
  // Begins with the letters of /home but is not below it: a mount matches whole path components,
  // so the root is what remains.
  EXPECT_EQ(at("/homework"), "/");
  EXPECT_EQ(at("/media/ann/USB STICK/a.mp3"), "/media/ann/USB STICK");
  EXPECT_EQ(at("/"), "/");
  // Not even "/" holds a relative path.
  EXPECT_EQ(at("relative"), "-");
}

// Reads the real mounts of the machine, so it asks for no more than that some entry holds the
// root.
TEST(Mounts, ThisSystemListsItsRoot) {
  std::vector<MountPoint> mounts = ListMounts();
  EXPECT_GE(MountIndexOf(mounts, "/"), 0);
}

}  // namespace
}  // namespace vorel::platform
