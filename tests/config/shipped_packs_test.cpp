// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <string_view>

#include "config/ini_document.h"
#include "config/language_pack.h"
#include "tests/support/files.h"
#include "text/utf8.h"

namespace vorel::config {
namespace {

using testsupport::ReadFile;

// Every key line of a pack by section, read as plainly as possible, so that
// keys the lookup would never ask for show up as well.
std::map<std::string, std::map<std::string, std::string>> KeysOf(const std::string& bytes) {
  // Sections and keys are kept exactly as spelt, unlike in the lookup, which ignores case.
  std::map<std::string, std::map<std::string, std::string>> out;
  std::string section;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t nl = bytes.find('\n', pos);
    // A last line without a line end runs to the end of the bytes; pos then goes past the size and
    // ends the loop.
    if (nl == std::string::npos) nl = bytes.size();
    std::string line = bytes.substr(pos, nl - pos);
    pos = nl + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      // For "[EXEC]" the bracket is found at 5, so the four characters behind the first one are
      // taken.
      section = line.substr(1, line.find(']') - 1);
      // Creates the entry at once, so that a section without keys is reported too.
      out[section];
      continue;
    }
    std::size_t eq = line.find('=');
    EXPECT_NE(eq, std::string::npos) << "not a key: " << line;
    // The expectation above records the failure but goes on, so the line has to be skipped here.
    if (eq == std::string::npos) continue;
    EXPECT_FALSE(out[section].count(line.substr(0, eq))) << "twice: " << section << " " << line;
    // The value is not trimmed or unquoted, which lets the lookup be compared with the raw text.
    out[section][line.substr(0, eq)] = line.substr(eq + 1);
  }
  return out;
}

class ShippedPack : public ::testing::TestWithParam<const char*> {
 protected:
  std::string path() const { return std::string(VOREL_LANG_SOURCE_DIR) + "/" + GetParam(); }
};

TEST_P(ShippedPack, HasATextForEveryKeyAndNoOtherKey) {
  const std::string bytes = ReadFile(path());
  ASSERT_FALSE(bytes.empty()) << path();
  EXPECT_TRUE(text::IsValidUtf8(bytes));
  auto found = KeysOf(bytes);

  std::set<std::string> sections;
  for (const PackSection& section : PackSections()) {
    sections.insert(std::string(section.name));
    std::set<std::string> expected;
    for (int key : section.keys) expected.insert(std::to_string(key));
    std::set<std::string> present;
    // A section that the pack lacks is created empty here, and the comparison then fails with all
    // its keys listed as expected.
    for (const auto& [key, value] : found[std::string(section.name)]) present.insert(key);
    EXPECT_EQ(present, expected) << section.name;
  }
  // The other direction: sections in the pack that the program does not know.
  for (const auto& [name, keys] : found) EXPECT_TRUE(sections.count(name)) << "extra " << name;
}

TEST_P(ShippedPack, EveryTextShowsWholeAndNotAsItsNumber) {
  LanguagePack pack(path());
  const std::string bytes = ReadFile(path());
  auto found = KeysOf(bytes);
  for (const PackSection& section : PackSections()) {
    for (int key : section.keys) {
      const std::string& raw = found[std::string(section.name)][std::to_string(key)];
      SCOPED_TRACE(std::string(section.name) + " " + std::to_string(key));
      // Counted in characters, as a Cyrillic letter takes two bytes. A longer text would be cut
      // when shown.
      EXPECT_LE(text::Utf8Length(raw), kPackTextChars);
      // The number in place of a text is the sign of a failed lookup.
      EXPECT_NE(pack.LookupPackText(section.name, key), std::to_string(key));
      // Equality with the raw value also catches texts that lose outer blanks or quotes on
      // reading.
      EXPECT_EQ(pack.LookupPackText(section.name, key), raw);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Packs, ShippedPack, ::testing::Values("rus.ini", "eng.ini"),
                         [](const auto& info) {
                           // Keeps "rus" of "rus.ini", because a test name may not contain a dot.
                           return std::string(info.param).substr(0, 3);
                         });

TEST(ShippedPacks, DefaultPackIsRussian) {
  EXPECT_EQ(kDefaultPack, "rus.ini");
  LanguagePack pack(std::string(VOREL_LANG_SOURCE_DIR) + "/rus.ini");
  // Checks one known text as well, since the file name alone does not prove the language.
  EXPECT_EQ(pack.LookupPackText("EXEC", 4), "Настройки");
}

}  // namespace
}  // namespace vorel::config
