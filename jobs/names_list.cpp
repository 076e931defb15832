// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobs/names_list.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "jobs/rename_by_mask.h"
#include "platform/rename.h"
#include "text/transform.h"
#include "text/utf8.h"

namespace vorel::jobs {
namespace {

// Edits a text of names line by line, and renames a file to the name its line holds. Cutting and
// numbering share one path that splits the text, changes the lines and joins them again. For a
// rename, the file's index picks the line, the line loses its forbidden characters and becomes a
// path, and the name rules are asked before the disk is changed. Split lines are views, so the
// text they came from must outlive them.
constexpr std::string_view LineBreak = "\r\n";

// The lines of the text, split at every CR LF pair found from the left.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t pos = text.find(LineBreak); pos != std::string_view::npos;
       pos = text.find(LineBreak, start)) {
    lines.push_back(text.substr(start, pos - start));
    start = pos + LineBreak.size();
  }
  // What follows the last break is a line too, even when empty: "a\r\nb\r\n" gives "a", "b" and
  // "".
  lines.push_back(text.substr(start));
  return lines;
}

// `each` appends the new form of a line to `out`. Breaks go between lines and not after the last,
// so the line count stays as long as `each` adds no break itself.
template <typename EachLine>
NamesText MapLines(std::string_view text, EachLine each) {
  std::vector<std::string_view> lines = SplitLines(text);
  NamesText out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += LineBreak;
    each(out, lines[i], i);
  }
  return out;
}

// Repeats a replacement while the text is not empty and its length changes.
std::string ReplaceUntilStable(std::string text, std::string_view what, std::string_view with) {
  // One pass does not look again at what it has just put in: four blanks become two, then one, and
  // a third pass finds the length unchanged and stops. Since length is the test, a replacement as
  // long as `what` runs once.
  while (!text.empty()) {
    std::size_t before = text.size();
    text = text::ReplaceAll(std::move(text), what, with);
    if (text.size() == before) break;
  }
  return text;
}

bool IsEndJunk(char c) { return c == ' ' || c == '\r' || c == '\n'; }

}  // namespace

std::size_t CountLines(std::string_view text) {
  // Starts at 1 for the text after the last break, which keeps the count equal to the number of
  // lines SplitLines gives.
  std::size_t count = 1;
  for (std::size_t pos = text.find(LineBreak); pos != std::string_view::npos;
       pos = text.find(LineBreak, pos + LineBreak.size()))
    ++count;
  return count;
}

std::optional<std::string> GetLine(std::string_view text, std::size_t n) {
  if (n == 0) return std::nullopt;
  std::size_t start = 0;
  for (std::size_t skipped = 1; skipped < n; ++skipped) {
    std::size_t pos = text.find(LineBreak, start);
    if (pos == std::string_view::npos) return std::nullopt;
    start = pos + LineBreak.size();
  }
  std::size_t end = text.find(LineBreak, start);
  return std::string(text.substr(start, end == std::string_view::npos ? end : end - start));
}

NamesText CutLineStarts(std::string_view text, std::size_t count) {
  if (count == 0) return NamesText(text);
  return MapLines(text, [count](NamesText& out, std::string_view line, std::size_t) {
    // Utf8Offset turns the character count into a byte offset, so a character of several bytes is
    // not cut apart.
    if (text::Utf8Length(line) >= count) out += line.substr(text::Utf8Offset(line, count));
  });
}

NamesText CutLineEnds(std::string_view text, std::size_t count) {
  if (count == 0) return NamesText(text);
  return MapLines(text, [count](NamesText& out, std::string_view line, std::size_t) {
    std::size_t length = text::Utf8Length(line);
    // The test also keeps the unsigned `length - count` from wrapping. With "abcde" and a count of
    // 2, the first 3 characters stay.
    if (length >= count) out += line.substr(0, text::Utf8Offset(line, length - count));
  });
}

NamesText NumberLines(std::string_view text, const NumberingOptions& options) {
  const std::size_t width = std::min(options.width, MaxNumberWidth);
  return MapLines(text, [&](NamesText& out, std::string_view line, std::size_t i) {
    // Unsigned 32-bit arithmetic, as the numbering fields hold.
    std::uint32_t number = options.start + options.step * static_cast<std::uint32_t>(i);
    std::string digits = std::to_string(number);
    // With width 3, 7 becomes "007" and 1234 stays whole.
    if (digits.size() < width) out.append(width - digits.size(), '0');
    out += digits;
    out += options.textAfter;
    out += line;
  });
}

NamesText TidyNamesText(std::string_view input) {
  // Tabs go first, so that a tab beside a blank joins its run and the two shrink to one blank
  // below.
  std::string text = text::ReplaceAll(std::string(input), "\t", " ");
  text = ReplaceUntilStable(std::move(text), "\r\n\r\n", "\r\n");
  text = ReplaceUntilStable(std::move(text), "  ", " ");
  text = ReplaceUntilStable(std::move(text), " \r\n", "\r\n");
  text = ReplaceUntilStable(std::move(text), "\r\n ", "\r\n");
  while (!text.empty() && IsEndJunk(text.back())) text.pop_back();
  std::size_t first = 0;
  while (first < text.size() && IsEndJunk(text[first])) ++first;
  text.erase(0, first);
  return text;
}

NamesText ReplaceInNamesText(std::string_view text, std::string_view what, std::string_view with) {
  if (text.empty()) return NamesText();
  return text::ReplaceAll(std::string(text), what, with);
}

std::vector<std::string_view> SplitNamesLines(std::string_view text) { return SplitLines(text); }

StepResult ApplyNameLine(const std::string& path, std::uint32_t fileIndex, std::string_view names,
                         const NameRules& rules, platform::Journal* journal) {
  return ApplyNameLine(path, fileIndex, SplitLines(names), rules, journal);
}

std::optional<std::string> NameLinePath(const std::string& path, std::uint32_t fileIndex,
                                        const std::vector<std::string_view>& lines) {
  if (fileIndex >= lines.size()) return std::nullopt;
  std::string name(lines[fileIndex]);
  if (!name.empty()) name = text::RemoveForbiddenNameChars(name);
  // Tested after the removal, so a line that held nothing but forbidden characters ends here as
  // well.
  if (name.empty()) return std::nullopt;
  return RenamedPath(path, name);
}

Error NameLineRefusal(const std::string& path, std::uint32_t fileIndex,
                      const std::vector<std::string_view>& lines, const NameRules& rules) {
  const std::optional<std::string> newPath = NameLinePath(path, fileIndex, lines);
  // A file that keeps its name is not judged: "/m/.a.mp3" with the line ".a" passes even where a
  // leading dot is refused.
  if (!newPath || *newPath == path) return {};
  // The rules see the name as NameLinePath builds it, with forbidden characters gone. A path from
  // there also proves that the index is in range.
  return RefuseNewName(text::RemoveForbiddenNameChars(lines[fileIndex]), rules);
}

StepResult ApplyNameLine(const std::string& path, std::uint32_t fileIndex,
                         const std::vector<std::string_view>& lines, const NameRules& rules,
                         platform::Journal* journal) {
  if (fileIndex >= lines.size()) return Unchanged(Error::Message("no line for this file"));
  std::optional<std::string> newPath = NameLinePath(path, fileIndex, lines);
  if (!newPath) return Unchanged(Error::Message("the line gives no name"));

  struct stat st{};
  // lstat looks at a symbolic link itself, so a link whose target is gone can still be renamed,
  // and a link to a folder does not count as a folder.
  if (::lstat(path.c_str(), &st) != 0) return Failed(Error::FromErrno(errno));
  if (S_ISDIR(st.st_mode)) return Failed(Error::FromErrno(EISDIR));

  StepResult result;
  result.newPath = std::move(*newPath);
  if (result.newPath == path) {
    result.why = Error::Message("the name stays");
    return result;
  }
  if (Error refused = NameLineRefusal(path, fileIndex, lines, rules); !refused.empty()) {
    return Failed(std::move(refused));
  }
  if (Result<void> renamed = platform::RenameNoReplace(path, result.newPath, journal); !renamed) {
    result.outcome = StepOutcome::Failed;
    result.why = renamed.error();
    // After a failed rename the result names the old path again, not the one that was tried.
    result.newPath = path;
    return result;
  }
  result.outcome = StepOutcome::Changed;
  return result;
}

}  // namespace vorel::jobs
