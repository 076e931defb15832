// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "config/settings_store.h"
#include "tests/support/files.h"

namespace vorel::config {
namespace {

using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

// Every integer, boolean and combo index key: its default without a file, and
// an edge value written and read back.
struct IntRow {
  IntKey key;
  int expectedDefault;
  std::string_view written;  // as the control gives it
  // Differs from the written text where the number is read leniently or not at all.
  int readBack;
};

// The edge rows show how text becomes a number: "-1" and the empty text both read as 0, the latter
// although the default of that key is 1, so a default applies to a missing key and not to an empty
// value. Leading zeros do not mean octal: "000012" is 12. The largest value, 2147483647, is the
// top of a 32-bit int.
const IntRow kIntRows[] = {
    {keys::MainWidth, 578, "2147483647", 2147483647},
    {keys::MainHeight, 563, "0", 0},
    {keys::ExecAll, 0, "1", 1},
    {keys::TagInfoTranslit, 0, "3", 3},
    {keys::TagInfoRegistr, 0, "4", 4},
    {keys::GrRenTag, 1, "2", 2},
    {keys::GrRenTranslit, 0, "-1", 0},
    {keys::GrRenRegistr, 0, "4", 4},
    {keys::GrRenTrim, 1, "0", 0},
    {keys::GrRenRandom, 0, "1", 1},
    {keys::GrRenStart, 1, "999999", 999999},
    {keys::GrRenStep, 1, "", 0},
    {keys::GrRenCol, 2, "32767", 32767},
    {keys::GrTagTag, 1, "2", 2},
    {keys::GrTagTranslit, 0, "3", 3},
    {keys::GrTagRegistr, 0, "1", 1},
    {keys::GrTagMetod, 0, "3", 3},
    {keys::GrTagUsePath, 0, "1", 1},
    {keys::NameTxtStart, 0, "000012", 12},
    {keys::NameTxtStep, 1, "7", 7},
    {keys::TagCodePage, 0, "2", 2},
    {keys::NameTxtCol, 1, "3", 3},
};

TEST(SettingsKeys, IntegersHaveTheirDefaultsAndRoundTrip) {
  TempFolder folder;
  const std::string path = folder / "Vorel.ini";
  SettingsStore store(path);
  // Runs before anything is written, so there is no file yet and each answer is a default.
  for (const IntRow& row : kIntRows) {
    SCOPED_TRACE(std::string(row.key.section) + "/" + std::string(row.key.key));
    EXPECT_EQ(store.ReadInt(row.key), row.expectedDefault);
  }
  // Writes the whole table before reading any of it back, so a key that overwrote another one
  // would be noticed.
  for (const IntRow& row : kIntRows) {
    ASSERT_TRUE(store.WriteText(row.key.section, row.key.key, row.written));
  }
  // A second store has to take its values from the file, not from what the first one remembers.
  SettingsStore fresh(path);
  for (const IntRow& row : kIntRows) {
    SCOPED_TRACE(std::string(row.key.section) + "/" + std::string(row.key.key));
    EXPECT_EQ(fresh.ReadInt(row.key), row.readBack);
  }
}

TEST(SettingsKeys, BooleansAreWrittenAsOneAndZero) {
  TempFolder folder;
  const std::string path = folder / "Vorel.ini";
  SettingsStore store(path);
  EXPECT_TRUE(store.ReadBool(keys::GrRenTrim));
  ASSERT_TRUE(store.WriteBool(keys::GrRenTrim, false));
  ASSERT_TRUE(store.WriteBool(keys::ExecAll, true));
  // Sections stand in the order of their first write, not in that of the key list.
  EXPECT_EQ(ReadFile(path), "[GrRen]\r\nTrim=0\r\n[Exec]\r\nAll=1\r\n");
  EXPECT_FALSE(store.ReadBool(keys::GrRenTrim));
  EXPECT_TRUE(store.ReadBool(keys::ExecAll));
}

// Every text key: its default without a file, and an edge value written,
// stored with its marks and read back.
struct TextRow {
  TextKey key;
  // Empty means that the key brings its own default.
  std::string_view callerDefault;  // for keys whose default the caller gives
  std::string_view expectedDefault;
  std::string_view written;
  // The whole line as it stands in the file, marks included, without its line end.
  std::string_view storedLine;
  std::string_view readBack;
};

// Blanks at the ends of a value are lost on reading, so '#' shields them. A mask gets it in front
// alone: "   %0 - %1  " keeps its three leading blanks and loses the two behind. TextAfter gets it
// on both sides and keeps " - " whole. A value that starts with '#' gets another, so one can be
// taken off again. Enclosing quotes go on reading, and MainIni is cut to 19 characters though the
// file holds the full name.
const TextRow kTextRows[] = {
    {keys::MainIni, {}, "rus.ini", "a_language_file_of25.ini", "ini=a_language_file_of25.ini",
     "a_language_file_of2"},
    {keys::FileFolder, "/current", "/current", "/music/Сборник 2020 ", "Folder=/music/Сборник 2020 ",
     "/music/Сборник 2020"},
    {keys::GrRenMask, {}, "%0 - %1", "   %0 - %1  ", "Mask=#   %0 - %1  ", "   %0 - %1"},
    {keys::GrTagMask, {}, "%0 - %1", "#%1", "Mask=##%1", "#%1"},
    {keys::NameTxtTextAfter, {}, ". ", " - ", "TextAfter=# - #", " - "},
    {keys::IntegrEdFile, "Open in Vorel", "Open in Vorel", "", "EdFile=", ""},
    {keys::IntegrEdDir, "Open in Vorel", "Open in Vorel", "\"Открыть\"", "EdDir=\"Открыть\"",
     "Открыть"},
};

TEST(SettingsKeys, TextsHaveTheirDefaultsAndRoundTripWithTheirMarks) {
  TempFolder folder;
  const std::string path = folder / "Vorel.ini";
  SettingsStore store(path);
  auto read = [](const SettingsStore& s, const TextRow& row) {
    // Picks the overload by the row, since the expected default comes either from the key or from
    // the caller.
    return row.callerDefault.empty() ? s.ReadText(row.key) : s.ReadText(row.key, row.callerDefault);
  };
  for (const TextRow& row : kTextRows) {
    SCOPED_TRACE(std::string(row.key.section) + "/" + std::string(row.key.key));
    EXPECT_EQ(read(store, row), row.expectedDefault);
  }
  // Writing through a TextKey adds the marks; the form with section and key names stores the value
  // as given.
  for (const TextRow& row : kTextRows) ASSERT_TRUE(store.WriteText(row.key, row.written));
  const std::string file = ReadFile(path);
  SettingsStore fresh(path);
  for (const TextRow& row : kTextRows) {
    SCOPED_TRACE(std::string(row.key.section) + "/" + std::string(row.key.key));
    // The line ends on both sides make this match a whole line and not part of one. It works for
    // the first key too, because a section header stands before it.
    EXPECT_NE(file.find("\r\n" + std::string(row.storedLine) + "\r\n"), std::string::npos) << file;
    EXPECT_EQ(read(fresh, row), row.readBack);
  }
}

struct MarkRow {
  const char* name;
  std::string_view stored;
  Mark mark;
  std::string_view read;
};

// Front takes one '#' from the start and leaves one at the end alone. Both treats each end by
// itself, so ". #" loses just the last character, and a single '#' leaves nothing. Text without a
// mark passes unchanged, which keeps values that were stored without one readable.
const MarkRow kMarkRows[] = {
    {"FrontMarkGoes", "#  %1", Mark::Front, "  %1"},
    {"FrontMarkGoesOnce", "##%1", Mark::Front, "#%1"},
    {"UnmarkedMaskStays", "%0 - %1", Mark::Front, "%0 - %1"},
    {"FrontMarkKeepsTrailingHash", "%1#", Mark::Front, "%1#"},
    {"DefaultTextAfterIsFullStopAndBlank", ". #", Mark::Both, ". "},
    {"MarkedTextAfter", "#. #", Mark::Both, ". "},
    {"HashAloneIsEmpty", "#", Mark::Both, ""},
    {"TwoHashesAreEmpty", "##", Mark::Both, ""},
    {"UnmarkedTextAfterStays", "x", Mark::Both, "x"},
    {"NoMarkKeepsHashes", "#a#", Mark::None, "#a#"},
};

TEST(SettingsMarks, ReadingUndoesTheMarks) {
  for (const MarkRow& row : kMarkRows) {
    EXPECT_EQ(RemoveMark(row.stored, row.mark), row.read) << row.name;
  }
}

TEST(SettingsMarks, StoredTextAfterOfHashAloneReadsEmpty) {
  TempFolder folder;
  const std::string path = folder / "Vorel.ini";
  WriteFile(path, "[NameTxt]\r\nTextAfter=#\r\n");
  // An empty text that was stored on purpose must not turn into the default ". ".
  EXPECT_EQ(SettingsStore(path).ReadText(keys::NameTxtTextAfter), "");
}

}  // namespace
}  // namespace vorel::config
