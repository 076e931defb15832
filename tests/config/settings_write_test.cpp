// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings_store.h"
#include "tests/support/files.h"
#include "support/outcome.h"

namespace vorel::config {
namespace {

using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

// Checks what a write does to the bytes of the settings file. Each WriteCase gives a starting
// file, a list of Write steps and the exact file expected afterwards; one store performs the steps
// in order, then a second store reads the last key back from disk. Further tests cover names and
// values that must be refused because they would change the structure of the file, and
// WriteComboIndex, which writes just when the selection changed. The string views point at
// literals, so the tables own no text.
struct Write {
  std::string_view section;
  std::string_view key;
  std::string_view value;
};

struct WriteCase {
  const char* name;
  // An empty text would be an existing file of no bytes, which is a different start from having
  // none.
  std::optional<std::string_view> before;  // nothing: no settings file
  std::vector<Write> writes;
  std::string_view after;
  std::string_view readBack;  // the last key, read by a store that did not write
};

// Sections and keys are matched without regard to case and keep the spelling of the file. Where
// names occur twice, the first one counts: B goes into the first [Main] although the second has a
// B already, because a read would stop at the first section. A new key is placed behind the last
// line of its section that is not blank, and takes over the line end in use. Bytes that are not
// valid UTF-8 are taken as Windows-1251, so \xCF\xE5 becomes "Пе".
const WriteCase kWriteCases[] = {
    {"MissingFileIsCreatedWithTheOneKey", std::nullopt, {{"Main", "Width", "600"}},
     "[Main]\r\nWidth=600\r\n", "600"},
    {"KeyIsReplacedWhereItStands", "[Main]\r\nWidth=1\r\nHeight=2\r\n", {{"Main", "Width", "3"}},
     "[Main]\r\nWidth=3\r\nHeight=2\r\n", "3"},
    {"NamesKeepTheirSpellingInTheFile", "[main]\r\nWIDTH=1\r\n", {{"Main", "Width", "3"}},
     "[main]\r\nWIDTH=3\r\n", "3"},
    {"NewKeyGoesToTheEndOfItsSection", "[Main]\r\nWidth=1\r\n\r\n[File]\r\nFolder=/x\r\n",
     {{"Main", "Height", "2"}}, "[Main]\r\nWidth=1\r\nHeight=2\r\n\r\n[File]\r\nFolder=/x\r\n", "2"},
    {"NewSectionGoesToTheEndOfTheFile", "[Main]\r\nWidth=1\r\n", {{"GrRen", "Mask", "#%1"}},
     "[Main]\r\nWidth=1\r\n[GrRen]\r\nMask=#%1\r\n", "#%1"},
    {"LastLineWithoutLineEndGetsOne", "[Main]\r\nWidth=1", {{"Main", "Height", "2"}},
     "[Main]\r\nWidth=1\r\nHeight=2\r\n", "2"},
    {"LineFeedFileStaysLineFeed", "[Main]\nWidth=1\n", {{"Main", "Height", "2"}},
     "[Main]\nWidth=1\nHeight=2\n", "2"},
    {"OnlyTheFirstOfDuplicateKeysChanges", "[Main]\r\nWidth=1\r\nWidth=2\r\n",
     {{"Main", "Width", "3"}}, "[Main]\r\nWidth=3\r\nWidth=2\r\n", "3"},
    {"KeyIsAddedToTheFirstOfDuplicateSections", "[Main]\r\nA=1\r\n[Main]\r\nB=2\r\n",
     {{"Main", "B", "3"}}, "[Main]\r\nA=1\r\nB=3\r\n[Main]\r\nB=2\r\n", "3"},
    {"JunkAndKeysBeforeSectionsStay", "Width=9\r\njunk\r\n[Main]\r\n;note\r\nno equals\r\n",
     {{"Main", "Width", "1"}}, "Width=9\r\njunk\r\n[Main]\r\n;note\r\nno equals\r\nWidth=1\r\n", "1"},
    {"TrailingBlankLinesStayAtTheEnd", "[Main]\r\nA=1\r\n\r\n", {{"Main", "B", "2"}},
     "[Main]\r\nA=1\r\nB=2\r\n\r\n", "2"},
    {"EmptySectionGetsItsKey", "[Main]\r\n", {{"Main", "Width", "1"}}, "[Main]\r\nWidth=1\r\n", "1"},
    {"Cp1251FileIsRewrittenAsUtf8", "[Integr]\r\nEdFile=\xCE\xF2\xEA\xF0\xFB\xF2\xFC\r\n",
     {{"Main", "Width", "1"}}, "[Integr]\r\nEdFile=Открыть\r\n[Main]\r\nWidth=1\r\n", "1"},
    {"ByteOrderMarkStays", "\xEF\xBB\xBF[Main]\r\nWidth=1\r\n", {{"Main", "Width", "2"}},
     "\xEF\xBB\xBF[Main]\r\nWidth=2\r\n", "2"},
    {"ValueIsWrittenAsGiven", std::nullopt, {{"GrRen", "Mask", "#   %0 - %1  "}},
     "[GrRen]\r\nMask=#   %0 - %1  \r\n", "#   %0 - %1"},
    {"InvalidUtf8ValueIsStoredAsCp1251Text", std::nullopt, {{"File", "Folder", "/m/\xCF\xE5"}},
     "[File]\r\nFolder=/m/Пе\r\n", "/m/Пе"},
    {"SeveralWritesBuildTheFile", std::nullopt,
     {{"Main", "Width", "1"}, {"File", "Folder", "/a"}, {"Main", "Height", "2"},
      {"main", "width", "3"}},
     "[Main]\r\nWidth=3\r\nHeight=2\r\n[File]\r\nFolder=/a\r\n", "3"},
};

// Carries nothing but the parameter type. The instantiation's prefix "Cases" keeps its tests apart
// from the plain test of the same suite name further down.
class WriteText : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriteText, ChangesOnlyWhatItMust) {
  const WriteCase& c = GetParam();
  TempFolder folder;
  const std::string path = folder / "Vorel.ini";
  if (c.before) WriteFile(path, *c.before);
  SettingsStore store(path);
  // The steps share one store, so each has to build on the file that the previous one left; the
  // last case writes Width twice and ends with 3.
  for (const Write& w : c.writes) {
    Error why;
    ASSERT_TRUE(testsupport::Done(store.WriteText(w.section, w.key, w.value), &why)) << why;
  }
  EXPECT_EQ(ReadFile(path), c.after);
  // Read back by a store that has not seen the writes.
  const Write& last = c.writes.back();
  SettingsStore fresh(path);
  // No case expects "-", so a key that was not found cannot pass as a match.
  EXPECT_EQ(fresh.ReadText(last.section, last.key, "-"), c.readBack);
}

// The case names become part of the test names, so they must be unique and consist of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, WriteText, ::testing::ValuesIn(kWriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WriteText, TextsThatWouldBreakTheFileAreRefused) {
  TempFolder folder;
  const std::string path = folder / "Vorel.ini";
  const std::string before = "[Main]\r\nWidth=1\r\n";
  WriteFile(path, before);
  SettingsStore store(path);
  // A line break in a value could smuggle in a further line or section, and a ']' or '=' would end
  // a name too early. The value with the zero byte gives its length of 3, since a view made from
  // the plain literal would stop after "a". Blank names could not be found again.
  const Write refused[] = {
      {"Main", "Width", "1\r\n[Main]\r\nWidth=2"},
      {"Main", "Width", "a\nb"},
      {"Main", "Width", std::string_view("a\0b", 3)},
      {"Ma]in", "Width", "1"},
      {"Main", "Wi=dth", "1"},
      {"Main", "[Width]", "1"},
      {"Main", " ", "1"},
      {"", "Width", "1"},
  };
  for (const Write& w : refused) {
    Error why;
    EXPECT_FALSE(testsupport::Done(store.WriteText(w.section, w.key, w.value), &why)) << w.value;
    EXPECT_FALSE(why.empty());
  }
  // Compared once after the loop: a single refused text that slipped through would show here.
  EXPECT_EQ(ReadFile(path), before);
}

TEST(WriteComboIndex, WritesOnlyOnChangeOfSelection) {
  TempFolder folder;
  const std::string path = folder / "Vorel.ini";
  SettingsStore store(path);
  // False stands for "no change", not for a failed write; the missing file below confirms that
  // nothing was attempted.
  EXPECT_FALSE(store.WriteComboIndex(false, 2, keys::GrTagMetod));
  EXPECT_FALSE(testsupport::Exists(path));
  // Tests that the optional holds a result, that is, that a change was reported. Whether the write
  // worked is seen from the file.
  EXPECT_TRUE(store.WriteComboIndex(true, 2, keys::GrTagMetod));
  EXPECT_EQ(ReadFile(path), "[GrTag]\r\nMetod=2\r\n");
  // No item selected is index -1, which reads back as 0.
  EXPECT_TRUE(store.WriteComboIndex(true, -1, keys::GrTagMetod));
  EXPECT_EQ(store.ReadInt(keys::GrTagMetod), 0);
}

TEST(WriteComboIndex, ReportsAChangeEvenWhenTheWriteFails) {
  TempFolder folder;
  SettingsStore store(folder / "missing/Vorel.ini");
  Error why;
  // Two answers in one: the optional tells whether the selection changed, the Result inside it
  // whether the value reached the disk. A caller that looks at the outer one alone misses the
  // ENOENT from the missing folder.
  const std::optional<Result<void>> changed = store.WriteComboIndex(true, 1, keys::TagInfoRegistr);
  if (changed) testsupport::Done(*changed, &why);
  EXPECT_TRUE(changed);
  EXPECT_EQ(why.System(), ENOENT);
}

}  // namespace
}  // namespace vorel::config
