#include "jobs/rename_by_mask.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>

#include "jobs/tag_cache.h"
#include "platform/rename.h"
#include "text/utf8.h"

namespace vorel::jobs {
namespace {

constexpr std::size_t FieldCount = 8;  // "%0" .. "%7"
using MaskFields = std::array<std::optional<std::string>, FieldCount>;

void TrimBlanks(std::string& s) {
  std::size_t end = s.find_last_not_of(' ');
  if (end == std::string::npos) {
    s.clear();
    return;
  }
  s.erase(end + 1);
  s.erase(0, s.find_first_not_of(' '));
}

// Non-overlapping occurrences, counted left to right as ReplaceAll finds them.
std::size_t CountOccurrences(std::string_view text, std::string_view what) {
  std::size_t count = 0;
  for (std::size_t pos = text.find(what); pos != std::string_view::npos;
       pos = text.find(what, pos + what.size()))
    ++count;
  return count;
}

// The leading decimal number of a text (0 when it has none), saturated.
unsigned LeadingNumber(std::string_view text) {
  unsigned long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = std::min<unsigned long long>(value * 10 + static_cast<unsigned>(c - '0'), 1u << 30);
  }
  return static_cast<unsigned>(value);
}

std::string NumberText(std::uint32_t number, std::string_view digits) {
  std::string text = std::to_string(number);
  unsigned width = std::min(LeadingNumber(digits), MaxNumberWidth);
  if (text.size() < width) text.insert(0, width - text.size(), '0');
  return text;
}

bool IsOggExtension(std::string_view ext) {
  return ext.size() == 4 && ext[0] == '.' && (ext[1] | 0x20) == 'o' && (ext[2] | 0x20) == 'g' &&
         (ext[3] | 0x20) == 'g';
}

}  // namespace

std::string_view FolderOf(std::string_view path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

std::string_view NameWithoutExtension(std::string_view path) {
  std::string_view name = path.substr(FolderOf(path).size());
  std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? name : name.substr(0, dot);
}

std::string RenamedPath(const std::string& path, std::string_view newName) {
  std::string_view folder = FolderOf(path);
  std::string_view name = std::string_view(path).substr(folder.size());
  std::size_t dot = name.rfind('.');
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot);
  std::string result(folder);
  result += newName;
  result += IsOggExtension(ext) ? ext : std::string_view(".mp3");
  return result;
}

std::string ComputeNewName(const std::string& path, std::uint32_t fileIndex,
                           const RandomOrder* order, const RenameOptions& options,
                           std::string* why) {
  MaskFields fields;
  NameFields values = FileValues(SharedTagCache().Load(path, options.tagSource), options.tagSource);
  for (std::size_t i = 0; i < MainFieldCount; ++i) fields[i] = std::move(values[i]);
  fields[6] = text::ToValidUtf8(NameWithoutExtension(path));

  if (options.trim) {
    for (std::size_t i = 0; i <= 6; ++i)
      if (fields[i]) TrimBlanks(*fields[i]);
  }

  std::uint32_t k = fileIndex;
  if (options.random && order && fileIndex < order->size()) k = (*order)[fileIndex];
  fields[7] = NumberText(options.start + k * options.step, options.digits);

  std::string name = options.mask;
  bool changed = false;
  for (std::size_t n = 0; n < FieldCount; ++n) {
    if (!fields[n]) continue;
    const char placeholder[3] = {'%', static_cast<char>('0' + n), '\0'};
    std::size_t count = CountOccurrences(name, placeholder);
    if (count == 0) continue;
    // Tag texts holding placeholders multiply the text at every step.
    if (fields[n]->size() > 2 &&
        (fields[n]->size() - 2) > (MaxExpandedName - std::min(name.size(), MaxExpandedName)) / count) {
      if (why) *why = "the mask makes a name longer than " + std::to_string(MaxExpandedName) +
                      " bytes; the old name is kept";
      return text::ToValidUtf8(NameWithoutExtension(path));
    }
    std::string replaced = text::ReplaceAll(name, placeholder, *fields[n]);
    changed = changed || replaced != name;
    name = std::move(replaced);
  }
  if (!changed) name = *fields[6];

  if (!name.empty()) name = text::RemoveForbiddenNameChars(name);
  if (!name.empty()) name = text::ReplaceAll(std::move(name), options.replaceWhat, options.replaceWith);
  if (auto transformed = text::ApplyTextTransform(name, options.transform)) name = std::move(*transformed);
  return name;
}

StepResult AddPreviewRow(const std::string& path, std::uint32_t fileIndex,
                         const RandomOrder* order, const RenameOptions& options,
                         RenamePreviewList& rows) {
  std::string why;
  RenamePreviewRow row;
  row.newName = ComputeNewName(path, fileIndex, order, options, &why);
  row.folder = text::ToValidUtf8(FolderOf(path));
  row.oldName = text::ToValidUtf8(NameWithoutExtension(path));
  row.path = path;
  std::size_t at = std::min<std::size_t>(fileIndex, rows.size());
  rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(at), std::move(row));
  return Unchanged(std::move(why));
}

StepResult ApplyPreviewRow(std::uint32_t fileIndex, const RenamePreviewList& rows) {
  if (fileIndex >= rows.size()) return Failed("no preview row for this file");
  const RenamePreviewRow& row = rows[fileIndex];
  struct stat st{};
  if (::lstat(row.path.c_str(), &st) != 0) return Failed(std::strerror(errno));
  if (S_ISDIR(st.st_mode)) return Failed(std::strerror(EISDIR));

  StepResult result;
  result.newPath = RenamedPath(row.path, row.newName);
  if (result.newPath == row.path) {
    result.why = "the name stays";
    result.newPath = row.path;
    return result;
  }
  std::string why;
  if (!platform::RenameNoReplace(row.path, result.newPath, &why)) {
    result.outcome = StepOutcome::Failed;
    result.why = std::move(why);
    result.newPath = row.path;
    return result;
  }
  result.outcome = StepOutcome::Changed;
  return result;
}

}  // namespace vorel::jobs
