// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorel::config {

// Section and key names compare without regard to letter case; this is the
// folded form used for that comparison.
std::string FoldName(std::string_view name);

// Whether `text` begins with `prefix`, without regard to letter case.
bool StartsWithFolded(std::string_view text, std::string_view prefix);

// The text of one INI file, line by line, read by these rules:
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
  // The same, taking over the bytes (no copy of a UTF-8 file).
  static IniDocument ParseOwned(std::string&& bytes);

  // The file's bytes after the changes, in UTF-8.
  std::string Serialize() const;
  // Whether Serialize would give the same bytes for both.
  bool SameBytes(const IniDocument& other) const {
    return bom_ == other.bom_ && text_ == other.text_;
  }

  // The value of `key` in `section`, blanks and one pair of quotes removed;
  // nothing when the section or the key is missing.
  std::optional<std::string> Value(std::string_view section, std::string_view key) const;

  // Replaces the value of the key where it stands, or adds "key=value" at the
  // end of its section, or adds the section at the end of the file. The
  // caller keeps line breaks out of all three texts.
  void Set(std::string_view section, std::string_view key, std::string_view value);

  // The heap the document holds: its text and its index.
  std::size_t HeapBytes() const {
    return text_.capacity() + sectionStarts_.capacity() * sizeof(std::uint32_t) +
           sectionNames_.capacity() * sizeof(SectionName) + keys_.capacity() * sizeof(KeyLine);
  }

  // Whether the bytes given to Parse were read as CP1251.
  bool readAsCp1251() const { return cp1251_; }

 private:
  // The text is kept whole, as one string with its line ends; only the
  // section headers and the keys that can be read are indexed, by offset,
  // so the document takes little more than the file's size however many
  // lines it has. Offsets fit 32 bits: files are bounded far below 4 GiB.
  struct KeyLine {
    std::uint32_t start;    // offset of the line in text_
    std::uint32_t section;  // index into sectionStarts_
    std::uint32_t hash;     // of the folded key name
  };
  struct SectionName {
    std::uint32_t hash;   // of the folded section name
    std::uint32_t index;  // into sectionStarts_ of its first occurrence
  };

  void Index();
  std::string NewLineEnding() const;
  // The line that starts at `start`: its text without the line end.
  std::string_view LineAt(std::size_t start) const;
  // Offset of the line after the one at `start` (text_.size() at the end).
  std::size_t NextLine(std::size_t start) const;
  // Index into sectionStarts_ of the section read under `name`, or npos.
  std::size_t FindSection(std::string_view name) const;
  // Offset of the line of `key` in section `section`, or npos.
  std::size_t FindKey(std::size_t section, std::string_view key) const;

  std::string text_;
  bool bom_ = false;
  bool cp1251_ = false;
  std::vector<std::uint32_t> sectionStarts_;  // every section header, in file order
  std::vector<SectionName> sectionNames_;     // first occurrences, by hash
  std::vector<KeyLine> keys_;                 // keys of first sections, by section and hash
};

}  // namespace vorel::config
