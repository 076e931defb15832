// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "config/ini_document.h"
#include "config/places.h"
#include "vorel_defaults.h"

namespace vorel::config {

inline constexpr std::size_t kWholeText = static_cast<std::size_t>(-1);

// How a text value whose blanks matter is stored (reading trims both ends):
// Front: "#" + text, for the masks; one leading "#" is removed on reading.
// Both: "#" + text + "#", for the text after a number; on reading one trailing
// "#" and then one leading "#" are removed, so the default ". #" reads ". ".
enum class Mark { None, Front, Both };

std::string AddMark(std::string_view text, Mark mark);
std::string RemoveMark(std::string_view stored, Mark mark);

// A text key of the settings file with its default. `maxChars` bounds what is
// read (the language file name: 19 characters).
struct TextKey {
  std::string_view section;
  std::string_view key;
  std::string_view fallback;
  Mark mark = Mark::None;
  std::size_t maxChars = kWholeText;
};

// An integer, boolean ("1"/"0") or combo box index key with its default.
struct IntKey {
  std::string_view section;
  std::string_view key;
  int fallback;
};

// Every key of the settings file.
namespace keys {
inline constexpr IntKey MainWidth{"Main", "Width", 578};
inline constexpr IntKey MainHeight{"Main", "Height", 563};
// Whether the window was maximised when it was last resized or closed.
inline constexpr IntKey MainMaximized{"Main", "Maximized", 0};
inline constexpr TextKey MainIni{"Main", "ini", "rus.ini", Mark::None, 19};
// The default is the process's current folder when it is read: pass it.
inline constexpr TextKey FileFolder{"File", "Folder", ""};
inline constexpr IntKey ExecAll{"Exec", "All", 0};
inline constexpr IntKey TagInfoTranslit{"TagInfo", "Translit", 0};
inline constexpr IntKey TagInfoRegistr{"TagInfo", "Registr", 0};
inline constexpr TextKey GrRenMask{"GrRen", "Mask", "%0 - %1", Mark::Front};
inline constexpr IntKey GrRenTag{"GrRen", "Tag", 1};  // ID3v2
inline constexpr IntKey GrRenTranslit{"GrRen", "Translit", 0};
inline constexpr IntKey GrRenRegistr{"GrRen", "Registr", 0};
inline constexpr IntKey GrRenTrim{"GrRen", "Trim", 1};
inline constexpr IntKey GrRenRandom{"GrRen", "Random", 0};
inline constexpr IntKey GrRenStart{"GrRen", "Start", 1};
inline constexpr IntKey GrRenStep{"GrRen", "Step", 1};
inline constexpr IntKey GrRenCol{"GrRen", "Col", 2};  // digits
inline constexpr TextKey GrTagMask{"GrTag", "Mask", "%0 - %1", Mark::Front};
inline constexpr IntKey GrTagTag{"GrTag", "Tag", 1};  // ID3v2
inline constexpr IntKey GrTagTranslit{"GrTag", "Translit", 0};
inline constexpr IntKey GrTagRegistr{"GrTag", "Registr", 0};
inline constexpr IntKey GrTagMetod{"GrTag", "Metod", 0};
inline constexpr IntKey GrTagUsePath{"GrTag", "UsePath", 0};
inline constexpr IntKey NameTxtStart{"NameTxt", "Start", 0};
inline constexpr IntKey NameTxtStep{"NameTxt", "Step", 1};
inline constexpr IntKey NameTxtCol{"NameTxt", "Col", 1};
inline constexpr TextKey NameTxtTextAfter{"NameTxt", "TextAfter", ". #", Mark::Both};
// The default is the language pack's default caption: pass it.
inline constexpr TextKey IntegrEdFile{"Integr", "EdFile", ""};
inline constexpr TextKey IntegrEdDir{"Integr", "EdDir", ""};
// The code page of 8-bit tags (text::CodePageChoice): 0 Automatic, 1 code
// page 1251, 2 Latin-1 (Windows-1252).
inline constexpr IntKey TagCodePage{"Tag", "CodePage", 0};
// "ID3v2 text for old players": 0 UTF-16 beyond ASCII, 1 code page 1251
// where it holds the text.
inline constexpr IntKey TagV2Text{"Tag", "V2Text", 0};
// Which version a written ID3v2 tag has (tags::V2Version): 0 keep (version 4
// stays 4, others become 3), 1 version 2.3, 2 version 2.4.
inline constexpr IntKey TagV2Version{"Tag", "V2Version", 0};
// How tags reach the files: the padding a rewritten tag keeps for later
// edits in place (bytes; 0 writes the tag without padding), and whether a
// written file gets back its modification time.
inline constexpr IntKey TagPadding{"Tag", "Padding", VOREL_DEFAULT_TAG_PADDING};
inline constexpr IntKey TagKeepTime{"Tag", "KeepTime", 0};
// 1: a rename may give a file a name that starts with "." (a hidden file);
// 0 refuses such names (jobs::NameRules, which the window takes from it).
inline constexpr IntKey RenameAllowLeadingDot{"Rename", "AllowLeadingDot", 0};
}  // namespace keys

// The settings file, read and written by the rules of IniDocument. Every
// change is written at once, through a temporary file that replaces the
// settings file whole, in UTF-8. Reading keeps the parsed file and checks the file's identity, size
// and modification time on every read, so a change made by another process is
// seen and an unchanged file is not read again. A missing or unreadable file
// gives the defaults. Used from one thread only.
class SettingsStore {
 public:
  // `path`: the settings file. `createFolder`: make missing folders above it
  // on the first write.
  explicit SettingsStore(std::string path, bool createFolder = false);

  // The settings file of this program (ChooseSettingsFile).
  static SettingsStore ForProgram(const ProgramPlaces& places = SystemPlaces());

  const std::string& path() const { return path_; }

  // The value, or `fallback` when the file, section or key is missing; at most
  // `maxChars` characters of either.
  std::string ReadText(std::string_view section, std::string_view key,
                       std::string_view fallback, std::size_t maxChars = kWholeText) const;

  // The value's leading decimal digits (a value that does not begin with a
  // digit reads as 0, a value too large for an int as the largest int); the
  // fallback only when the key is missing.
  int ReadInt(std::string_view section, std::string_view key, int fallback) const;

  // Writes the key; the reason when the file cannot be written (the old file
  // is then untouched). Texts with a line break or NUL, a section with "]"
  // and a key with "=" or empty cannot be stored: an error too.
  Result<void> WriteText(std::string_view section, std::string_view key, std::string_view text);

  // For a combo box notification: when it is a change of selection, writes
  // `index` in decimal and gives the write's result; otherwise writes
  // nothing and gives nothing. Whether it gives a result tells only whether
  // the selection changed, not whether the write succeeded.
  std::optional<Result<void>> WriteComboIndex(bool selectionChanged, int index,
                                              std::string_view section, std::string_view key);

  // The same over the key table, with its defaults and marks.
  std::string ReadText(const TextKey& key) const;
  std::string ReadText(const TextKey& key, std::string_view fallback) const;
  Result<void> WriteText(const TextKey& key, std::string_view text);
  int ReadInt(const IntKey& key) const;
  bool ReadBool(const IntKey& key) const;
  Result<void> WriteInt(const IntKey& key, int value);
  Result<void> WriteBool(const IntKey& key, bool value);
  std::optional<Result<void>> WriteComboIndex(bool selectionChanged, int index, const IntKey& key);

  // Why the file could not be read at the last read (empty when it was read
  // or is missing).
  const Error& readProblem() const { return readProblem_; }

 private:
  struct Stamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    timespec modified{};
    timespec changed{};
    bool operator==(const Stamp& other) const;
  };
  enum class State { Unknown, Missing, Read, Unreadable };

  // The parsed file, read again only when it changed.
  const IniDocument& Current() const;

  std::string path_;
  bool createFolder_ = false;
  mutable State state_ = State::Unknown;
  mutable Stamp stamp_;
  mutable bool racy_ = true;  // modified too recently for the stamp to tell changes
  mutable IniDocument doc_;
  mutable Error readProblem_;
};

}  // namespace vorel::config
