// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/language_pack.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "config/file_io.h"
#include "config/settings_store.h"
#include "text/utf8.h"

namespace vorel::config {

namespace {

constexpr std::size_t kMaxPackBytes = 64u << 20;

// Each section's keys. Behind the keys of the panels and pages come those of
// texts the dialog templates and the string table hold (the About button,
// the tag field boxes, the mask buttons, the stream labels, the
// transliteration and tag source items, the About dialog, the folder
// dialog's title, the shortcut's comment): a pack without them shows the
// template's text, a pack with them its own.
constexpr std::array kMainKeys{0,     10,    11,    12,    13,    20,    21,    22,    23,
                               24,    25,    26,    27,    28,    29,    10000, 10001, 10002,
                               10003, 10020, 10021, 10022, 805,   806,   807,   808,   810,   811,
                               812,   10100, 10102, 10309, 10310, 10311, 10312, 10313, 10314,
                               10315, 10402, 10403, 10404, 10405, 10406, 10407};
constexpr std::array kExecKeys{0, 1, 2, 3, 4, 10201, 10202, 10203, 10204};
constexpr std::array kGrRenKeys{0, 1, 10440, 10441, 10442, 10443, 10444, 10460, 10461};
constexpr std::array kGrTagKeys{0, 1, 2, 3, 10500, 10501, 10502, 10503, 10504};
constexpr std::array kNameTxtKeys{10600, 10601, 10602, 10603, 10604, 10605, 10606, 10607, 10620, 10621};
// INTEGR 10705 and 30 to 32: the label and the items of the code page of
// 8-bit tags (combo box 10725); 10706, 40 and 41 those of the ID3v2 text
// for old players (combo box 10726); 10727 the box that keeps file times,
// 10707 the label of the padding (edit 10728).
constexpr std::array kIntegrKeys{0,  10700, 10701, 10702, 10703, 10704, 10300, 1,     10705,
                                 30, 31,    32,    10706, 40,    41,    10727, 10707};
constexpr std::array kTagInfoKeys{0,     10308, 10328, 10329, 10330, 10331, 10332, 10333, 10340, 10334,
                                  10335, 10336, 10337, 10338, 10339, 10341, 10342, 10343, 10344, 10345,
                                  10346, 10347};
constexpr std::array kAboutKeys{0, 1, 2};
// The previews, the file list's tag column and context menu, the cover art
// panel and the frames view; 40 to 60 the picture types 0 to 20.
constexpr std::array kViewsKeys{1,  2,  3,  10, 11, 12, 13, 14, 15, 16, 17, 18, 20, 21, 22, 23, 24, 25, 26, 27, 28,
                                29, 30, 31, 32, 33, 36, 37, 40, 41, 42, 43, 44, 45, 46,
                                47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60};
// The window's feedback: the status bar, the failure list, the tag
// editor's "different values" and removal question (1 to 33), the reasons
// of our own error codes (200 + the code) and of the common error numbers
// (1000 + the number).
constexpr std::array kStatusKeys{1,    2,    3,    4,    10,   11,   12,   13,   14,   15,   20,
                                 21,   22,   23,   30,   31,   32,   33,   34,   203,  204,  205,  206,
                                 207,  208,  209,  1001, 1002, 1005, 1013, 1016, 1017, 1018, 1021,
                                 1028, 1030, 1036, 1122};

// The version of written ID3v2 tags: the label of combo box 10709 (10708)
// and its items keep, 2.3, 2.4 (0 to 2).
constexpr std::array kV2VersionKeys{10708, 0, 1, 2};

// Why a preview refuses a new name, by jobs::NameRefusal.
constexpr std::array kNameCheckKeys{0, 1, 2, 3, 4};

// Undo: the button 10850 and the texts of ui::UndoKey.
constexpr std::array kUndoKeys{10850, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

constexpr std::array kSections{
    PackSection{"MAIN", kMainKeys},       PackSection{"EXEC", kExecKeys},
    PackSection{"GRREN", kGrRenKeys},     PackSection{"GRTAG", kGrTagKeys},
    PackSection{"NAMETXT", kNameTxtKeys}, PackSection{"INTEGR", kIntegrKeys},
    PackSection{"TAGINFO", kTagInfoKeys}, PackSection{"ABOUT", kAboutKeys},
    PackSection{"VIEWS", kViewsKeys},
    PackSection{"STATUS", kStatusKeys},
    PackSection{"V2VERSION", kV2VersionKeys},
    PackSection{"NAMECHECK", kNameCheckKeys},
    PackSection{"UNDO", kUndoKeys},
};

bool EndsWithIni(std::string_view name) {
  if (name.size() < 4) return false;
  std::string tail = FoldName(name.substr(name.size() - 4));
  return tail == ".ini";
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::span<const PackSection> PackSections() { return kSections; }

LanguagePack::LanguagePack(std::string path) : path_(std::move(path)) {
  std::string bytes;
  if (Result<void> read = ReadFileBytes(path_, kMaxPackBytes, bytes); !read) {
    problem_ = read.error();
    return;
  }
  doc_ = IniDocument::ParseOwned(std::move(bytes));
}

std::string LanguagePack::LookupPackText(std::string_view section, int key) const {
  std::string number = std::to_string(key);
  std::optional<std::string> value = doc_.Value(section, number);
  if (!value || value->empty()) return number;
  return std::string(text::Utf8Prefix(*value, kPackTextChars));
}

std::string LanguagePack::LookupPackTextOr(std::string_view section, int key,
                                           std::string_view fallback) const {
  std::optional<std::string> value = doc_.Value(section, std::to_string(key));
  if (!value || value->empty()) return std::string(fallback);
  return std::string(text::Utf8Prefix(*value, kPackTextChars));
}

Result<std::vector<std::string>> ListPackFiles(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return Error::FromErrno(errno);
  const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  while (const dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    if (!EndsWithIni(name) || text::Utf8Length(name) > kPackNameChars) continue;
    if (entry->d_type == DT_DIR) continue;
    if (entry->d_type != DT_REG && !IsRegularFile(base + std::string(name))) continue;
    names.emplace_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    std::string fa = FoldName(a);
    std::string fb = FoldName(b);
    return fa != fb ? fa < fb : a < b;
  });
  return names;
}

int FindConfiguredPack(const std::vector<std::string>& names, std::string_view configured) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (StartsWithFolded(names[i], configured)) return static_cast<int>(i);
  }
  return -1;
}

std::string ActivePackPath(const std::string& folder, std::string_view configured) {
  std::string path = folder;
  if (path.empty() || path.back() != '/') path += '/';
  path += configured;
  return path;
}

std::string ConfiguredPackName(const SettingsStore& settings) {
  return settings.ReadText(keys::MainIni);
}

PackChoice ChooseLanguagePack(const std::string& folder, std::string_view configured) {
  PackChoice choice;
  // A folder that cannot be listed offers no pack.
  if (Result<std::vector<std::string>> listed = ListPackFiles(folder)) {
    choice.names = std::move(*listed);
  }
  choice.selected = FindConfiguredPack(choice.names, configured);
  choice.activePackPath = ActivePackPath(folder, configured);
  return choice;
}

}  // namespace vorel::config
