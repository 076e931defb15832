// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/ini_document.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "text/cp1251.h"
#include "text/utf8.h"

namespace vorel::config {

namespace {

// Holds an INI file as one string and finds and edits its lines through an index of offsets.
// Parsing takes off the byte-order mark, settles the encoding and builds the index from section
// and key names, folded and hashed. Value and Set look up the section first and then the key
// within it; a hash match is confirmed by folding the name in the text again. The offsets go stale
// when the text changes, so Set ends each of its paths by rebuilding the index.
constexpr std::string_view kBom = "\xEF\xBB\xBF";
// Marks that no header has been met yet; Index drops keys found in that state.
constexpr std::size_t kNoSection = static_cast<std::size_t>(-1);

// '\n' is absent because lines are split at it. '\r' counts as blank, so one left on a last line
// without '\n' is trimmed from names and values.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

struct ParsedLine {
  enum Kind { Other, Section, Key } kind = Other;
  std::string_view name;
  std::string_view value;
};

// The returned views point into `line`, so they last only as long as its text. The header test
// comes first: "[a=b]" is a section, while "[a=b" is a key "[a" with the value "b". Text behind
// "]" is ignored.
ParsedLine Classify(std::string_view line) {
  ParsedLine out;
  std::string_view s = Trim(line);
  if (!s.empty() && s.front() == '[') {
    std::size_t close = s.find(']');
    if (close != std::string_view::npos) {
      out.kind = ParsedLine::Section;
      out.name = Trim(s.substr(1, close - 1));
      return out;
    }
    // "[" without "]" is read like any other line, as the profile functions do.
  }
  // Only the first "=" splits the line: "a=b=c" gives the name "a" and the value "b=c".
  std::size_t eq = s.find('=');
  if (eq == std::string_view::npos) return out;
  out.kind = ParsedLine::Key;
  out.name = Trim(s.substr(0, eq));
  out.value = Trim(s.substr(eq + 1));
  return out;
}

// FNV-1a over the folded name: the index compares hashes first, then the
// names themselves.
std::uint32_t HashName(std::string_view folded) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : folded) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

}  // namespace

std::string FoldName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  std::size_t pos = 0;
  while (pos < name.size()) {
    unsigned char c = static_cast<unsigned char>(name[pos]);
    if (c < 0x80) {
      out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
      ++pos;
      continue;
    }
    // Moves `pos` past the whole character, which is what advances the loop here. The folding maps
    // one code point to one, so "ß" does not match "ss".
    char32_t cp = text::DecodeUtf8(name, pos);
    text::AppendUtf8(out, static_cast<char32_t>(u_foldCase(static_cast<UChar32>(cp),
                                                           U_FOLD_CASE_DEFAULT)));
  }
  return out;
}

bool StartsWithFolded(std::string_view text, std::string_view prefix) {
  std::string t = FoldName(text);
  std::string p = FoldName(prefix);
  // Both sides are folded before comparing because folding can change the byte length. An empty
  // prefix matches every text.
  return t.compare(0, p.size(), p) == 0;
}

IniDocument IniDocument::Parse(std::string_view bytes) {
  return ParseOwned(std::string(bytes));
}

IniDocument IniDocument::ParseOwned(std::string&& bytes) {
  IniDocument doc;
  // The mark is taken off first: a file that begins with it and holds one
  // stray 8-bit byte further on must not have the mark decoded into its
  // first section's header line.
  if (std::string_view(bytes).substr(0, kBom.size()) == kBom) {
    doc.bom_ = true;
    bytes.erase(0, kBom.size());
  }
  if (text::IsValidUtf8(bytes)) {
    doc.text_ = std::move(bytes);
  } else {
    // Packs and settings made by older tools are 8-bit Cyrillic.
    doc.text_ = text::Cp1251ToUtf8(bytes);
    // Records only how the bytes were read: text_ is UTF-8 from here on, and Serialize does not
    // turn it back.
    doc.cp1251_ = true;
  }
  doc.Index();
  return doc;
}

std::string IniDocument::Serialize() const {
  std::string out;
  out.reserve((bom_ ? kBom.size() : 0) + text_.size());
  if (bom_) out += kBom;
  out += text_;
  return out;
}

std::size_t IniDocument::NextLine(std::size_t start) const {
  std::size_t nl = text_.find('\n', start);
  return nl == std::string::npos ? text_.size() : nl + 1;
}

// Takes off "\r" only in front of "\n". Set relies on this: replacing exactly this view leaves the
// line end in place.
std::string_view IniDocument::LineAt(std::size_t start) const {
  std::size_t nl = text_.find('\n', start);
  if (nl == std::string::npos) return std::string_view(text_).substr(start);
  std::size_t end = nl;
  if (end > start && text_[end - 1] == '\r') --end;
  return std::string_view(text_).substr(start, end - start);
}

void IniDocument::Index() {
  sectionStarts_.clear();
  sectionNames_.clear();
  keys_.clear();
  // Every section header, and which of them is the first of its name.
  std::vector<bool> first;
  // Maps to indexes in sectionStarts_. Different names may share a hash, hence the multimap and
  // the name comparison below.
  std::unordered_multimap<std::uint32_t, std::uint32_t> byHash;  // hash -> first occurrence
  std::size_t current = kNoSection;
  for (std::size_t pos = 0; pos < text_.size(); pos = NextLine(pos)) {
    ParsedLine parsed = Classify(LineAt(pos));
    if (parsed.kind == ParsedLine::Section) {
      current = sectionStarts_.size();
      sectionStarts_.push_back(static_cast<std::uint32_t>(pos));
      const std::string folded = FoldName(parsed.name);
      const std::uint32_t hash = HashName(folded);
      bool seen = false;
      for (auto [it, last] = byHash.equal_range(hash); it != last && !seen; ++it) {
        seen = FoldName(Classify(LineAt(sectionStarts_[it->second])).name) == folded;
      }
      // Gets one entry per header, duplicates included, so it stays parallel to sectionStarts_.
      first.push_back(!seen);
      if (!seen) {
        // Duplicates stay out of this list but remain in sectionStarts_, where they still mark the
        // end of the section before them. "[a]", "[b]", "[A]" give three starts and two names.
        sectionNames_.push_back({hash, static_cast<std::uint32_t>(current)});
        byHash.emplace(hash, static_cast<std::uint32_t>(current));
      }
    } else if (parsed.kind == ParsedLine::Key && current != kNoSection && first[current]) {
      // Only the first section of a name is ever read, and in it the first key.
      keys_.push_back({static_cast<std::uint32_t>(pos), static_cast<std::uint32_t>(current),
                       HashName(FoldName(parsed.name))});
    }
  }
  std::sort(sectionNames_.begin(), sectionNames_.end(), [](const auto& a, const auto& b) {
    return a.hash != b.hash ? a.hash < b.hash : a.index < b.index;
  });
  // FindKey's binary search needs the order by section and hash; the offset comes last so that the
  // first of duplicate keys is met first.
  std::sort(keys_.begin(), keys_.end(), [](const KeyLine& a, const KeyLine& b) {
    if (a.section != b.section) return a.section < b.section;
    if (a.hash != b.hash) return a.hash < b.hash;
    return a.start < b.start;
  });
  keys_.shrink_to_fit();
}

std::size_t IniDocument::FindSection(std::string_view name) const {
  const std::string folded = FoldName(Trim(name));
  const std::uint32_t hash = HashName(folded);
  auto it = std::lower_bound(sectionNames_.begin(), sectionNames_.end(), hash,
                             [](const SectionName& s, std::uint32_t h) { return s.hash < h; });
  for (; it != sectionNames_.end() && it->hash == hash; ++it) {
    if (FoldName(Classify(LineAt(sectionStarts_[it->index])).name) == folded) return it->index;
  }
  return std::string::npos;
}

std::size_t IniDocument::FindKey(std::size_t section, std::string_view key) const {
  const std::string folded = FoldName(Trim(key));
  const std::uint32_t hash = HashName(folded);
  // Lands on the first entry with this section and hash; the loop then steps over other names that
  // share the hash.
  auto it = std::lower_bound(keys_.begin(), keys_.end(), std::make_pair(section, hash),
                             [](const KeyLine& k, const std::pair<std::size_t, std::uint32_t>& v) {
                               return k.section != v.first ? k.section < v.first
                                                           : k.hash < v.second;
                             });
  for (; it != keys_.end() && it->section == section && it->hash == hash; ++it) {
    if (FoldName(Classify(LineAt(it->start)).name) == folded) return it->start;
  }
  return std::string::npos;
}

// The first line end in the text decides for the whole file; a text with none gets "\r\n".
std::string IniDocument::NewLineEnding() const {
  std::size_t nl = text_.find('\n');
  if (nl == std::string::npos) return "\r\n";
  return nl > 0 && text_[nl - 1] == '\r' ? "\r\n" : "\n";
}

std::optional<std::string> IniDocument::Value(std::string_view section,
                                              std::string_view key) const {
  const std::size_t s = FindSection(section);
  if (s == std::string::npos) return std::nullopt;
  const std::size_t line = FindKey(s, key);
  if (line == std::string::npos) return std::nullopt;
  std::string_view value = Classify(LineAt(line)).value;
  // The length test keeps a lone quote character from counting as its own pair.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    // Blanks inside the quotes survive, since trimming came earlier.
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value);
}

void IniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
  section = Trim(section);
  key = Trim(key);
  const std::string nl = NewLineEnding();
  const std::size_t s = FindSection(section);
  if (s == std::string::npos) {
    // Ends an unfinished last line first, or the new header would be glued to it.
    if (!text_.empty() && text_.back() != '\n') text_ += nl;
    text_ += "[" + std::string(section) + "]" + nl;
    text_ += std::string(key) + "=" + std::string(value) + nl;
    Index();
    return;
  }
  const std::size_t line = FindKey(s, key);
  if (line != std::string::npos) {
    // The key keeps the spelling it has in the file.
    const std::string_view old = LineAt(line);
    // Built as a separate string because `old` is a view into the text about to be changed. Blanks
    // around "=" are not kept: "Key = 1" set to 2 becomes "Key=2".
    const std::string replaced = std::string(Classify(old).name) + "=" + std::string(value);
    text_.replace(line, old.size(), replaced);
    Index();
    return;
  }
  const std::size_t header = sectionStarts_[s];
  // The next header of any name ends the section, even a duplicate whose keys are not indexed.
  const std::size_t end = s + 1 < sectionStarts_.size() ? sectionStarts_[s + 1] : text_.size();
  // Behind the section's last line that is not blank, so that blank lines
  // separating it from the next section stay where they are.
  std::size_t after = header;
  for (std::size_t pos = NextLine(header); pos < end; pos = NextLine(pos)) {
    if (!Trim(LineAt(pos)).empty()) after = pos;
  }
  // With "[a]\nx=1\n\n[b]\n" the last filled line starts at 4, so the new key goes in at 8, ahead
  // of the blank line. In a section without filled lines it goes right below the header.
  std::size_t at = NextLine(after);
  std::string added = std::string(key) + "=" + std::string(value) + nl;
  // Here the line above has no line end, so one goes in front of the new key.
  if (at == text_.size() && (text_.empty() || text_.back() != '\n')) added.insert(0, nl);
  text_.insert(at, added);
  Index();
}

}  // namespace vorel::config
