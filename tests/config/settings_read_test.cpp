// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <string_view>

#include "config/ini_document.h"
#include "config/settings_store.h"
#include "tests/support/files.h"

namespace vorel::config {
namespace {

using namespace std::string_view_literals;
using testsupport::TempFolder;
using testsupport::WriteFile;

// Pins down how settings are read from INI text, from single odd lines up to files of several
// megabytes. The two case tables hold raw file contents; each row gets a temporary folder, its
// file is written there, and a new SettingsStore reads one value from it. Text rows cover names,
// quotes, duplicates, encodings and the length limit, and number rows cover the conversion of
// digits. The last test works on IniDocument in memory and checks its heap use, lookup and growth
// after an added key.
struct ReadCase {
  // Becomes part of the test's name, so it must be unique in its table and made of letters and
  // digits only.
  const char* name;
  std::optional<std::string_view> file;  // nothing: no settings file
  std::string_view section;
  std::string_view key;
  std::string_view fallback;
  // Limit for the result in characters, applied to the fallback as well; kWholeText is used where
  // nothing should be cut.
  std::size_t maxChars;
  std::string_view expected;
};

// The fallback is mostly "d", a value that no file here holds, so a result of "d" proves that the
// key was not found. The row with binary bytes needs the sv suffix: without it the text would end
// at the embedded NUL and the junk would never reach the file. The Cyrillic row of the cut keeps
// 19 letters, which are 38 bytes in UTF-8.
const ReadCase kReadCases[] = {
    {"SectionNameIgnoresCase", "[main]\r\nWidth=700\r\n", "Main", "Width", "d", kWholeText, "700"},
    {"KeyNameIgnoresCase", "[Main]\r\nWIDTH=700\r\n", "Main", "width", "d", kWholeText, "700"},
    {"BlanksAroundNameAndValueGo", "[Main]\r\n  Width \t=   700  \t\r\n", "Main", "Width", "d",
     kWholeText, "700"},
    {"BlanksInsideBracketsGo", "  [ Main ]  \r\nWidth=1\r\n", "Main", "Width", "d", kWholeText,
     "1"},
    {"DoubleQuotesGoBlanksInsideStay", "[GrRen]\r\nMask=\"  %1 \"\r\n", "GrRen", "Mask", "d",
     kWholeText, "  %1 "},
    {"SingleQuotesGo", "[GrRen]\r\nMask='%1'\r\n", "GrRen", "Mask", "d", kWholeText, "%1"},
    {"UnmatchedQuotesStay", "[GrRen]\r\nMask=\"%1'\r\n", "GrRen", "Mask", "d", kWholeText,
     "\"%1'"},
    {"LoneQuoteStays", "[GrRen]\r\nMask=\"\r\n", "GrRen", "Mask", "d", kWholeText, "\""},
    {"ValueIsBehindFirstEquals", "[GrRen]\r\nMask=a=b\r\n", "GrRen", "Mask", "d", kWholeText,
     "a=b"},
    {"EmptyValueIsNotMissing", "[Main]\r\nini=\r\n", "Main", "ini", "rus.ini", kWholeText, ""},
    {"MissingKeyGivesDefault", "[Main]\r\nWidth=1\r\n", "Main", "ini", "rus.ini", kWholeText,
     "rus.ini"},
    {"MissingSectionGivesDefault", "[File]\r\nini=x\r\n", "Main", "ini", "rus.ini", kWholeText,
     "rus.ini"},
    {"MissingFileGivesDefault", std::nullopt, "Main", "ini", "rus.ini", kWholeText, "rus.ini"},
    {"FirstOfDuplicateKeysWins", "[Main]\r\nini=a.ini\r\nini=b.ini\r\n", "Main", "ini", "d",
     kWholeText, "a.ini"},
    {"FirstOfDuplicateSectionsWins", "[Main]\r\nini=a.ini\r\n[File]\r\n[MAIN]\r\nini=b.ini\r\n",
     "Main", "ini", "d", kWholeText, "a.ini"},
    {"LaterDuplicateSectionIsNotRead", "[Main]\r\nWidth=1\r\n[Main]\r\nini=b.ini\r\n", "Main",
     "ini", "d", kWholeText, "d"},
    {"KeyBeforeAnySectionBelongsToNone", "ini=x.ini\r\n[Main]\r\nWidth=1\r\n", "Main", "ini", "d",
     kWholeText, "d"},
    {"JunkAndLinesWithoutEqualsMeanNothing",
     "[Main]\r\ngarbage here\r\n;ini\r\nini\r\n\r\nini=e.ini\r\n", "Main", "ini", "d", kWholeText,
     "e.ini"},
    {"UnclosedBracketOpensNoSection", "[Main]\r\nWidth=1\r\n[File\r\nini=x.ini\r\n", "Main",
     "ini", "d", kWholeText, "x.ini"},
    {"LineFeedOnlyLines", "[Main]\nini=lf.ini\n", "Main", "ini", "d", kWholeText, "lf.ini"},
    {"Cp1251FileIsDecoded", "[Integr]\r\nEdFile=\xCE\xF2\xEA\xF0\xFB\xF2\xFC\r\n", "Integr",
     "EdFile", "d", kWholeText, "Открыть"},
    {"Utf8FileStaysUtf8", "[Integr]\r\nEdFile=Открыть\r\n", "Integr", "EdFile", "d", kWholeText,
     "Открыть"},
    {"ByteOrderMarkIsSkipped", "\xEF\xBB\xBF[Main]\r\nini=eng.ini\r\n", "Main", "ini", "d",
     kWholeText, "eng.ini"},
    {"ByteOrderMarkAndA8BitByteKeepTheFirstSection",
     "\xEF\xBB\xBF[Main]\r\nini=ok.ini\r\n[File]\r\nFolder=/m/\xCF\xE5\r\n", "Main", "ini", "d",
     kWholeText, "ok.ini"},
    {"BinaryBytesDoNotHideKeys", "[Main]\r\nini=ok.ini\r\n\0\x01\xFF\xFE\x98 junk\r\n"sv, "Main",
     "ini", "d", kWholeText, "ok.ini"},
    {"PackNameOf25CutTo19", "[Main]\r\nini=abcdefghijklmnopqrstuvwxy\r\n", "Main", "ini", "d", 19,
     "abcdefghijklmnopqrs"},
    {"CutCountsCharactersNotBytes", "[Main]\r\nini=языкпакетарусскогоинтерфейса\r\n", "Main",
     "ini", "d", 19, "языкпакетарусскогои"},
    {"DefaultIsCutToo", std::nullopt, "Main", "ini", "abcdefghijklmnopqrstuvwxy", 19,
     "abcdefghijklmnopqrs"},
};

// Carries nothing but the row; each test sets up its own folder and store.
class ReadText : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadText, FollowsProfileRules) {
  const ReadCase& c = GetParam();
  TempFolder folder;
  const std::string path = folder / "Vorel.ini";
  // Without contents no file is created, which is a different case from an empty file.
  if (c.file) WriteFile(path, *c.file);
  SettingsStore store(path);
  EXPECT_EQ(store.ReadText(c.section, c.key, c.fallback, c.maxChars), c.expected);
}

// The generator names each test after its row, so that a failure shows the rule and not just an
// index.
INSTANTIATE_TEST_SUITE_P(Cases, ReadText, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct IntCase {
  const char* name;
  // An empty text still writes "Width=" and reads as 0; only the missing key gives the default
  // 578.
  std::optional<std::string_view> value;  // nothing: no Width key
  int expected;
};

// Blanks and quotes are gone before the digits are read, so "\"640\"" gives 640. Reading then
// stops at the first character that is no digit: "12abc" gives 12, and "-5" stops at once and
// gives 0. Twenty nines do not wrap round but stay at INT_MAX.
const IntCase kIntCases[] = {
    {"Decimal", "640", 640},
    {"NotBeginningWithDigitIsZero", "abc", 0},
    {"LeadingDigitsOnly", "12abc", 12},
    {"EmptyValueIsZeroNotDefault", "", 0},
    {"SignIsNotADigit", "-5", 0},
    {"TooLargeStopsAtLargestInt", "99999999999999999999", INT_MAX},
    {"QuotedNumber", "\"640\"", 640},
    {"BlanksAround", "   640   ", 640},
    {"MissingKeyGivesDefault", std::nullopt, 578},
};

class ReadInt : public ::testing::TestWithParam<IntCase> {};

TEST_P(ReadInt, ReadsLeadingDigits) {
  const IntCase& c = GetParam();
  TempFolder folder;
  const std::string path = folder / "Vorel.ini";
  // Height keeps the section in the file for the row without Width, so that row tests a missing
  // key and not a missing section.
  std::string file = "[Main]\r\nHeight=1\r\n";
  if (c.value) file += "Width=" + std::string(*c.value) + "\r\n";
  WriteFile(path, file);
  SettingsStore store(path);
  // No value in the table is 578 itself, so getting 578 shows that the default was used.
  EXPECT_EQ(store.ReadInt("Main", "Width", 578), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadInt, ::testing::ValuesIn(kIntCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vorel::config

// A large file (many empty lines, or many keys) is held compactly: its text
// once and a small index of the lines that name sections and keys, and its
// keys stay readable and writable.
TEST(LargeFile, IsHeldInLittleMoreThanItsSize) {
  struct Row {
    const char* name;
    std::string bytes;
    // The index makes the difference: empty lines name nothing and need no entries, so 1.1 is
    // enough, while a file full of short keys needs an entry per line and is allowed 2.5.
    double atMost;  // heap bytes per file byte
  };
  std::string keys = "[Main]\r\n";
  // Runs until the text reaches 4 MiB; the counter only keeps the key names distinct.
  for (int i = 0; keys.size() < (4u << 20); ++i) keys += "k" + std::to_string(i) + "=v\r\n";
  // Both files of empty lines have 8 MiB in front of the section: 8 Mi single bytes, or 4 Mi pairs
  // of two bytes.
  const Row rows[] = {
      {"empty LF lines", std::string(8u << 20, '\n') + "[Main]\nWidth=7\n", 1.1},
      {"empty CR LF lines", [] {
         std::string s;
         for (int i = 0; i < (4 << 20); ++i) s += "\r\n";
         return s + "[Main]\r\nWidth=7\r\n";
       }(), 1.1},
      {"keys of one section", keys + "Width=7\r\n", 2.5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    vorel::config::IniDocument doc = vorel::config::IniDocument::Parse(row.bytes);
    // Measured before the Set below, so memory taken by the change does not count. For 8 MiB of
    // empty lines the factor 1.1 leaves about 0.8 MiB beyond the text.
    EXPECT_LE(static_cast<double>(doc.HeapBytes()), row.atMost * row.bytes.size());
    // Width stands on the last line, so finding it shows that nothing before it ended the parsing
    // early.
    EXPECT_EQ(doc.Value("main", "WIDTH"), std::optional<std::string>("7"));
    doc.Set("Main", "Height", "9");
    EXPECT_EQ(doc.Value("Main", "Height"), std::optional<std::string>("9"));
    // Only the new line may be added: eight characters and the file's own line end, so 9 bytes in
    // the LF file and 10 in the others.
    EXPECT_EQ(doc.Serialize().size(), row.bytes.size() + std::string("Height=9").size() +
                                          (row.bytes.find("\r\n") == std::string::npos ? 1 : 2));
  }
}
