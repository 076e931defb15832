#include "config/ini_document.h"

#include <unicode/uchar.h>

#include "text/cp1251.h"
#include "text/utf8.h"

namespace vorel::config {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::size_t kNoSection = static_cast<std::size_t>(-1);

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
  std::size_t eq = s.find('=');
  if (eq == std::string_view::npos) return out;
  out.kind = ParsedLine::Key;
  out.name = Trim(s.substr(0, eq));
  out.value = Trim(s.substr(eq + 1));
  return out;
}

std::string KeyIndex(std::size_t section, std::string_view key) {
  std::string out = std::to_string(section);
  out += '\0';
  out += FoldName(key);
  return out;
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
    char32_t cp = text::DecodeUtf8(name, pos);
    text::AppendUtf8(out, static_cast<char32_t>(u_foldCase(static_cast<UChar32>(cp),
                                                           U_FOLD_CASE_DEFAULT)));
  }
  return out;
}

bool StartsWithFolded(std::string_view text, std::string_view prefix) {
  std::string t = FoldName(text);
  std::string p = FoldName(prefix);
  return t.compare(0, p.size(), p) == 0;
}

IniDocument IniDocument::Parse(std::string_view bytes) {
  IniDocument doc;
  std::string decoded;
  std::string_view text;
  // The mark is taken off first: a file that begins with it and holds one
  // stray 8-bit byte further on must not have the mark decoded into its
  // first section's header line.
  if (bytes.substr(0, kBom.size()) == kBom) {
    doc.bom_ = true;
    bytes.remove_prefix(kBom.size());
  }
  if (text::IsValidUtf8(bytes)) {
    text = bytes;
  } else {
    // Packs and settings made by older tools are 8-bit Cyrillic.
    decoded = text::Cp1251ToUtf8(bytes);
    text = decoded;
    doc.cp1251_ = true;
  }
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t nl = text.find('\n', pos);
    Line line;
    if (nl == std::string_view::npos) {
      line.text = std::string(text.substr(pos));
      pos = text.size();
    } else {
      std::size_t end = nl;
      if (end > pos && text[end - 1] == '\r') --end;
      line.text = std::string(text.substr(pos, end - pos));
      line.ending = std::string(text.substr(end, nl + 1 - end));
      pos = nl + 1;
    }
    doc.lines_.push_back(std::move(line));
  }
  doc.Reindex();
  return doc;
}

std::string IniDocument::Serialize() const {
  std::size_t size = bom_ ? kBom.size() : 0;
  for (const Line& line : lines_) size += line.text.size() + line.ending.size();
  std::string out;
  out.reserve(size);
  if (bom_) out += kBom;
  for (const Line& line : lines_) {
    out += line.text;
    out += line.ending;
  }
  return out;
}

void IniDocument::Reindex() {
  sections_.clear();
  sectionStarts_.clear();
  keys_.clear();
  std::size_t current = kNoSection;
  bool currentIsFirst = false;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    ParsedLine parsed = Classify(lines_[i].text);
    if (parsed.kind == ParsedLine::Section) {
      current = sectionStarts_.size();
      sectionStarts_.push_back(i);
      currentIsFirst = sections_.emplace(FoldName(parsed.name), current).second;
    } else if (parsed.kind == ParsedLine::Key && current != kNoSection && currentIsFirst) {
      // Only the first section of a name is ever read, and in it the first key.
      keys_.emplace(KeyIndex(current, parsed.name), i);
    }
  }
}

std::string IniDocument::NewLineEnding() const {
  for (const Line& line : lines_) {
    if (!line.ending.empty()) return line.ending;
  }
  return "\r\n";
}

std::optional<std::string> IniDocument::Value(std::string_view section,
                                              std::string_view key) const {
  auto s = sections_.find(FoldName(Trim(section)));
  if (s == sections_.end()) return std::nullopt;
  auto k = keys_.find(KeyIndex(s->second, Trim(key)));
  if (k == keys_.end()) return std::nullopt;
  std::string_view value = Classify(lines_[k->second].text).value;
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value);
}

void IniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
  section = Trim(section);
  key = Trim(key);
  const std::string nl = NewLineEnding();
  auto s = sections_.find(FoldName(section));
  if (s == sections_.end()) {
    if (!lines_.empty() && lines_.back().ending.empty()) lines_.back().ending = nl;
    lines_.push_back({"[" + std::string(section) + "]", nl});
    lines_.push_back({std::string(key) + "=" + std::string(value), nl});
    Reindex();
    return;
  }
  auto k = keys_.find(KeyIndex(s->second, key));
  if (k != keys_.end()) {
    Line& line = lines_[k->second];
    // The key keeps the spelling it has in the file.
    line.text = std::string(Classify(line.text).name) + "=" + std::string(value);
    Reindex();
    return;
  }
  std::size_t header = sectionStarts_[s->second];
  std::size_t end = s->second + 1 < sectionStarts_.size() ? sectionStarts_[s->second + 1]
                                                           : lines_.size();
  // Behind the section's last line that is not blank, so that blank lines
  // separating it from the next section stay where they are.
  std::size_t after = header;
  for (std::size_t i = header + 1; i < end; ++i) {
    if (!Trim(lines_[i].text).empty()) after = i;
  }
  if (lines_[after].ending.empty()) lines_[after].ending = nl;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(after) + 1,
                Line{std::string(key) + "=" + std::string(value), nl});
  Reindex();
}

}  // namespace vorel::config
