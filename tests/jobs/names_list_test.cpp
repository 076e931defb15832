// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cerrno>

#include "fixtures.h"
#include "jobs/job_options.h"
#include "jobs/names_list.h"

namespace vorel::jobs {
namespace {

using testing::AudioBytes;
using testsupport::Exists;
using testsupport::ReadFile;
using testing::RecordingHost;
using testsupport::TempFolder;
using testsupport::WriteFile;

// Checks the text operations on a list of names, then the batch run that gives the selected files
// the names on its lines. Two table-driven suites feed short texts to the line functions and to
// the editing functions and compare whole strings. The fixture tests write three MP3 files whose
// audio differs, put the names into a RecordingHost, run the renaming job and look at the folder
// and the reports. Because the audio tells the files apart, a swapped or overwritten file shows
// even when the names in the folder look right.
struct LinesRow {
  const char* name;
  std::string text;
  std::size_t count;
  std::vector<std::string> lines;
};

class LinesTest : public ::testing::TestWithParam<LinesRow> {};

TEST_P(LinesTest, CountsAndGets) {
  const LinesRow& row = GetParam();
  EXPECT_EQ(CountLines(row.text), row.count);
  // Lines are counted from 1, so index i of the vector is line i + 1.
  for (std::size_t i = 0; i < row.lines.size(); ++i) EXPECT_EQ(GetLine(row.text, i + 1), row.lines[i]);
  EXPECT_FALSE(GetLine(row.text, 0));
  EXPECT_FALSE(GetLine(row.text, row.count + 1));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LinesTest,
    ::testing::Values(LinesRow{"empty_text_is_one_line", "", 1, {""}},
                      LinesRow{"two_lines", "a\r\nb", 2, {"a", "b"}},
                      LinesRow{"trailing_break_ends_with_an_empty_line", "a\r\n", 2, {"a", ""}},
                      LinesRow{"lone_cr_and_lf_are_characters", "a\rb\nc\r\nd", 2, {"a\rb\nc", "d"}},
                      LinesRow{"cr_cr_lf", "a\r\r\nb", 2, {"a\r", "b"}},
                      LinesRow{"empty_lines", "\r\n\r\n", 3, {"", "", ""}}),
    [](const auto& info) { return std::string(info.param.name); });

struct EditRow {
  const char* name;
  // A plain function pointer; an operation that takes further arguments goes through one of the
  // wrappers below, which fix them.
  std::string (*edit)(std::string_view);
  std::string input;
  std::string expected;
};

class EditTest : public ::testing::TestWithParam<EditRow> {};

TEST_P(EditTest, Gives) { EXPECT_EQ(GetParam().edit(GetParam().input), GetParam().expected); }

std::string Cut3Starts(std::string_view t) { return CutLineStarts(t, 3); }
std::string Cut1End(std::string_view t) { return CutLineEnds(t, 1); }
std::string Cut0(std::string_view t) { return CutLineStarts(t, 0); }
std::string Cut2Cyrillic(std::string_view t) { return CutLineEnds(t, 2); }
std::string Number2(std::string_view t) { return NumberLines(t, {1, 1, 2, ". "}); }
// Counts 0, 5, 10 and pads to three digits, hence 000, 005 and 010 in the table.
std::string Number0by5(std::string_view t) { return NumberLines(t, {0, 5, 3, ""}); }
// The huge width is cut to 255 characters: the row expects 254 zeros and then the 1.
std::string NumberWide(std::string_view t) { return NumberLines(t, {1, 1, 999999, ""}); }
std::string Tidy(std::string_view t) { return TidyNamesText(t); }
std::string Underscores(std::string_view t) { return ReplaceInNamesText(t, "_", " "); }
std::string JoinLines(std::string_view t) { return ReplaceInNamesText(t, "\r\n", " - "); }
std::string ReplaceEmptyWhat(std::string_view t) { return ReplaceInNamesText(t, "", "x"); }

// Cuts count characters, not bytes: two off the end of "Песня" leave "Пес", though each letter
// takes two bytes in UTF-8. A cut longer than the line empties it but keeps its break.
INSTANTIATE_TEST_SUITE_P(
    Operations, EditTest,
    ::testing::Values(
        EditRow{"cut_starts_empties_short_lines", Cut3Starts, "abc\r\nde", "\r\n"},
        EditRow{"cut_ends", Cut1End, "abc\r\nde", "ab\r\nd"},
        EditRow{"cut_nothing", Cut0, "abc\r\nde", "abc\r\nde"},
        EditRow{"cut_counts_characters", Cut2Cyrillic, "Песня\r\nяя", "Пес\r\n"},
        EditRow{"cut_keeps_lone_breaks_in_their_line", Cut1End, "a\nb\r\nc\rd", "a\n\r\nc\r"},
        EditRow{"number_two_digits", Number2, "a\r\nb", "01. a\r\n02. b"},
        EditRow{"number_step_five", Number0by5, "a\r\nb\r\nc", "000a\r\n005b\r\n010c"},
        EditRow{"number_the_empty_text", Number2, "", "01. "},
        EditRow{"number_width_is_bounded", NumberWide, "", std::string(254, '0') + "1"},
        EditRow{"tidy_example", Tidy, "  a \t b  \r\n\r\n\r\n c\r\n", "a b\r\nc"},
        EditRow{"tidy_keeps_a_blank_line_as_empty", Tidy, "a\r\n \r\nb", "a\r\n\r\nb"},
        EditRow{"tidy_only_breaks", Tidy, "\r\n\r\n", ""},
        EditRow{"tidy_strips_lone_cr_and_lf_at_the_ends", Tidy, "\n\ra\r", "a"},
        EditRow{"replace_underscores", Underscores, "a_b\r\nc_d", "a b\r\nc d"},
        EditRow{"replace_joins_lines", JoinLines, "a\r\nb\r\nc", "a - b - c"},
        EditRow{"replace_empty_what", ReplaceEmptyWhat, "ab", "ab"},
        EditRow{"replace_in_empty_text", Underscores, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The width is a minimum. Ten lines numbered with width 1 still get the full "10" on the last one.
TEST(NumberLines, TenthLineHasTwoDigits) {
  std::string text = "a";
  for (int i = 0; i < 9; ++i) text += "\r\nb";
  EXPECT_EQ(GetLine(NumberLines(text, {1, 1, 1, ". "}), 10), "10. b");
}

class ApplyNameLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host.files.currentFolder = dir.path();
    for (const char* n : {"1.mp3", "2.mp3", "3.mp3"}) {
      // The seed is the digit's character code, so AudioBytes('1') below is the content first
      // written to 1.mp3, whatever the file is called later.
      WriteFile(dir / n, AudioBytes(n[0]));
      host.AddFile(n);
    }
  }
  void Run(const std::string& names) {
    host.names = names;
    host.Run(BatchJobKind::RenameFromList);
    // Reports of other kinds, such as those of a preview made after the renaming, would shift the
    // indexes the tests use.
    host.reports = host.ReportsOf(BatchJobKind::RenameFromList);
  }
  TempFolder dir;
  RecordingHost host;
};

TEST_F(ApplyNameLineTest, FilesTakeTheLinesInOrder) {
  Run("a\r\nb");
  EXPECT_EQ(ReadFile(dir / "a.mp3"), AudioBytes('1'));
  EXPECT_EQ(ReadFile(dir / "b.mp3"), AudioBytes('2'));
  EXPECT_EQ(ReadFile(dir / "3.mp3"), AudioBytes('3'));
  // Two lines for three files: the third has no line and keeps its name.
  EXPECT_EQ(host.reports[2].result.outcome, StepOutcome::Unchanged);
}

TEST_F(ApplyNameLineTest, EmptyAndForbiddenLinesKeepTheName) {
  // Forbidden characters are dropped, so the first line becomes xyz. Nothing is left of the
  // second, and the trailing break makes an empty third line.
  Run("x?y:z\r\n???\r\n");
  EXPECT_TRUE(Exists(dir / "xyz.mp3"));
  EXPECT_TRUE(Exists(dir / "2.mp3"));
  EXPECT_TRUE(Exists(dir / "3.mp3"));
}

TEST_F(ApplyNameLineTest, LoneBreaksAreRemovedFromTheName) {
  Run("a\rb\r\nc\nd");
  EXPECT_TRUE(Exists(dir / "ab.mp3"));
  EXPECT_TRUE(Exists(dir / "cd.mp3"));
}

TEST_F(ApplyNameLineTest, SameNameTwiceTheSecondKeepsItsName) {
  Run("n\r\nn\r\n2");
  EXPECT_EQ(ReadFile(dir / "n.mp3"), AudioBytes('1'));
  EXPECT_EQ(host.reports[1].result.why.System(), EEXIST);
  EXPECT_EQ(ReadFile(dir / "2.mp3"), AudioBytes('2'));
  // The third file's new name is the second file's old name: not replaced.
  EXPECT_EQ(ReadFile(dir / "3.mp3"), AudioBytes('3'));
}

TEST_F(ApplyNameLineTest, SwappingNamesLosesNothing) {
  // The first file cannot take 2.mp3 while it exists, so 1.mp3 is still there when the second file
  // asks for it. Both keep their names.
  Run("2\r\n1\r\n3");
  EXPECT_EQ(ReadFile(dir / "1.mp3"), AudioBytes('1'));
  EXPECT_EQ(ReadFile(dir / "2.mp3"), AudioBytes('2'));
  EXPECT_EQ(host.reports[2].result.outcome, StepOutcome::Unchanged);
}

TEST_F(ApplyNameLineTest, TooLongNameFailsAndTheRunGoesOn) {
  // With 300 characters the name is over the file system's limit for one name; the second file
  // must still be renamed.
  Run(std::string(300, 'x') + "\r\nok");
  EXPECT_EQ(host.reports[0].result.why.System(), ENAMETOOLONG);
  EXPECT_TRUE(Exists(dir / "1.mp3"));
  EXPECT_TRUE(Exists(dir / "ok.mp3"));
}

// A name that would hide the file is given only where the run's rules allow
// it; a name of dots is refused either way.
TEST_F(ApplyNameLineTest, AHiddenNameOnlyWhereTheRulesAllowIt) {
  Run(".one\r\n..");
  ASSERT_EQ(host.reports.size(), 3u);
  EXPECT_EQ(host.reports[0].result.outcome, StepOutcome::Failed);
  EXPECT_EQ(host.reports[1].result.outcome, StepOutcome::Failed);
  EXPECT_TRUE(Exists(dir / "1.mp3"));
  EXPECT_FALSE(Exists(dir / ".one.mp3"));

  // Run filters the reports already held as well, so without this the first run's three would stay
  // in front of the new ones.
  host.reports.clear();
  host.nameRules.allowLeadingDot = true;
  Run(".one\r\n..");
  ASSERT_EQ(host.reports.size(), 3u);
  EXPECT_EQ(host.reports[0].result.outcome, StepOutcome::Changed) << host.reports[0].result.why;
  EXPECT_EQ(host.reports[1].result.outcome, StepOutcome::Failed);
  EXPECT_EQ(ReadFile(dir / ".one.mp3"), AudioBytes('1'));
  EXPECT_FALSE(Exists(dir / "1.mp3"));
  EXPECT_TRUE(Exists(dir / "2.mp3"));
}

TEST_F(ApplyNameLineTest, OggKeepsItsExtension) {
  WriteFile(dir / "4.OGG", "OggS");
  // Replaces the three MP3 entries, so the single line goes to the Ogg file.
  host.files.entries = {{"4.OGG", KindFile, true}};
  Run("named");
  EXPECT_TRUE(Exists(dir / "named.OGG"));
}

}  // namespace
}  // namespace vorel::jobs
