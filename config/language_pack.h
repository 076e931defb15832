// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "config/ini_document.h"
#include "config/pack_keys.h"

namespace vorel::config {

class SettingsStore;

inline constexpr std::string_view kDefaultPack = "rus.ini";
// A pack text is read with room for 79 characters.
inline constexpr std::size_t kPackTextChars = 79;
// Main/ini is read into 20 bytes: pack file names work up to 19 characters.
inline constexpr std::size_t kPackNameChars = 19;

// One section of a language pack and the keys the interface asks it for.
struct PackSection {
  std::string_view name;
  std::span<const int> keys;
};

// The sections "MAIN", "EXEC", "GRREN", "GRTAG", "NAMETXT", "INTEGR" and the
// two for the texts of the tag editor page and the About dialog that the
// templates hold, "TAGINFO" and "ABOUT", with their keys.
std::span<const PackSection> PackSections();

// A file of interface texts in the INI format of the settings file, read once.
// A text the pack does not give is its key's number.
class LanguagePack {
 public:
  LanguagePack() = default;  // no pack: every text is its key number

  // Reads the pack at `path` (ActivePackPath). A missing or unreadable file
  // gives an empty pack, and problem() tells why.
  explicit LanguagePack(std::string path);

  // ActivePackPath: the chosen pack's path, kept even when there is no such file.
  const std::string& path() const { return path_; }
  // Why the file could not be read (none when it was).
  const Error& problem() const { return problem_; }

  // The value of `key` (in decimal) in `section`, cut to 79 characters; the
  // decimal key itself when the file, the section or the key is missing or
  // the value is empty.
  std::string LookupPackText(std::string_view section, int key) const;
  // The same, but `fallback` where the pack has no text: for the texts
  // that the templates and the string table hold, which a pack may replace.
  std::string LookupPackTextOr(std::string_view section, int key, std::string_view fallback) const;
  // The same by the key's name.
  std::string LookupPackText(const PackKey& key) const { return LookupPackText(key.section, key.key); }
  std::string LookupPackTextOr(const PackKey& key, std::string_view fallback) const {
    return LookupPackTextOr(key.section, key.key, fallback);
  }

 private:
  std::string path_;
  IniDocument doc_;
  Error problem_;
};

// The pack files of `folder` (names ending in ".ini" in any letter case that
// are regular files, or links to them), sorted as a sorted combo box shows
// them: without regard to case, then by their bytes. Names longer than 19
// characters are left out: the settings keep only 19 characters of the
// chosen name, so such a pack could be listed but never used.
Result<std::vector<std::string>> ListPackFiles(const std::string& folder);

// The index of the first of `names` that begins with `configured`, compared
// without regard to case; -1 when none does.
int FindConfiguredPack(const std::vector<std::string>& names, std::string_view configured);

// The configured pack's path in `folder`. It is the configured name itself,
// not the listed file it selects: "rus" selects "rus.ini" in the list but
// reads its texts from a file "rus".
std::string ActivePackPath(const std::string& folder, std::string_view configured);

// The configured pack's file name: Main/ini, default "rus.ini", cut to 19
// characters.
std::string ConfiguredPackName(const SettingsStore& settings);

// What the settings page's language list shows and which pack applies.
struct PackChoice {
  std::vector<std::string> names;  // its items, in order
  int selected = -1;               // the item to select, -1 for none
  std::string activePackPath;      // ActivePackPath
};

PackChoice ChooseLanguagePack(const std::string& folder, std::string_view configured);

}  // namespace vorel::config
