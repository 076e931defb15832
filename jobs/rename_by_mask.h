// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "jobs/masks.h"
#include "jobs/name_rules.h"
#include "jobs/step_result.h"
#include "jobs/tag_cache.h"
#include "text/transform.h"

namespace vorel::platform {
class Journal;
}  // namespace vorel::platform

namespace vorel::jobs {

// The options of renaming by mask, as the rename page holds them, and the
// rules its new names keep.
struct RenameOptions {
  TagSource tagSource = TagSource::V1;
  bool trim = true;     // remove blanks around the fields
  bool random = false;  // number the files in a random order
  std::uint32_t start = 0;
  std::uint32_t step = 1;
  std::string digits = "1";  // minimum digits of "%7", as typed
  NameMask mask = std::string(DefaultMask);
  std::string replaceWhat;
  std::string replaceWith;
  text::TextTransform transform{};
  NameRules nameRules{};
};

// One row of the rename preview. The texts are valid UTF-8 for display;
// `path` is the file's real path (raw bytes), from which the rename starts.
struct RenamePreviewRow {
  std::string folder;   // ending with "/"
  std::string oldName;  // without extension
  std::string newName;  // without extension
  std::string path;
  // Why the file cannot take the new name (RefuseNewName under the
  // options' rules); empty when it can, or when it keeps its name.
  Error refused;
};

// Row i belongs to the file with fileIndex i of the last preview run.
using RenamePreviewList = std::vector<RenamePreviewRow>;

// A drawn numbering order: one distinct value of 0..S-1 per selected entry.
using RandomOrder = std::vector<std::uint32_t>;

// Draws the numbering order of a random preview: `count` distinct values of
// 0..count-1, each drawn by a std::mt19937 seeded with `seed` and drawn
// again until it differs from all earlier ones. (0) for one entry.
RandomOrder DrawRandomOrder(std::uint32_t count, std::uint32_t seed);

// Longest text the placeholders may expand to. A mask and tag texts that
// would build a longer name (placeholders inside tag texts multiply) give
// the old name instead, and the reason.
inline constexpr std::size_t MaxExpandedName = 64 * 1024;

// The eight fields of a rename mask, "%0" to "%7"; absent fields keep
// their placeholders.
using MaskFields = std::array<std::optional<std::string>, 8>;

// The placeholders of the present fields replaced one field after the
// other, "%0" first, each in the text the earlier ones left (so a field text
// holding "%5" is itself replaced later). None when the text would grow past
// MaxExpandedName. `changed` tells whether any replacement changed the text.
std::optional<std::string> SubstitutePlaceholders(const std::string& mask,
                                                  const MaskFields& fields, bool& changed);

// The new name of a file, without extension (possibly empty). `order` is the
// run's random order, used when `options.random` is set. Reads the tags
// through `reading`. `why`, when given, receives a note when the name could
// not be built and the old name was kept.
std::string ComputeNewName(const std::string& path, std::uint32_t fileIndex,
                           const RandomOrder* order, const RenameOptions& options,
                           const TagReading& reading, Error* why = nullptr);

// The PreviewRename step: computes the name and inserts row `fileIndex`.
// A file that cannot be examined (it vanished, or is a folder now) still
// gets its row, and the step fails with the reason.
StepResult AddPreviewRow(const std::string& path, std::uint32_t fileIndex,
                         const RandomOrder* order, const RenameOptions& options,
                         const TagReading& reading, RenamePreviewList& rows);

// The row AddPreviewRow makes for `path`, alone. `failure` receives why the
// file cannot be examined (it vanished, or is a folder now), `why` a note
// when the name could not be built.
RenamePreviewRow MakePreviewRow(const std::string& path, std::uint32_t fileIndex,
                                const RandomOrder* order, const RenameOptions& options,
                                const TagReading& reading, Error* why = nullptr,
                                Error* failure = nullptr);

// The rename preview of one selection, made a row at a time when the row is
// asked for and kept until the files or the options change. The number and
// the random order of a row depend only on its index, so a row made alone
// is the row the whole preview run makes.
class RenamePreviewRows {
 public:
  // The selected files' paths in list order; drops the rows made.
  void SetFiles(std::vector<std::string> paths);
  // The same as picks from paths that stay as they are while any preview
  // holds them: row i is the file (*paths)[picks[i]]. A new selection in the
  // same list then costs its picks, not a copy of every path.
  void SetFiles(std::shared_ptr<const std::vector<std::string>> paths,
                std::vector<std::uint32_t> picks);
  // The options, the run's random order (empty unless options.random) and
  // how the rows read the files' tags; drops the rows made. Rows are made
  // only after the first call.
  void SetOptions(RenameOptions options, RandomOrder order, TagReading reading);

  std::size_t Size() const { return picks_.size(); }
  // Row i (i < Size()), made now unless it was made since the last change.
  const RenamePreviewRow& Row(std::size_t i);
  std::size_t MadeCount() const { return made_.size(); }
  // The options the rows are made with (SetOptions).
  const RenameOptions& Options() const { return options_; }
  // Every row in order: the rows made before as they were shown, the
  // others made now (and not kept). `onRow`, when given, hears the number of
  // rows done after each row.
  RenamePreviewList All(const std::function<void(std::size_t)>& onRow = {}) const;

 private:
  const std::string& PathOf(std::size_t i) const { return (*paths_)[picks_[i]]; }
  TagReading Reading() const { return TagReading{readOptions_, *cache_}; }

  std::shared_ptr<const std::vector<std::string>> paths_ =
      std::make_shared<const std::vector<std::string>>();
  std::vector<std::uint32_t> picks_;
  RenameOptions options_;
  RandomOrder order_;
  // How the rows read tags (SetOptions): kept as its parts, so that the
  // rows can be assigned.
  tags::ReadOptions readOptions_;
  TagCache* cache_ = nullptr;
  std::unordered_map<std::size_t, RenamePreviewRow> made_;
};

// The ApplyRename step: renames the file of row `fileIndex` as the row shows.
// Never replaces an existing file; an unchanged name is Unchanged; a name
// that RefuseNewName refuses under `rules` fails with its reason. `journal`
// notes a rename by a second name (platform::RenameNoReplace).
StepResult ApplyPreviewRow(std::uint32_t fileIndex, const RenamePreviewList& rows,
                           const NameRules& rules, platform::Journal* journal);

// The path a file gets under `newName`: its folder, the name, and ".mp3" --
// except that a file whose extension is ".ogg" in any letter case keeps its
// own extension.
std::string RenamedPath(const std::string& path, std::string_view newName);

// The last "/" separates folder and name; the name's last "." its extension.
std::string_view FolderPartOf(std::string_view path);  // up to and including the "/", or empty
std::string_view NameWithoutExtension(std::string_view path);

}  // namespace vorel::jobs
