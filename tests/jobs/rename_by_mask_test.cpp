// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <optional>
#include <random>
#include <thread>

#include "fixtures.h"
#include "jobs/job_options.h"
#include "jobs/rename_by_mask.h"
#include "jobs/tag_cache.h"
#include "tests/support/writes.h"

namespace vorel::jobs {
namespace {

using testing::AudioBytes;
using testsupport::Exists;
using testsupport::Id3v1Block;
using testsupport::Id3v23Tag;
using testsupport::ReadFile;
using testing::RecordingHost;
using testsupport::TempFolder;
using testsupport::V1Fields;
using testsupport::WriteFile;
using Frames = std::vector<std::pair<std::string, std::string>>;

// Checks how a new file name is built from a mask and tags, how preview rows are made and kept,
// and how a renaming run applies them. Files with known tags are written to a temporary folder;
// ComputeNewName or a preview reads them through a tag cache, and ApplyPreviewRow or an
// ApplyRename run then renames from the rows, so a preview has to come before an apply. The
// cache's count of file reads shows whether a file was opened again. Placeholder substitution and
// the rules for names are also checked alone, on plain strings.
class RenameTest : public ::testing::Test {
 protected:
  // The tag cache of the reads below, as the program's edge owns one.
  TagCache cache;
  // Reads made through this fill the cache above, so a test can change the margin or look at
  // FileReads() and Size() on that member.
  TagReading reading{{}, cache};

  std::string MakeFile(const std::string& name, const Frames& frames,
                       const std::optional<V1Fields>& v1 = std::nullopt, int seed = 0) {
    // No frames means no ID3v2 tag at all, not an empty one. The order is tag, audio, then the
    // ID3v1 block, which has to be the last thing in the file to be found.
    std::string bytes = (frames.empty() ? "" : Id3v23Tag(frames)) + AudioBytes(seed);
    if (v1) bytes += Id3v1Block(*v1);
    WriteFile(dir / name, bytes);
    return dir / name;
  }

  TempFolder dir;
};

struct NameRow {
  const char* name;
  const char* file;
  Frames v2;
  std::optional<V1Fields> v1;
  const char* mask;
  TagSource source;
  bool trim;
  const char* replaceWhat;
  const char* replaceWith;
  text::CaseMode caseMode;
  const char* expected;
};

class ComputeNewNameTest : public RenameTest, public ::testing::WithParamInterface<NameRow> {};

TEST_P(ComputeNewNameTest, BuildsTheName) {
  const NameRow& row = GetParam();
  std::string path = MakeFile(row.file, row.v2, row.v1);
  RenameOptions options;
  options.mask = row.mask;
  options.tagSource = row.source;
  options.trim = row.trim;
  options.replaceWhat = row.replaceWhat;
  options.replaceWith = row.replaceWith;
  options.transform.caseMode = row.caseMode;
  // Index 0 is the first file of a list, so a %7 in a mask would give the start number.
  EXPECT_EQ(ComputeNewName(path, 0, nullptr, options, reading), row.expected);
}

// Title, artist and track are filled in. The track tells the sources apart in the rows below: from
// this block 3 becomes "03", while an ID3v2 "3" is taken as it stands.
const V1Fields kV1Track3{"Song", "Band", "", "", "", 3, 255};
using text::CaseMode;

// Fields go in by ascending number, and later ones also replace placeholders that earlier ones
// brought in. With title "a%2" and artist "B", "%1 %2" becomes "a%2 %2" and then "aB B". In
// "%%0+%9" the track 1 gives "%1+%9", and the title then gives "T+%9", as 9 names no field. An
// absent field leaves its placeholder standing. If nothing was substituted, the old name is used
// in place of the mask. A present but blank title counts as a substitution, so "%1x" gives "x".
INSTANTIATE_TEST_SUITE_P(
    Masks, ComputeNewNameTest,
    ::testing::Values(
        NameRow{"v2_track_is_taken_unchanged", "a.mp3", {{"TRCK", "3"}, {"TIT2", "Song"}, {"TPE1", "Band"}},
                std::nullopt, "%0. %1 - %2", TagSource::V2AndV1, true, "", "", CaseMode::None,
                "3. Song - Band"},
        NameRow{"v1_track_gets_two_digits", "a.mp3", {}, kV1Track3, "%0. %1 - %2", TagSource::V2AndV1,
                true, "", "", CaseMode::None, "03. Song - Band"},
        NameRow{"v2_fields_before_v1", "a.mp3", {{"TIT2", "Two"}}, kV1Track3, "%0 %1 %2",
                TagSource::V2AndV1, true, "", "", CaseMode::None, "03 Two Band"},
        NameRow{"v1_source_ignores_v2", "a.mp3", {{"TIT2", "Two"}}, kV1Track3, "%1",
                TagSource::V1, true, "", "", CaseMode::None, "Song"},
        NameRow{"v2_source_ignores_v1", "a.mp3", {{"TIT2", "Two"}}, kV1Track3, "%1 %2",
                TagSource::V2, true, "", "", CaseMode::None, "Two %2"},
        NameRow{"absent_field_keeps_its_placeholder", "a.mp3", {{"TIT2", "Song"}}, std::nullopt,
                "%0 - %1", TagSource::V2AndV1, true, "", "", CaseMode::None, "%0 - Song"},
        NameRow{"no_tags_gives_the_old_name", "old_name.mp3", {}, std::nullopt, "%1 - %2",
                TagSource::V2AndV1, true, "_", " ", CaseMode::None, "old name"},
        NameRow{"no_tag_source_reads_no_tag", "old.mp3", {{"TIT2", "Song"}}, std::nullopt, "%1",
                static_cast<TagSource>(255), true, "", "", CaseMode::None, "old"},
        NameRow{"mask_without_placeholders_changes_case_only", "my song.mp3", {{"TIT2", "X"}},
                std::nullopt, "plain", TagSource::V2, true, "", "", CaseMode::EachWord, "My Song"},
        NameRow{"old_name_placeholder", "a.b.mp3", {}, std::nullopt, "[%6]", TagSource::V1, true,
                "", "", CaseMode::None, "[a.b]"},
        NameRow{"forbidden_characters_go", "a.mp3", {{"TIT2", "AC/DC: Live?"}}, std::nullopt, "%1",
                TagSource::V2, true, "", "", CaseMode::None, "ACDC Live"},
        NameRow{"replacement_comes_after_the_removal", "a.mp3", {{"TIT2", "x - y"}}, std::nullopt,
                "%1", TagSource::V2, true, " - ", "/", CaseMode::None, "x/y"},
        NameRow{"trim_removes_outer_blanks", "a.mp3", {{"TIT2", "  Song  "}}, std::nullopt, "[%1]",
                TagSource::V2, true, "", "", CaseMode::None, "[Song]"},
        NameRow{"no_trim_keeps_them", "a.mp3", {{"TIT2", "  Song  "}}, std::nullopt, "[%1]",
                TagSource::V2, false, "", "", CaseMode::None, "[  Song  ]"},
        NameRow{"blank_title_is_present_and_empty", "a.mp3", {{"TIT2", "   "}}, std::nullopt,
                "%1x", TagSource::V2, true, "", "", CaseMode::None, "x"},
        NameRow{"placeholder_inside_a_tag_text", "a.mp3", {{"TIT2", "a%2"}, {"TPE1", "B"}},
                std::nullopt, "%1 %2", TagSource::V2, true, "", "", CaseMode::None, "aB B"},
        NameRow{"percent_before_a_placeholder_makes_a_new_one", "a.mp3",
                {{"TRCK", "1"}, {"TIT2", "T"}}, std::nullopt, "%%0+%9", TagSource::V2, true, "", "",
                CaseMode::None, "T+%9"},
        NameRow{"lone_percent_signs_stay", "a.mp3", {{"TIT2", "T"}}, std::nullopt, "100% %1 %",
                TagSource::V2, true, "", "", CaseMode::None, "100% T %"},
        NameRow{"comment_and_year", "a.mp3", {{"TYER", "1999"}, {"COMM", "live"}}, std::nullopt,
                "%4 %5", TagSource::V2, true, "", "", CaseMode::Upper, "1999 LIVE"},
        NameRow{"empty_result_stays_empty", "a.mp3", {{"TIT2", "???"}}, std::nullopt, "%1",
                TagSource::V2, true, "", "", CaseMode::None, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Each transliteration choice of the page's combo box reaches the new name,
// the code-page repair (the last item) included.
TEST_F(RenameTest, EveryTransliterationChoiceReachesTheName) {
  struct Row {
    text::TranslitMode translit;
    const char* oldName;
    const char* expected;
  };
  // The code-page row holds Cyrillic bytes that were read as Western European: byte CA is "Ê" in
  // one page and "К" in the other. The last row casts a number that names no mode, and the text
  // must come through unchanged.
  const Row rows[] = {
      {text::TranslitMode::None, "Привет.mp3", "Привет"},
      {text::TranslitMode::CyrillicToLatin, "Привет.mp3", "Privet"},
      {text::TranslitMode::LatinToCyrillic, "Privet.mp3", "Привет"},
      {text::TranslitMode::RepairCodePage, "Êèíî - Ãðóïïà êðîâè.mp3", "Кино - Группа крови"},
      {static_cast<text::TranslitMode>(255), "Привет.mp3", "Привет"},
  };
  for (const Row& row : rows) {
    // The file has no tags, so with the mask %6 the old name is the only text the transliteration
    // can work on.
    const std::string path = MakeFile(row.oldName, {});
    RenameOptions options;
    options.mask = "%6";
    options.transform.translit = row.translit;
    EXPECT_EQ(ComputeNewName(path, 0, nullptr, options, reading), row.expected) << row.oldName;
  }
}

TEST_F(RenameTest, NumberingFollowsTheListOrder) {
  RecordingHost host;
  host.files.currentFolder = dir.path();
  for (const char* name : {"x.mp3", "y.mp3", "z.mp3"}) {
    MakeFile(name, {{"TIT2", "T"}});
    host.AddFile(name);
  }
  // The number is start + index * step, padded to the digits: 1, 3 and 5 become "01", "03" and
  // "05".
  host.rename.mask = "%7 %1";
  host.rename.tagSource = TagSource::V2;
  host.rename.start = 1;
  host.rename.step = 2;
  host.rename.digits = "2";
  // Empties the host's rows before it runs the preview, so the three rows checked below come from
  // this run.
  host.RefreshRenamePreview();
  ASSERT_EQ(host.preview.size(), 3u);
  EXPECT_EQ(host.preview[0].newName, "01 T");
  EXPECT_EQ(host.preview[1].newName, "03 T");
  EXPECT_EQ(host.preview[2].newName, "05 T");
  // The folder is stored with its closing slash and the old name without its extension.
  EXPECT_EQ(host.preview[0].folder, dir.path() + "/");
  EXPECT_EQ(host.preview[0].oldName, "x");
}

TEST_F(RenameTest, NumberWidthIsBounded) {
  std::string path = MakeFile("a.mp3", {});
  RenameOptions options;
  options.mask = "%7";
  // The width is text, as typed by the user. A huge one is cut to MaxNumberWidth, an empty one
  // means no padding, and "003" is read as 3, which turns 7 into "007".
  options.digits = "999999";
  EXPECT_EQ(ComputeNewName(path, 0, nullptr, options, reading), std::string(MaxNumberWidth, '0'));
  options.digits = "";
  options.start = 7;
  EXPECT_EQ(ComputeNewName(path, 0, nullptr, options, reading), "7");
  options.digits = "003";
  EXPECT_EQ(ComputeNewName(path, 0, nullptr, options, reading), "007");
}

TEST_F(RenameTest, LongMasksRepeatingEveryPlaceholder) {
  std::string path = MakeFile("old.mp3", {{"TRCK", "1"}, {"TIT2", "t"}, {"TPE1", "a"}, {"TALB", "b"},
                                          {"TYER", "2000"}, {"COMM", "c"}});
  std::string mask;
  while (mask.size() < 10000) mask += "%0%1%2%3%4%5%6%7-";
  RenameOptions options;
  options.mask = mask;
  options.tagSource = TagSource::V2;
  std::string name = ComputeNewName(path, 0, nullptr, options, reading);
  // One unit is 17 characters, eight placeholders of two and a dash. The loop stops at the first
  // size of at least 10000, which is 589 units or 10013 characters, and (10013 + 16) / 17 gives
  // 589 again. Each unit turns into 14 characters, so the name has 8246: no length limit for file
  // names applies at this stage.
  std::size_t units = (mask.size() + 16) / 17;
  EXPECT_EQ(name.size(), units * std::string("1tab2000cold0-").size());
  EXPECT_EQ(name.substr(0, 14), "1tab2000cold0-");

  // Ten thousand literal characters and no placeholder: the old name.
  options.mask = std::string(10000, 'x');
  // A mask that substitutes nothing falls back to the old name, however long the mask is.
  EXPECT_EQ(ComputeNewName(path, 0, nullptr, options, reading), "old");
}

TEST_F(RenameTest, PlaceholdersMultiplyingThroughTagTextsKeepTheOldName) {
  // Makes 200 copies of one placeholder, so a field filled with it multiplies the next field by
  // 200.
  auto many = [](char digit) {
    std::string s;
    for (int i = 0; i < 200; ++i) s += std::string("%") + digit;
    return s;
  };
  // The chain runs upwards: %1 gives 200 times %2, those give 40000 times %3, then 8 million times
  // %5 and 1.6 billion times %6. Written out with the old name "keep" that would be 6.4 billion
  // characters, so the substitution has to give up before it builds the text.
  std::string path = MakeFile("keep.mp3", {{"TIT2", many('2')}, {"TPE1", many('3')},
                                           {"TALB", many('5')}, {"COMM", many('6')}});
  RenameOptions options;
  options.mask = "%1";
  options.tagSource = TagSource::V2;
  Error why;
  // The fallback to the old name looks like an ordinary result; the reason comes back only through
  // the last argument.
  EXPECT_EQ(ComputeNewName(path, 0, nullptr, options, reading, &why), "keep");
  EXPECT_EQ(why.code(), Error::Code::MaskNameTooLong) << why;
}

TEST_F(RenameTest, ApplyRenamesFromTheRowsAndNeverReplaces) {
  // Two files given the same name, and two that swap their names.
  MakeFile("1.mp3", {{"TIT2", "same"}}, std::nullopt, 1);
  // The titles of the first two files are equal, but the seeds differ, so the contents still tell
  // which file ended up where.
  MakeFile("2.mp3", {{"TIT2", "same"}}, std::nullopt, 2);
  MakeFile("a.mp3", {{"TIT2", "b"}}, std::nullopt, 3);
  MakeFile("b.mp3", {{"TIT2", "a"}}, std::nullopt, 4);
  // Contents are kept by their old names before anything is renamed, as the reference for the
  // comparisons at the end.
  std::map<std::string, std::string> before;
  for (const char* n : {"1.mp3", "2.mp3", "a.mp3", "b.mp3"}) before[n] = ReadFile(dir / n);

  RecordingHost host;
  host.files.currentFolder = dir.path();
  for (const char* n : {"1.mp3", "2.mp3", "a.mp3", "b.mp3"}) host.AddFile(n);
  host.rename.mask = "%1";
  host.rename.tagSource = TagSource::V2;
  host.RefreshRenamePreview();
  // The preview run has left four reports of its own, which are not wanted here.
  host.reports.clear();
  host.Run(BatchJobKind::ApplyRename);
  // The apply run can be followed by a new preview that reports too; the filter keeps the four
  // indexes below on the renaming itself.
  host.reports = host.ReportsOf(BatchJobKind::ApplyRename);

  ASSERT_EQ(host.reports.size(), 4u);
  EXPECT_EQ(host.reports[0].result.outcome, StepOutcome::Changed);
  EXPECT_EQ(host.reports[0].result.newPath, dir / "same.mp3");
  // Files are taken in list order, so same.mp3 already exists when 2.mp3 asks for it, and the
  // rename is refused instead of replacing the first file.
  EXPECT_EQ(host.reports[1].result.outcome, StepOutcome::Failed);
  EXPECT_EQ(host.reports[1].result.why.System(), EEXIST);
  EXPECT_EQ(ReadFile(dir / "same.mp3"), before["1.mp3"]);
  EXPECT_EQ(ReadFile(dir / "2.mp3"), before["2.mp3"]);
  // a -> b and b -> a: each target exists, both files keep their names.
  EXPECT_EQ(host.reports[2].result.outcome, StepOutcome::Failed);
  // The move of a.mp3 has failed by now, so a.mp3 still stands in the way of this one.
  EXPECT_EQ(host.reports[3].result.outcome, StepOutcome::Failed);
  EXPECT_EQ(ReadFile(dir / "a.mp3"), before["a.mp3"]);
  EXPECT_EQ(ReadFile(dir / "b.mp3"), before["b.mp3"]);
}

TEST_F(RenameTest, ApplyTakesTheRowMadeForEachSelectedFile) {
  // The rows were made for a, b and c; then b is deselected and d selected.
  for (const char* n : {"a", "b", "c", "d"}) {
    // Titles Ta to Td make each row recognisable by its new name.
    MakeFile(std::string(n) + ".mp3", {{"TIT2", std::string("T") + n}});
  }
  RecordingHost host;
  host.files.currentFolder = dir.path();
  for (const char* n : {"a.mp3", "b.mp3", "c.mp3"}) host.AddFile(n);
  // Listed but not selected, so the preview makes no row for it.
  host.AddFile("d.mp3", false);
  host.rename.mask = "%1";
  host.rename.tagSource = TagSource::V2;
  host.RefreshRenamePreview();
  ASSERT_EQ(host.preview.size(), 3u);
  // The selection is now a, c, d while the rows are for a, b, c. Matched by position, c would be
  // renamed Tb and d would be renamed Tc; only a match by file gives the results below.
  host.files.entries[1].selected = false;
  host.files.entries[3].selected = true;
  host.calls.clear();
  host.reports.clear();
  host.Run(BatchJobKind::ApplyRename);
  host.reports = host.ReportsOf(BatchJobKind::ApplyRename);

  ASSERT_EQ(host.reports.size(), 3u);
  EXPECT_EQ(host.reports[0].result.newPath, dir / "Ta.mp3");
  // c is the second selected file and still gets c's row, not b's.
  EXPECT_EQ(host.reports[1].path, dir / "c.mp3");
  EXPECT_EQ(host.reports[1].result.newPath, dir / "Tc.mp3");
  EXPECT_EQ(host.reports[2].path, dir / "d.mp3");
  // A selected file without a row fails with a reason of its own and keeps its name; no name is
  // worked out for it at this point.
  EXPECT_EQ(host.reports[2].result.outcome, StepOutcome::Failed);
  EXPECT_EQ(host.reports[2].result.why.code(), Error::Code::NoPreviewRow);
  EXPECT_TRUE(Exists(dir / "Ta.mp3"));
  EXPECT_TRUE(Exists(dir / "b.mp3"));
  EXPECT_TRUE(Exists(dir / "Tc.mp3"));
  EXPECT_TRUE(Exists(dir / "d.mp3"));
}

struct ExtensionRow {
  const char* name;
  const char* file;
  const char* renamed;
};

class ExtensionTest : public RenameTest, public ::testing::WithParamInterface<ExtensionRow> {};

// An MP3 extension in any letter case comes out as ".mp3", while an Ogg file keeps its extension
// as written. The rename therefore has to start from the path as it is on disk: "a" with ".mp3"
// added would not find a.MP3.
TEST_P(ExtensionTest, StartsFromTheRealPath) {
  std::string path = MakeFile(GetParam().file, {{"TIT2", "New"}});
  RenamePreviewList rows;
  RenameOptions options;
  options.mask = "%1";
  options.tagSource = TagSource::V2;
  (void)AddPreviewRow(path, 0, nullptr, options, reading, rows);
  // The first argument is the index of the row that AddPreviewRow has just appended to the empty
  // list.
  StepResult r = ApplyPreviewRow(0, rows, NameRules{}, &testsupport::TestJournal());
  EXPECT_EQ(r.outcome, StepOutcome::Changed) << r.why;
  EXPECT_TRUE(Exists(dir / GetParam().renamed));
  // The old path must be gone, so the file was moved and not copied.
  EXPECT_FALSE(Exists(path));
}

INSTANTIATE_TEST_SUITE_P(
    Extensions, ExtensionTest,
    ::testing::Values(ExtensionRow{"lower_mp3", "a.mp3", "New.mp3"},
                      ExtensionRow{"upper_mp3", "a.MP3", "New.mp3"},
                      ExtensionRow{"mixed_mp3", "a.Mp3", "New.mp3"},
                      ExtensionRow{"ogg_keeps_its_extension", "a.ogg", "New.ogg"},
                      ExtensionRow{"upper_ogg_keeps_its_extension", "a.OGG", "New.OGG"},
                      ExtensionRow{"dots_in_the_name", "a.b.mp3", "New.mp3"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RenameTest, BadEntriesFailCleanlyAndTheRunGoesOn) {
  MakeFile("gone.mp3", {{"TIT2", "g"}});
  MakeFile("dir.mp3", {{"TIT2", "d"}});
  // Too long for one file name, but an allowed tag text: the preview shows all 300 characters, and
  // the failure comes when the file is renamed.
  MakeFile("long.mp3", {{"TIT2", std::string(300, 'L')}});
  MakeFile("fine.mp3", {{"TIT2", "ok"}});
  RecordingHost host;
  host.files.currentFolder = dir.path();
  for (const char* n : {"gone.mp3", "dir.mp3", "long.mp3", "fine.mp3"}) host.AddFile(n);
  host.rename.mask = "%1";
  host.rename.tagSource = TagSource::V2;
  host.RefreshRenamePreview();
  ASSERT_EQ(host.preview[2].newName, std::string(300, 'L'));
  // Between the preview and the run one file vanishes and one becomes a folder.
  ASSERT_EQ(::unlink((dir / "gone.mp3").c_str()), 0);
  ASSERT_EQ(::unlink((dir / "dir.mp3").c_str()), 0);
  // The folder takes the very path stored in the row, so looking for the path alone would not
  // notice the change.
  ASSERT_EQ(::mkdir((dir / "dir.mp3").c_str(), 0755), 0);
  host.reports.clear();
  host.Run(BatchJobKind::ApplyRename);
  host.reports = host.ReportsOf(BatchJobKind::ApplyRename);
  ASSERT_EQ(host.reports.size(), 4u);
  EXPECT_EQ(host.reports[0].result.why.System(), ENOENT);
  // A plain rename would move a folder as readily as a file, and the target d.mp3 does not exist.
  // This error therefore shows that the kind of the entry is checked before the rename.
  EXPECT_EQ(host.reports[1].result.why.System(), EISDIR);
  EXPECT_EQ(host.reports[2].result.why.System(), ENAMETOOLONG);
  // The last entry proves that the three failures before it did not end the run.
  EXPECT_EQ(host.reports[3].result.outcome, StepOutcome::Changed);
  EXPECT_TRUE(Exists(dir / "dir.mp3"));
  EXPECT_FALSE(Exists(dir / "d.mp3"));
  EXPECT_TRUE(Exists(dir / "long.mp3"));
  EXPECT_TRUE(Exists(dir / "ok.mp3"));
}

TEST_F(RenameTest, PreviewOfAnEntryThatIsNoFileFailsAndKeepsItsRow) {
  // Whatever tags are read (none included), a vanished entry or one that is
  // a folder now still takes its row, so later files keep theirs, and the
  // step tells why it cannot be renamed.
  for (TagSource source : {TagSource::V1, TagSource::V2, TagSource::V2AndV1,
                           static_cast<TagSource>(255)}) {
    SCOPED_TRACE(static_cast<int>(source));
    MakeFile("fine.mp3", {{"TIT2", "ok"}});
    // The folder outlives the first round of the loop, and a second mkdir would fail, so existence
    // is asked first.
    ASSERT_TRUE(Exists(dir / "folder.mp3") || ::mkdir((dir / "folder.mp3").c_str(), 0755) == 0);
    RecordingHost host;
    host.files.currentFolder = dir.path();
    // The file gone.mp3 is never created.
    for (const char* n : {"gone.mp3", "folder.mp3", "fine.mp3"}) host.AddFile(n);
    // The old name needs no tag, so the two failures cannot be put down to a missing field.
    host.rename.mask = "%6";
    host.rename.tagSource = source;
    host.RefreshRenamePreview();
    ASSERT_EQ(host.preview.size(), 3u);
    // Had a failed entry been left out, this file's row would have moved up and index 2 would not
    // exist.
    EXPECT_EQ(host.preview[2].oldName, "fine");
    ASSERT_EQ(host.reports.size(), 3u);
    EXPECT_EQ(host.reports[0].result.outcome, StepOutcome::Failed);
    EXPECT_EQ(host.reports[0].result.why.System(), ENOENT);
    EXPECT_EQ(host.reports[1].result.outcome, StepOutcome::Failed);
    EXPECT_EQ(host.reports[1].result.why.System(), EISDIR);
    EXPECT_TRUE(host.reports[2].result.ok());
  }
}

TEST_F(RenameTest, UnchangedNameIsNoRename) {
  std::string path = MakeFile("Same.mp3", {{"TIT2", "Same"}});
  RenamePreviewList rows;
  RenameOptions options;
  options.mask = "%1";
  options.tagSource = TagSource::V2;
  (void)AddPreviewRow(path, 0, nullptr, options, reading, rows);
  // The title equals the old name, so source and target are the same path. This has to be noticed
  // before the check for an existing target, or the file would stand in its own way.
  StepResult r = ApplyPreviewRow(0, rows, NameRules{}, &testsupport::TestJournal());
  EXPECT_EQ(r.outcome, StepOutcome::Unchanged);
  EXPECT_TRUE(Exists(path));
  // An index past the single row gives a failed step, not an access beyond the list.
  EXPECT_EQ(ApplyPreviewRow(5, rows, NameRules{}, &testsupport::TestJournal()).outcome, StepOutcome::Failed);
}

TEST_F(RenameTest, RepeatedPreviewReadsNoFileAgain) {
  RecordingHost host;
  // The files are only moments old and with the default margin would not be kept in the cache.
  // This has to be set before the first read.
  host.cache.SetRacyMargin(0);
  host.files.currentFolder = dir.path();
  for (int i = 0; i < 5; ++i) {
    std::string name = "f" + std::to_string(i) + ".mp3";
    MakeFile(name, {{"TIT2", "t" + std::to_string(i)}}, kV1Track3);
    host.AddFile(name);
  }
  host.rename.mask = "%0 %1";
  host.rename.tagSource = TagSource::V2AndV1;
  host.RefreshRenamePreview();
  // Taken after the first preview, which has to open the files; the two that follow must add
  // nothing to it.
  std::uint64_t reads = host.cache.FileReads();
  RenamePreviewList first = host.preview;
  host.RefreshRenamePreview();
  host.RefreshRenamePreview();
  EXPECT_EQ(host.cache.FileReads(), reads);
  ASSERT_EQ(host.preview.size(), 5u);
  for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(host.preview[i].newName, first[i].newName);
  // The track comes from the ID3v1 block and the title from the ID3v2 tag, so both were served by
  // the cache.
  EXPECT_EQ(host.preview[2].newName, "03 t2");
}

TEST_F(RenameTest, StaleEntryNeverGivesAWrongName) {
  std::string path = MakeFile("f.mp3", {{"TIT2", "Old1"}});
  // Let the file age past the margin, so that it is kept and the change
  // below gets a later status change time whatever the clock's tick.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  RenameOptions options;
  options.mask = "%1";
  options.tagSource = TagSource::V2;
  EXPECT_EQ(ComputeNewName(path, 0, nullptr, options, reading), "Old1");
  // Without an entry in the cache the second call would read the file anyway, and the test would
  // show nothing.
  ASSERT_EQ(cache.Size(), 1u);
  struct stat before{};
  // The times have to be taken before the rewrite, which changes them.
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  // Another program rewrites the title in place, same size, and puts the
  // modification time back: only the status change time tells.
  WriteFile(path, Id3v23Tag({{"TIT2", "New2"}}) + AudioBytes());
  // utimensat sets the access and modification times, but no call sets the status change time: the
  // kernel moves it to now, here as well. "Old1" and "New2" are equally long and the audio is the
  // same, so the size gives no hint either.
  timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  EXPECT_EQ(ComputeNewName(path, 0, nullptr, options, reading), "New2");
}

// One cache read through under two code pages: each read gets the texts of
// its own page, never an entry read under the other; an entry still
// answers the reads of its own options.
TEST_F(RenameTest, CacheEntriesAnswerOnlyTheirOwnReadOptions) {
  cache.SetRacyMargin(0);
  // The same four bytes are Cyrillic letters in code page 1251 and accented Latin ones in 1252, so
  // an answer from the wrong entry shows in the name.
  const std::string path = MakeFile("k.mp3", {{"TIT2", "\xCA\xE8\xED\xEE"}});
  RenameOptions options;
  options.mask = "%1";
  options.tagSource = TagSource::V2;
  const TagReading cp1251{{text::CodePageChoice::Cp1251}, cache};
  const TagReading cp1252{{text::CodePageChoice::Cp1252}, cache};
  EXPECT_EQ(ComputeNewName(path, 0, nullptr, options, cp1251), "Кино");
  EXPECT_EQ(ComputeNewName(path, 0, nullptr, options, cp1252), "Êèíî");
  // From here the last read was under 1252, so a repeat under 1252 must cost nothing.
  const std::uint64_t reads = cache.FileReads();
  EXPECT_EQ(ComputeNewName(path, 0, nullptr, options, cp1252), "Êèíî");
  EXPECT_EQ(cache.FileReads(), reads);
  EXPECT_EQ(ComputeNewName(path, 0, nullptr, options, cp1251), "Кино");
  // Going back to 1251 opens the file once more: the read under 1252 took the place of the earlier
  // entry for this path.
  EXPECT_EQ(cache.FileReads(), reads + 1);
}

TEST_F(RenameTest, WriteThroughTheCoreDropsTheEntry) {
  // With the default margin the new file would not be kept, and there would be no entry to drop.
  cache.SetRacyMargin(0);
  std::string path = MakeFile("f.mp3", {{"TIT2", "Before"}});
  RenameOptions options;
  options.mask = "%1";
  options.tagSource = TagSource::V2;
  EXPECT_EQ(ComputeNewName(path, 0, nullptr, options, reading), "Before");
  TagEditForm form;
  form.singleFile = true;
  form.writeV1 = false;
  form.v2Fields[V2Title].text = "After";
  // The edit is given the same reading, and so the same cache that holds the entry for "Before".
  // The next name must come from the file as it was written.
  ASSERT_EQ(ApplyTagEdits(path, form, reading, testsupport::Writes()).outcome,
            StepOutcome::Changed);
  EXPECT_EQ(ComputeNewName(path, 0, nullptr, options, reading), "After");
}

TEST_F(RenameTest, RecentlyChangedFilesAreReadAgain) {
  // With the default margin a file changed a moment ago is not kept: a
  // change within the same clock tick could leave its time stamps alone.
  std::string path = MakeFile("f.mp3", {{"TIT2", "T"}});
  RenameOptions options;
  options.mask = "%1";
  options.tagSource = TagSource::V2;
  // Called for its read alone; the name does not matter here.
  ComputeNewName(path, 0, nullptr, options, reading);
  std::uint64_t reads = cache.FileReads();
  ComputeNewName(path, 0, nullptr, options, reading);
  // One more read and an empty cache: neither call left an entry behind.
  EXPECT_EQ(cache.FileReads(), reads + 1);
  EXPECT_EQ(cache.Size(), 0u);
}

// The eight passes written out plainly, as the reference for the one-scan
// substitution.
std::string SubstituteByPasses(std::string text, const MaskFields& fields, bool& changed) {
  // Ascending order matters. The text of field 1 may hold %2 and have it replaced by the next
  // pass, while a %0 that comes in with field 1 stays, because its pass is over.
  for (std::size_t n = 0; n < fields.size(); ++n) {
    // An absent field leaves its placeholder in the text, unlike a present empty one, which
    // removes it.
    if (!fields[n]) continue;
    std::string placeholder = "%" + std::to_string(n);
    std::string out;
    std::size_t from = 0;
    // The search goes on behind the placeholder in the old text, and the field's text goes to a
    // separate string. A field 1 that holds "%1" is therefore not replaced again within its own
    // pass, and the loop ends.
    for (std::size_t at; (at = text.find(placeholder, from)) != std::string::npos;
         from = at + placeholder.size())
      out += text.substr(from, at - from) + *fields[n];
    out += text.substr(from);
    // A field whose text is its own placeholder leaves the text as it was and does not count as a
    // change. Once set by a pass, the flag stays set.
    changed = changed || out != text;
    text = out;
  }
  return text;
}

TEST(SubstitutePlaceholders, AgreesWithEightPlainPasses) {
  std::mt19937 random(20261220);  // fixed seed: the same cases every run
  // Four of the 16 characters are percent signs, so placeholders turn up often. The digits 8 and 9
  // name no field and make near misses such as "%9".
  const std::string alphabet = "%%%%0123456789a ";
  // Gives a string of 0 to maxLength characters, so empty fields and empty masks are tried too.
  auto draw = [&](std::size_t maxLength) {
    std::string s(random() % (maxLength + 1), ' ');
    for (char& c : s) c = alphabet[random() % alphabet.size()];
    return s;
  };
  for (int round = 0; round < 20000; ++round) {
    MaskFields fields;
    // About a third of the fields stay absent. Half of the others get up to four characters of the
    // alphabet, which may form new placeholders, and the rest get plain text such as "x7".
    for (auto& f : fields)
      if (random() % 3 != 0) f = random() % 2 ? draw(4) : std::string("x") + std::to_string(random() % 10);
    // Every other mask is made of placeholders and plain characters only,
    // the masks users type.
    std::string mask;
    // Odd rounds join up to nine parts, each a valid placeholder or one plain character.
    if (round % 2) {
      for (std::size_t t = random() % 10; t > 0; --t)
        mask += random() % 2 ? "%" + std::to_string(random() % 8) : std::string(1, "a 1-"[random() % 4]);
    } else {
      // Even rounds take up to 24 characters at random, with runs of percent signs and cut-off
      // placeholders.
      mask = draw(24);
    }
    bool changed = false, expectedChanged = false;
    std::optional<std::string> got = SubstitutePlaceholders(mask, fields, changed);
    std::string expected = SubstituteByPasses(mask, fields, expectedChanged);
    // A field of at most four characters holds at most two placeholders, so a pass can only double
    // their number. The texts stay short, and a value is required in every round.
    ASSERT_TRUE(got);
    ASSERT_EQ(*got, expected) << "mask \"" << mask << "\"";
    ASSERT_EQ(changed, expectedChanged) << "mask \"" << mask << "\"";
  }
}


// The preview made a row at a time, in any order, gives the rows of the
// whole preview run: numbers and the random order follow the row's index,
// and a vanished file or a folder gets the row the run gives it.
TEST_F(RenameTest, RowsMadeAloneAreTheRowsOfThePreviewRun) {
  class FixedClockHost : public RecordingHost {
   public:
    // The host seeds its random order from this, so the same order can be drawn again below with
    // the same number.
    std::time_t Now() const override { return 1234567; }
  };
  ASSERT_EQ(::mkdir((dir / "folder.mp3").c_str(), 0755), 0);
  struct Case {
    const char* name;
    bool random;
    const char* mask;
  };
  const Case cases[] = {
      {"numbered", false, "%7 %1"},
      {"random order", true, "%7-%1"},
      {"old name", false, "%6 [%0]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh host for each case starts with empty rows, reports and cache, while the files in the
    // folder are shared by all cases.
    FixedClockHost host;
    host.files.currentFolder = dir.path();
    std::vector<std::string> paths;
    for (int i = 0; i < 7; ++i) {
      const std::string name = "f" + std::to_string(i) + ".mp3";
      // File 3 is listed but never written, so it stands for a vanished one. Entry 5 is the
      // folder, although an unused f5.mp3 is written as well.
      if (i != 3) MakeFile(name, {{"TIT2", "t" + std::to_string(i)}}, kV1Track3, i);
      host.AddFile(i == 5 ? "folder.mp3" : name);
      paths.push_back(dir / (i == 5 ? "folder.mp3" : name));
    }
    host.rename.mask = c.mask;
    // With this source the track in the ID3v1 block is ignored, so the third mask keeps its "%0"
    // and gives names such as "f0 [%0]".
    host.rename.tagSource = TagSource::V2;
    host.rename.random = c.random;
    host.rename.start = 10;
    host.rename.step = 3;
    host.rename.digits = "3";
    host.RefreshRenamePreview();
    ASSERT_EQ(host.preview.size(), paths.size());

    RenamePreviewRows rows;
    rows.SetFiles(paths);
    // The order has to cover the same seven files and use the seed of the host's clock, or the
    // numbers would not agree with those of the run.
    rows.SetOptions(host.rename, c.random ? DrawRandomOrder(7, 1234567) : RandomOrder{},
                    host.Reading());
    // Row 6 is asked for first. Numbered by its index it gets 10 + 6 * 3, so "028 t6" in the first
    // case; a counter of the rows made so far would give it 010.
    for (std::size_t i : {6u, 0u, 3u, 5u, 2u, 1u, 4u}) {
      const RenamePreviewRow& row = rows.Row(i);
      EXPECT_EQ(row.newName, host.preview[i].newName) << i;
      EXPECT_EQ(row.oldName, host.preview[i].oldName) << i;
      EXPECT_EQ(row.folder, host.preview[i].folder) << i;
      EXPECT_EQ(row.path, host.preview[i].path) << i;
    }
    // All seven rows exist by now, so this checks that the list comes out in file order and not in
    // the order the rows were asked for.
    RenamePreviewList all = rows.All();
    ASSERT_EQ(all.size(), paths.size());
    for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i].newName, host.preview[i].newName);
  }
}

// A row reads its own file only; All() keeps the rows already shown and
// makes the others; new options drop every row made.
TEST_F(RenameTest, PreviewRowsAreMadeWhenAskedAndDroppedOnChange) {
  // Lets new files be cached, so that a later difference between row 17 and its file cannot be put
  // down to the margin.
  cache.SetRacyMargin(0);
  std::vector<std::string> paths;
  for (int i = 0; i < 40; ++i)
    paths.push_back(MakeFile("f" + std::to_string(i) + ".mp3", {{"TIT2", "t" + std::to_string(i)}}));
  RenameOptions options;
  options.mask = "%1";
  options.tagSource = TagSource::V2;
  RenamePreviewRows rows;
  rows.SetFiles(paths);
  rows.SetOptions(options, {}, reading);
  // Neither SetFiles nor SetOptions should open a file; the count from here shows the cost of the
  // rows alone.
  const std::uint64_t before = cache.FileReads();
  EXPECT_EQ(rows.Row(17).newName, "t17");
  EXPECT_EQ(rows.Row(17).newName, "t17");
  // Asked for twice, read once, and none of the other 39 files was touched.
  EXPECT_EQ(cache.FileReads(), before + 1);
  EXPECT_EQ(rows.MadeCount(), 1u);

  // A title changed after row 17 was shown: Execute applies what was shown.
  WriteFile(paths[17], Id3v23Tag({{"TIT2", "changed"}}) + AudioBytes());
  // Row 18 has not been made yet, so its first read already finds the new title.
  WriteFile(paths[18], Id3v23Tag({{"TIT2", "changed too"}}) + AudioBytes());
  RenamePreviewList all = rows.All();
  EXPECT_EQ(all[17].newName, "t17");
  EXPECT_EQ(all[18].newName, "changed too");
  EXPECT_EQ(all[0].newName, "t0");

  options.mask = "%1!";
  // The options are given again to take effect, and row 17 goes with the others. Made anew, it
  // reads the changed title.
  rows.SetOptions(options, {}, reading);
  EXPECT_EQ(rows.MadeCount(), 0u);
  EXPECT_EQ(rows.Row(17).newName, "changed!");
  // Index 0 now means the second file. The mask "%1!" remains from the last SetOptions, which
  // gives "t1!".
  rows.SetFiles({paths[1]});
  EXPECT_EQ(rows.MadeCount(), 0u);
  EXPECT_EQ(rows.Size(), 1u);
  EXPECT_EQ(rows.Row(0).newName, "t1!");
}

// Two previews of the same files under different rules, made side by side
// and then on two threads at once: each keeps the rules it was given, in its
// rows and in the renames that apply them.
TEST_F(RenameTest, TwoPreviewsKeepTheirOwnNameRules) {
  std::vector<std::string> paths;
  for (int i = 0; i < 8; ++i)
    paths.push_back(MakeFile("f" + std::to_string(i) + ".mp3", {{"TIT2", "t" + std::to_string(i)}}));
  RenameOptions hiding;
  hiding.mask = ".%1";
  hiding.tagSource = TagSource::V2;
  hiding.nameRules.allowLeadingDot = true;
  // A copy, so that the two previews differ in the one rule set below and in nothing else.
  RenameOptions refusing = hiding;
  refusing.nameRules.allowLeadingDot = false;

  RenamePreviewRows allowed;
  RenamePreviewRows refused;
  for (RenamePreviewRows* rows : {&allowed, &refused}) rows->SetFiles(paths);
  allowed.SetOptions(hiding, {}, reading);
  refused.SetOptions(refusing, {}, reading);
  for (std::size_t i = 0; i < paths.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(allowed.Row(i).refused.empty()) << allowed.Row(i).refused;
    EXPECT_FALSE(refused.Row(i).refused.empty());
    // A refused row still carries the name that was worked out; the objection is kept beside it in
    // `refused`.
    EXPECT_EQ(refused.Row(i).newName, allowed.Row(i).newName);
  }

  // Setting the options again drops the rows made above, so that the two All() calls really build
  // theirs at the same time.
  allowed.SetOptions(hiding, {}, reading);
  refused.SetOptions(refusing, {}, reading);
  RenamePreviewList allowedRows;
  RenamePreviewList refusedRows;
  // Each thread fills its own list from its own preview; the tag cache behind `reading` is shared
  // by both.
  std::thread other([&] { refusedRows = refused.All(); });
  allowedRows = allowed.All();
  // The other list may be read only after the thread has ended.
  other.join();
  ASSERT_EQ(allowedRows.size(), paths.size());
  ASSERT_EQ(refusedRows.size(), paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(allowedRows[i].refused.empty());
    EXPECT_FALSE(refusedRows[i].refused.empty());
  }

  // The renames check each name again by the rules they are given.
  const std::string hidden = dir / ".t0.mp3";
  platform::Journal& journal = testsupport::TestJournal();
  const NameRules& refusedRules = refused.Options().nameRules;
  EXPECT_EQ(ApplyPreviewRow(0, refusedRows, refusedRules, &journal).outcome, StepOutcome::Failed);
  // The row was made under rules that allow the dot, yet the stricter rules given here decide.
  // Both refusals come before the rename that succeeds, since that one moves the file away from
  // the row's path.
  EXPECT_EQ(ApplyPreviewRow(0, allowedRows, refusedRules, &journal).outcome, StepOutcome::Failed);
  EXPECT_TRUE(Exists(paths[0]));
  EXPECT_FALSE(Exists(hidden));
  const StepResult renamed =
      ApplyPreviewRow(0, allowedRows, allowed.Options().nameRules, &journal);
  EXPECT_EQ(renamed.outcome, StepOutcome::Changed) << renamed.why;
  EXPECT_EQ(renamed.newPath, hidden);
  EXPECT_TRUE(Exists(hidden));
  EXPECT_FALSE(Exists(paths[0]));
}

}  // namespace
}  // namespace vorel::jobs

namespace vorel::jobs {
namespace {

// What a new name may be, with and without the setting for hidden files.
TEST(RefuseNewName, KeepsNamesInTheirFolderAndInSight) {
  // The string with a zero byte is built with its length, as the literal alone would end after
  // "a". Only "." and ".." count as names of dots; "..." is an ordinary hidden name and passes
  // once leading dots are allowed.
  const struct {
    std::string name;
    NameRefusal refused;            // leading dots not allowed
    NameRefusal refusedWithDots;    // allowed
  } rows[] = {
      {"Song", NameRefusal::None, NameRefusal::None},
      {"a.b..c", NameRefusal::None, NameRefusal::None},
      {"", NameRefusal::Empty, NameRefusal::Empty},
      {"../up", NameRefusal::Slash, NameRefusal::Slash},
      {"x/y", NameRefusal::Slash, NameRefusal::Slash},
      {std::string("a\0b", 3), NameRefusal::Nul, NameRefusal::Nul},
      {".", NameRefusal::Dots, NameRefusal::Dots},
      {"..", NameRefusal::Dots, NameRefusal::Dots},
      {".hidden", NameRefusal::Hidden, NameRefusal::None},
      {"...", NameRefusal::Hidden, NameRefusal::None},
  };
  for (const bool allow : {false, true}) {
    const NameRules rules{.allowLeadingDot = allow};
    for (const auto& row : rows) {
      SCOPED_TRACE(row.name + (allow ? " (dots allowed)" : ""));
      const NameRefusal expected = allow ? row.refusedWithDots : row.refused;
      EXPECT_EQ(ClassifyNewName(row.name, rules), expected);
      // The text for the user and the classification must agree: the text is empty exactly when
      // nothing is refused.
      EXPECT_EQ(RefuseNewName(row.name, rules).empty(), expected == NameRefusal::None);
    }
  }
}

}  // namespace
}  // namespace vorel::jobs
