// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/language_pack.h"
#include "config/settings_store.h"
#include "tests/support/files.h"

namespace vorel::config {
namespace {

using testsupport::TempFolder;
using testsupport::WriteFile;

// Checks how texts are looked up in a language pack and how a pack is chosen from a folder. The
// lookup table writes a pack file, or none, and expects either the text or the key number as the
// fallback. The folder tests list a prepared set of names, match the configured name against that
// list and then read from the path that the choice gives. The strings here must stay above the
// table, which is built from them at program start.
const std::string k100Letters(100, 'x');
const std::string k79Letters(79, 'x');

// Each of these letters takes two bytes in UTF-8, so 100 of them are 200 bytes. The expected 79
// letters are 158 bytes; a cut after 79 bytes would end in the middle of the 40th letter.
std::string Cyrillic(std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += "ж";
  return out;
}

struct LookupCase {
  const char* name;
  std::optional<std::string> pack;  // nothing: no pack file
  std::string_view section;
  int key;
  std::string expected;
};

const LookupCase kLookupCases[] = {
    {"TextOfTheKey", "[EXEC]\r\n10204=Run\r\n", "EXEC", 10204, "Run"},
    {"SectionIgnoresCase", "[exec]\r\n10204=Run\r\n", "EXEC", 10204, "Run"},
    {"EmptyValueGivesTheKey", "[EXEC]\r\n10204=\r\n", "EXEC", 10204, "10204"},
    {"BlankValueGivesTheKey", "[EXEC]\r\n10204=   \r\n", "EXEC", 10204, "10204"},
    {"EmptyQuotesGiveTheKey", "[EXEC]\r\n10204=\"\"\r\n", "EXEC", 10204, "10204"},
    {"MissingKeyGivesTheKey", "[EXEC]\r\n0=Tags\r\n", "EXEC", 10204, "10204"},
    {"MissingSectionGivesTheKey", "[MAIN]\r\n10204=Run\r\n", "EXEC", 10204, "10204"},
    {"MissingFileGivesTheKey", std::nullopt, "EXEC", 0, "0"},
    {"KeyIsMatchedInDecimal", "[MAIN]\r\n010=lower\r\n10=lower case\r\n", "MAIN", 10,
     "lower case"},
    {"LongTextIsCutTo79", "[INTEGR]\r\n10701=" + k100Letters + "\r\n", "INTEGR", 10701,
     k79Letters},
    {"CutCountsCharacters", "[INTEGR]\r\n10701=" + Cyrillic(100) + "\r\n", "INTEGR", 10701,
     Cyrillic(79)},
    {"QuotesGoBeforeTheCut", "[INTEGR]\r\n10701=\"" + k100Letters + "\"\r\n", "INTEGR", 10701,
     k79Letters},
    {"Cp1251PackIsDecoded", "[EXEC]\r\n10204=\xC2\xFB\xEF\xEE\xEB\xED\xE8\xF2\xFC\r\n", "EXEC",
     10204, "Выполнить"},
};

class LookupPackText : public ::testing::TestWithParam<LookupCase> {};

TEST_P(LookupPackText, GivesTheTextOrTheKeyNumber) {
  const LookupCase& c = GetParam();
  TempFolder folder;
  const std::string path = folder / "rus.ini";
  // Without a pack the path is still handed over, so the same test covers a file that does not
  // exist.
  if (c.pack) WriteFile(path, *c.pack);
  LanguagePack pack(path);
  EXPECT_EQ(pack.path(), path);
  EXPECT_EQ(pack.LookupPackText(c.section, c.key), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, LookupPackText, ::testing::ValuesIn(kLookupCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LanguagePack, NoPackShowsKeyNumbers) {
  LanguagePack none;
  EXPECT_EQ(none.LookupPackText("EXEC", 4), "4");
  EXPECT_EQ(none.LookupPackText("EXEC", 10204), "10204");
  EXPECT_EQ(none.LookupPackText("INTEGR", 0), "0");
}

class PackFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // Made in an order unlike the sorted one, so that the listing must sort.
    for (const char* name : {"rus.ini", "Deutsch.ini", "eng.ini", "ENG2.INI", "notes.txt",
                             "a_very_long_name_25.ini", "b.ini~"}) {
      WriteFile(folder_ / name, "[EXEC]\r\n0=x\r\n");
    }
    // The name fits but it is a folder, so it must not be listed. Of the two links below, the one
    // whose target exists is listed and the dangling one is not.
    ASSERT_EQ(::mkdir((folder_ / "folder.ini").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("rus.ini", (folder_ / "linked.ini").c_str()), 0);
    ASSERT_EQ(::symlink("missing", (folder_ / "dangling.ini").c_str()), 0);
  }
  TempFolder folder_;
};

TEST_F(PackFolder, ListsPackFilesSortedWithoutRegardToCase) {
  // In plain byte order ENG2.INI would come before eng.ini. With case ignored the first difference
  // is "." against "2", and "." sorts lower. The regular file with the 23 character name is
  // missing from the list too.
  EXPECT_EQ(ListPackFiles(folder_.path()).value(),
            (std::vector<std::string>{"Deutsch.ini", "eng.ini", "ENG2.INI", "linked.ini",
                                      "rus.ini"}));
}

TEST_F(PackFolder, ChoosesTheFirstNameThatBeginsWithTheConfiguredOne) {
  const std::vector<std::string> names = ListPackFiles(folder_.path()).value();
  struct Row {
    std::string_view configured;
    int selected;
  };
  // The numbers are positions in the sorted list, from Deutsch.ini at 0 to rus.ini at 4. "eng"
  // fits both 1 and 2, and the first wins. "rus.ini.bak" gives -1 because the listed name must
  // begin with the configured one, not the other way round.
  const Row rows[] = {
      {"rus.ini", 4}, {"RUS.INI", 4}, {"rus", 4}, {"eng", 1}, {"ENG2", 2},
      {"deutsch.ini", 0}, {"fr.ini", -1}, {"rus.ini.bak", -1},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(FindConfiguredPack(names, row.configured), row.selected) << row.configured;
  }
}

TEST_F(PackFolder, TextsComeFromTheConfiguredNameNotTheSelectedItem) {
  PackChoice choice = ChooseLanguagePack(folder_.path(), "rus");
  EXPECT_EQ(choice.selected, 4);
  EXPECT_EQ(choice.activePackPath, folder_ / "rus");
  // The list shows rus.ini as selected, but the path ends in "rus", which is no file, so the
  // lookup falls back to the key number.
  EXPECT_EQ(LanguagePack(choice.activePackPath).LookupPackText("EXEC", 0), "0");
  EXPECT_EQ(LanguagePack(ChooseLanguagePack(folder_.path(), "rus.ini").activePackPath)
                .LookupPackText("EXEC", 0),
            "x");
}

TEST(PackChoice, NoLanguageFolderListsNothing) {
  TempFolder folder;
  PackChoice choice = ChooseLanguagePack(folder / "Language", kDefaultPack);
  EXPECT_TRUE(choice.names.empty());
  EXPECT_EQ(choice.selected, -1);
  EXPECT_EQ(choice.activePackPath, folder / "Language/rus.ini");
  EXPECT_EQ(LanguagePack(choice.activePackPath).LookupPackText("EXEC", 10204), "10204");
}

TEST(PackChoice, ConfiguredNameComesFromTheSettingsCutTo19) {
  TempFolder folder;
  SettingsStore store(folder / "Vorel.ini");
  EXPECT_EQ(ConfiguredPackName(store), "rus.ini");
  // 25 letters go in and the first 19, up to "s", come back.
  ASSERT_TRUE(store.WriteText(keys::MainIni, "abcdefghijklmnopqrstuvwxy"));
  EXPECT_EQ(ConfiguredPackName(store), "abcdefghijklmnopqrs");
}

}  // namespace
}  // namespace vorel::config
