#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vorel::config {

// Section and key names compare without regard to letter case; this is the
// folded form used for that comparison.
std::string FoldName(std::string_view name);

// Whether `text` begins with `prefix`, without regard to letter case.
bool StartsWithFolded(std::string_view text, std::string_view prefix);

// The text of one INI file, line by line, read by the rules of the Windows
// private-profile functions:
// - "[" name "]" opens a section; a line with "=" holds a key and its value;
//   every other line (blank, junk, no "=") is kept but means nothing;
// - names and values lose their surrounding blanks; a value in a matching
//   pair of double or single quotes loses the quotes;
// - the first of duplicate sections, and the first of duplicate keys in that
//   section, is the one read and written; keys before any section belong to
//   no section.
// Changing a key touches only its own line, or adds one line; every other
// byte of the file stays as it was, its line ends included.
class IniDocument {
 public:
  IniDocument() = default;

  // The file's bytes: a leading UTF-8 byte-order mark is skipped and kept;
  // the rest is UTF-8 when all of it is valid UTF-8, CP1251 otherwise.
  static IniDocument Parse(std::string_view bytes);

  // The file's bytes after the changes, in UTF-8.
  std::string Serialize() const;

  // The value of `key` in `section`, blanks and one pair of quotes removed;
  // nothing when the section or the key is missing.
  std::optional<std::string> Value(std::string_view section, std::string_view key) const;

  // Replaces the value of the key where it stands, or adds "key=value" at the
  // end of its section, or adds the section at the end of the file. The
  // caller keeps line breaks out of all three texts.
  void Set(std::string_view section, std::string_view key, std::string_view value);

  // Whether the bytes given to Parse were read as CP1251.
  bool readAsCp1251() const { return cp1251_; }

 private:
  struct Line {
    std::string text;    // without its line end
    std::string ending;  // "\r\n", "\n" or "" for a last line without one
  };

  void Reindex();
  std::string NewLineEnding() const;

  std::vector<Line> lines_;
  bool bom_ = false;
  bool cp1251_ = false;
  // Folded section name -> index into sectionStarts_ of its first occurrence.
  std::unordered_map<std::string, std::size_t> sections_;
  std::vector<std::size_t> sectionStarts_;  // line index of each section header
  // Section index, NUL, folded key name -> line index of the first such key.
  std::unordered_map<std::string, std::size_t> keys_;
};

}  // namespace vorel::config
