// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobs/rename_by_mask.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <random>

#include "jobs/tag_cache.h"
#include "platform/rename.h"
#include "text/leading_number.h"
#include "text/utf8.h"

namespace vorel::jobs {
namespace {

constexpr std::size_t FieldCount = std::tuple_size_v<MaskFields>;  // "%0" .. "%7"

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

std::string NumberText(std::uint32_t number, std::string_view digits) {
  std::string text = std::to_string(number);
  const auto width = static_cast<unsigned>(text::LeadingNumber(digits, MaxNumberWidth));
  if (text.size() < width) text.insert(0, width - text.size(), '0');
  return text;
}

// Whether replacing `count` placeholders (two characters each) by a text of
// `size` bytes would take a text of `length` bytes past MaxExpandedName.
bool GrowsTooLong(std::size_t length, std::size_t count, std::size_t size) {
  if (size <= 2 || count == 0) return false;
  return size - 2 > (MaxExpandedName - std::min(length, MaxExpandedName)) / count;
}

using PlaceholderCounts = std::array<std::size_t, FieldCount>;

// How often each placeholder stands in the mask, when one scan gives the
// same text as the eight passes: no field text holds a "%" and every "%" of
// the mask starts a placeholder, so no replacement can make or break
// another placeholder.
std::optional<PlaceholderCounts> CountsForOneScan(const std::string& mask, const MaskFields& fields) {
  if (!text::IsValidUtf8(mask)) return std::nullopt;
  for (const auto& f : fields) {
    if (f && f->find('%') != std::string::npos) return std::nullopt;
  }
  PlaceholderCounts counts{};
  for (std::size_t i = 0; i < mask.size(); ++i) {
    if (mask[i] != '%') continue;
    if (i + 1 >= mask.size() || mask[i + 1] < '0' || mask[i + 1] > '7') return std::nullopt;
    ++counts[static_cast<std::size_t>(mask[++i] - '0')];
  }
  return counts;
}

std::optional<std::string> SubstituteInOneScan(const std::string& mask, const MaskFields& fields,
                                               const PlaceholderCounts& counts, bool& changed) {
  std::size_t length = mask.size();
  for (std::size_t n = 0; n < FieldCount; ++n) {
    if (!fields[n] || counts[n] == 0) continue;
    if (GrowsTooLong(length, counts[n], fields[n]->size())) return std::nullopt;
    length = length - 2 * counts[n] + counts[n] * fields[n]->size();
    changed = true;
  }
  std::string out;
  out.reserve(length);
  for (std::size_t i = 0; i < mask.size(); ++i) {
    if (mask[i] != '%') {
      out += mask[i];
      continue;
    }
    const auto& field = fields[static_cast<std::size_t>(mask[i + 1] - '0')];
    if (field) out += *field;
    else out.append(mask, i, 2);  // an absent field keeps its placeholder
    ++i;
  }
  return out;
}

// One pass per placeholder, %0 to %7, each over the text the passes before
// made.
std::optional<std::string> SubstituteByPasses(const std::string& mask, const MaskFields& fields,
                                              bool& changed) {
  std::string text = mask;
  for (std::size_t n = 0; n < FieldCount; ++n) {
    if (!fields[n]) continue;
    const char placeholder[3] = {'%', static_cast<char>('0' + n), '\0'};
    const std::size_t count = CountOccurrences(text, placeholder);
    if (count == 0) continue;
    if (GrowsTooLong(text.size(), count, fields[n]->size())) return std::nullopt;
    std::string replaced = text::ReplaceAll(text, placeholder, *fields[n]);
    changed = changed || replaced != text;
    text = std::move(replaced);
  }
  return text;
}

}  // namespace

std::optional<std::string> SubstitutePlaceholders(const std::string& mask,
                                                  const MaskFields& fields, bool& changed) {
  if (const std::optional<PlaceholderCounts> counts = CountsForOneScan(mask, fields)) {
    return SubstituteInOneScan(mask, fields, *counts, changed);
  }
  return SubstituteByPasses(mask, fields, changed);
}

namespace {

// One table lookup per byte (all the forbidden characters are ASCII).
bool HasForbiddenChar(std::string_view name) {
  static const std::array<bool, 256> forbidden = [] {
    std::array<bool, 256> table{};
    for (char c : text::ForbiddenNameChars) table[static_cast<unsigned char>(c)] = true;
    return table;
  }();
  for (char c : name)
    if (forbidden[static_cast<unsigned char>(c)]) return true;
  return false;
}

bool IsOggExtension(std::string_view ext) {
  return ext.size() == 4 && ext[0] == '.' && (ext[1] | 0x20) == 'o' && (ext[2] | 0x20) == 'g' &&
         (ext[3] | 0x20) == 'g';
}

}  // namespace

std::string_view FolderPartOf(std::string_view path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

std::string_view NameWithoutExtension(std::string_view path) {
  std::string_view name = path.substr(FolderPartOf(path).size());
  std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? name : name.substr(0, dot);
}

std::string RenamedPath(const std::string& path, std::string_view newName) {
  std::string_view folder = FolderPartOf(path);
  std::string_view name = std::string_view(path).substr(folder.size());
  std::size_t dot = name.rfind('.');
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot);
  std::string result(folder);
  result += newName;
  result += IsOggExtension(ext) ? ext : std::string_view(".mp3");
  return result;
}

namespace {

// ComputeNewName with the old name ("%6") already decoded for display.
// `unreadable`, when given, receives why the file could not be examined.
std::string NewNameFor(const std::string& path, std::string oldName, std::uint32_t fileIndex,
                       const RandomOrder* order, const RenameOptions& options,
                       const TagReading& reading, Error* why, Error* unreadable = nullptr) {
  MaskFields fields;
  NameFields values =
      reading.cache.LoadValues(path, options.tagSource, reading.options, unreadable);
  for (std::size_t i = 0; i < MainFieldCount; ++i) fields[i] = std::move(values[i]);
  fields[6] = oldName;
  // An ID3v2 track "3/12" is track 3 of 12: the name takes the 3, not the
  // "312" that dropping the forbidden '/' would leave.
  if (fields[0]) {
    const std::size_t slash = fields[0]->find('/');
    if (slash != std::string::npos && slash > 0) fields[0]->erase(slash);
  }

  if (options.trim) {
    for (std::size_t i = 0; i <= 6; ++i)
      if (fields[i]) TrimBlanks(*fields[i]);
  }

  std::uint32_t k = fileIndex;
  if (options.random && order && fileIndex < order->size()) k = (*order)[fileIndex];
  fields[7] = NumberText(options.start + k * options.step, options.digits);

  bool changed = false;
  std::optional<std::string> substituted = SubstitutePlaceholders(options.mask, fields, changed);
  if (!substituted) {
    if (why)
      *why = Error::Of(Error::Code::MaskNameTooLong).With(std::to_string(MaxExpandedName));
    return oldName;
  }
  std::string name = std::move(*substituted);
  if (!changed) name = *fields[6];

  if (HasForbiddenChar(name)) name = text::RemoveForbiddenNameChars(name);
  if (!name.empty() && !options.replaceWhat.empty())
    name = text::ReplaceAll(std::move(name), options.replaceWhat, options.replaceWith);
  if (text::ChangesText(options.transform)) {
    if (auto transformed = text::ApplyTextTransform(name, options.transform))
      name = std::move(*transformed);
  }
  return name;
}

}  // namespace

std::string ComputeNewName(const std::string& path, std::uint32_t fileIndex,
                           const RandomOrder* order, const RenameOptions& options,
                           const TagReading& reading, Error* why) {
  return NewNameFor(path, text::ToValidUtf8(NameWithoutExtension(path)), fileIndex, order,
                    options, reading, why);
}

RenamePreviewRow MakePreviewRow(const std::string& path, std::uint32_t fileIndex,
                                const RandomOrder* order, const RenameOptions& options,
                                const TagReading& reading, Error* why, Error* failure) {
  Error unreadable;
  RenamePreviewRow row;
  row.oldName = text::ToValidUtf8(NameWithoutExtension(path));
  row.newName =
      NewNameFor(path, row.oldName, fileIndex, order, options, reading, why, &unreadable);
  // A name is never built from the tags of a file that is there but whose
  // tags could not be read: it keeps its own. (A vanished file keeps the
  // name the mask gives; its rename fails when it is tried.)
  struct stat st{};
  if (!unreadable.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
    row.newName = row.oldName;
  row.folder = text::ToValidUtf8(FolderPartOf(path));
  row.path = path;
  if (RenamedPath(path, row.newName) != path)
    row.refused = RefuseNewName(row.newName, options.nameRules);
  if (failure) *failure = std::move(unreadable);
  return row;
}

RandomOrder DrawRandomOrder(std::uint32_t count, std::uint32_t seed) {
  RandomOrder order;
  if (count == 0) return order;
  order.reserve(count);
  std::mt19937 generator(seed);
  // Each position is drawn and drawn again until it differs from every
  // earlier one. A table of the values taken answers "differs from every
  // earlier one" at once, so large lists stay fast; the draws, and so the
  // order, are those of comparing with each earlier position.
  std::vector<bool> taken(count, false);
  for (std::uint32_t j = 0; j < count; ++j) {
    std::uint32_t value = generator() % count;
    while (taken[value]) value = generator() % count;
    taken[value] = true;
    order.push_back(value);
  }
  return order;
}

StepResult AddPreviewRow(const std::string& path, std::uint32_t fileIndex,
                         const RandomOrder* order, const RenameOptions& options,
                         const TagReading& reading, RenamePreviewList& rows) {
  Error why;
  Error unreadable;
  RenamePreviewRow row =
      MakePreviewRow(path, fileIndex, order, options, reading, &why, &unreadable);
  std::size_t at = std::min<std::size_t>(fileIndex, rows.size());
  rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(at), std::move(row));
  // The row stays, so that the rows still follow fileIndex; the caller
  // learns that this file (vanished, or now a folder) cannot be renamed.
  if (!unreadable.empty()) return Failed(std::move(unreadable));
  return Unchanged(std::move(why));
}

void RenamePreviewRows::SetFiles(std::vector<std::string> paths) {
  std::vector<std::uint32_t> picks(paths.size());
  for (std::size_t i = 0; i < picks.size(); ++i) picks[i] = static_cast<std::uint32_t>(i);
  SetFiles(std::make_shared<const std::vector<std::string>>(std::move(paths)), std::move(picks));
}

void RenamePreviewRows::SetFiles(std::shared_ptr<const std::vector<std::string>> paths,
                                 std::vector<std::uint32_t> picks) {
  paths_ = std::move(paths);
  picks_ = std::move(picks);
  made_.clear();
}

void RenamePreviewRows::SetOptions(RenameOptions options, RandomOrder order, TagReading reading) {
  options_ = std::move(options);
  order_ = std::move(order);
  readOptions_ = reading.options;
  cache_ = &reading.cache;
  made_.clear();
}

const RenamePreviewRow& RenamePreviewRows::Row(std::size_t i) {
  auto it = made_.find(i);
  if (it != made_.end()) return it->second;
  RenamePreviewRow row = MakePreviewRow(PathOf(i), static_cast<std::uint32_t>(i),
                                        options_.random ? &order_ : nullptr, options_, Reading());
  return made_.emplace(i, std::move(row)).first->second;
}

RenamePreviewList RenamePreviewRows::All(const std::function<void(std::size_t)>& onRow) const {
  RenamePreviewList rows;
  rows.reserve(picks_.size());
  for (std::size_t i = 0; i < picks_.size(); ++i) {
    auto it = made_.find(i);
    rows.push_back(it != made_.end() ? it->second
                                     : MakePreviewRow(PathOf(i), static_cast<std::uint32_t>(i),
                                                      options_.random ? &order_ : nullptr,
                                                      options_, Reading()));
    if (onRow) onRow(i + 1);
  }
  return rows;
}

StepResult ApplyPreviewRow(std::uint32_t fileIndex, const RenamePreviewList& rows,
                           const NameRules& rules, platform::Journal* journal) {
  if (fileIndex >= rows.size()) return Failed(Error::Of(Error::Code::NoPreviewRow));
  const RenamePreviewRow& row = rows[fileIndex];
  struct stat st{};
  if (::lstat(row.path.c_str(), &st) != 0) return Failed(Error::FromErrno(errno));
  if (S_ISDIR(st.st_mode)) return Failed(Error::FromErrno(EISDIR));

  StepResult result;
  result.newPath = RenamedPath(row.path, row.newName);
  if (result.newPath == row.path) {
    result.why = Error::Message("the name stays");
    result.newPath = row.path;
    return result;
  }
  // Checked again here: the rows may come from elsewhere than a preview.
  if (Error refused = RefuseNewName(row.newName, rules); !refused.empty()) {
    result.newPath = row.path;
    return Failed(std::move(refused));
  }
  if (Result<void> renamed = platform::RenameNoReplace(row.path, result.newPath, journal); !renamed) {
    result.outcome = StepOutcome::Failed;
    result.why = renamed.error();
    result.newPath = row.path;
    return result;
  }
  result.outcome = StepOutcome::Changed;
  return result;
}

}  // namespace vorel::jobs
