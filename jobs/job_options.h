// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Each job kind with its own options, and the per-file step that a run of
// the kind calls (jobs/batch_job.h has the loop). The caller fills the
// options once when it starts the job; the run reads nothing else.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>

#include "jobs/batch_job.h"
#include "jobs/names_list.h"
#include "jobs/rename_by_mask.h"
#include "jobs/tag_edit.h"
#include "jobs/tags_from_name.h"

namespace vorel::jobs {

class UndoRecorder;

// One row per job kind: its options type below carries what the loop and
// the window need to know of the kind (`Facts`), and JobOptions lists the
// types. A new kind is a number in BatchJobKind, an options type with its
// Facts, its place in JobOptions and its step (BatchStep::Step); every
// switch over kinds is made from these.
struct JobKindFacts {
  BatchJobKind kind;
  // The run drives the progress bar.
  bool showsProgress = true;
  // The steps keep nothing from file to file and write only tags: they run
  // on several threads (jobs/batch_loop.h).
  bool independent = false;
  // The run may change files: its changes are recorded for undo.
  bool changesFiles = true;
  // The run renames files (its report counts files renamed, not written).
  bool renames = false;
  EndAction endAction = EndAction::None;
  // The vorel-cli command that does what a run of the kind does, as the
  // undo record's list names the run ("" for a kind no command runs alone).
  std::string_view command = "";
};

// The ID3v1 fields of each file go into its ID3v2 tag.
struct CopyV1ToV2Job {
  static constexpr JobKindFacts Facts{.kind = BatchJobKind::CopyV1ToV2,
                                      .independent = true,
                                      .endAction = EndAction::ShowFocusedFile,
                                      .command = "copy --v1-to-v2"};
};
// The ID3v2 texts of each file go into its ID3v1 tag.
struct CopyV2ToV1Job {
  static constexpr JobKindFacts Facts{.kind = BatchJobKind::CopyV2ToV1,
                                      .independent = true,
                                      .endAction = EndAction::ShowFocusedFile,
                                      .command = "copy --v2-to-v1"};
};
// The tag editor's form goes into each file.
struct WriteTagsJob {
  static constexpr JobKindFacts Facts{.kind = BatchJobKind::WriteTags,
                                      .independent = true,
                                      .endAction = EndAction::ShowFocusedFile,
                                      .command = "write"};
  TagEditForm form;
  // With a numbering, each file's track is set from it (NumberedForm).
  std::optional<TrackNumbering> numbering = std::nullopt;
};
// A preview row for each file, inserted into `rows` at its fileIndex.
// With `options.random` the numbering order is drawn at the run's start
// from `seed` (the clock in seconds, so that two previews within one second
// number alike) over every selected entry, folders included.
struct PreviewRenameJob {
  static constexpr JobKindFacts Facts{.kind = BatchJobKind::PreviewRename,
                                      .showsProgress = false,
                                      .changesFiles = false};
  RenameOptions options;
  std::uint32_t seed = 0;
  RenamePreviewList* rows = nullptr;  // never null
};
// Each file is renamed as the row made for it shows (the rows of a
// preview of the same selection), each new name checked again by `rules`
// (those the preview was made with).
struct ApplyRenameJob {
  static constexpr JobKindFacts Facts{.kind = BatchJobKind::ApplyRename,
                                      .renames = true,
                                      .endAction = EndAction::RefreshFileListAndPreview,
                                      .command = "rename"};
  const RenamePreviewList* rows = nullptr;  // never null
  NameRules rules{};
};
// The tags of each file from its name.
struct TagsFromNamesJob {
  static constexpr JobKindFacts Facts{.kind = BatchJobKind::TagsFromNames,
                                      .independent = true,
                                      .endAction = EndAction::RefreshTagsFromNamePreview,
                                      .command = "tags-from-names"};
  TagsFromNameOptions options;
};
// File i takes the name on line i + 1 of the names text, if `rules` allow
// the name.
struct RenameFromListJob {
  static constexpr JobKindFacts Facts{.kind = BatchJobKind::RenameFromList,
                                      .renames = true,
                                      .endAction = EndAction::RefreshFileListAndPreview,
                                      .command = "rename-from-list"};
  NamesText names;
  NameRules rules{};
};

using JobOptions = std::variant<CopyV1ToV2Job, CopyV2ToV1Job, WriteTagsJob, PreviewRenameJob,
                                ApplyRenameJob, TagsFromNamesJob, RenameFromListJob>;

// The rows of every kind, in the order of JobOptions.
inline constexpr auto JobKinds = []<std::size_t... I>(std::index_sequence<I...>) {
  return std::array<JobKindFacts, sizeof...(I)>{std::variant_alternative_t<I, JobOptions>::Facts...};
}(std::make_index_sequence<std::variant_size_v<JobOptions>>{});

// What a number that names no kind stands for: a loop without steps, which
// changes nothing and has no end action.
inline constexpr JobKindFacts NoKindFacts{.kind = BatchJobKind{}, .changesFiles = false};

// The row of `kind`.
constexpr const JobKindFacts& FactsOf(BatchJobKind kind) {
  for (const JobKindFacts& facts : JobKinds) {
    if (facts.kind == kind) return facts;
  }
  return NoKindFacts;
}

static_assert(
    [] {
      for (std::size_t i = 0; i < JobKinds.size(); ++i) {
        for (std::size_t j = i + 1; j < JobKinds.size(); ++j) {
          if (JobKinds[i].kind == JobKinds[j].kind) return false;
        }
      }
      return JobKinds.size() == static_cast<std::size_t>(BatchJobKind::RenameFromList);
    }(),
    "each job kind has one options type");

BatchJobKind KindOf(const JobOptions& options);

// One job: its kind's options and whether the run drives the progress bar.
struct BatchJob {
  JobOptions options;
  bool showProgress = false;
};

// The job with its kind's usual progress flag (ShowsProgress).
BatchJob MakeBatchJob(JobOptions options);

// The per-file step of one run: what a run needs beyond the options (the
// random order, the names text split into lines, a table of the preview
// rows) is made once, when the step is made. Only MP3 and Ogg files are
// worked on: another file fails with NotAudioFile (the preview still makes
// its row, since row i belongs to file i).
//
// The steps of an independent kind (JobKindFacts::independent) keep nothing
// from file to file; for them, files that are not the same file may run on
// several threads at once.
class BatchStep {
 public:
  // `selectedEntries`: the selected entries of every kind of the run's list
  // (the random numbering draws one value for each); the steps read tags
  // through `reading` and write them as `writes` says.
  BatchStep(const JobOptions& options, std::size_t selectedEntries, const TagReading& reading,
            const tags::TagWriteContext& writes);

  BatchJobKind Kind() const { return kind_; }
  bool Independent() const { return FactsOf(kind_).independent; }
  bool ChangesFiles() const { return FactsOf(kind_).changesFiles; }
  // The steps tell `recorder` what they change (null: nobody).
  void RecordUndo(UndoRecorder* recorder) { undo_ = recorder; }
  // The step of one file; its in-place writes go into `batch` (null: each
  // at once).
  [[nodiscard]] StepResult operator()(const std::string& path, std::uint32_t fileIndex,
                                      platform::WriteBatch* batch);

 private:
  // The row made for a file: row `fileIndex` when it names the file (the
  // usual case: the rows follow the selection), else the first row that
  // does; rows.size() when none does. The table is made at the first miss.
  std::size_t FindRow(std::uint32_t fileIndex, const std::string& path);

  [[nodiscard]] StepResult Run(const std::string& path, std::uint32_t fileIndex,
                               const tags::TagWriteContext& to);
  // Each kind's step on an audio file.
  StepResult Step(const CopyV1ToV2Job&, const std::string& path, std::uint32_t fileIndex,
                  const tags::TagWriteContext& to);
  StepResult Step(const CopyV2ToV1Job&, const std::string& path, std::uint32_t fileIndex,
                  const tags::TagWriteContext& to);
  StepResult Step(const WriteTagsJob& job, const std::string& path, std::uint32_t fileIndex,
                  const tags::TagWriteContext& to);
  StepResult Step(const PreviewRenameJob& job, const std::string& path, std::uint32_t fileIndex,
                  const tags::TagWriteContext& to);
  StepResult Step(const ApplyRenameJob& job, const std::string& path, std::uint32_t fileIndex,
                  const tags::TagWriteContext& to);
  StepResult Step(const TagsFromNamesJob& job, const std::string& path, std::uint32_t fileIndex,
                  const tags::TagWriteContext& to);
  StepResult Step(const RenameFromListJob&, const std::string& path, std::uint32_t fileIndex,
                  const tags::TagWriteContext& to);

  const JobOptions& options_;
  TagReading reading_;
  BatchJobKind kind_;
  tags::TagWriteContext writes_;
  UndoRecorder* undo_ = nullptr;
  RandomOrder order_;
  std::vector<std::string_view> nameLines_;
  std::unordered_map<std::string_view, std::size_t> rowsByPath_;
};

// Runs the job over the selected files of `files` in list order: the steps
// of an independent kind on a few threads (jobs/batch_loop.h), those of the
// others one after the other on the calling thread; the reports come in
// list order on the calling thread either way. Carries out no end action:
// the result names it. The steps read tags through `reading` (the options
// and the cache of the program's edge) and write them as `writes` says (the
// options and the journal of the program's edge). The changes of a run are
// kept in the undo record (platform::UndoFolder()) before it returns; the
// result says how that went.
[[nodiscard]] BatchRun RunBatchJob(const BatchJob& job, const FileList& files,
                                   BatchProgress& progress, const TagReading& reading,
                                   const tags::TagWriteContext& writes);

// The rename preview made again: `rows` emptied and a PreviewRename run
// without progress over the selection.
BatchRun RefreshRenamePreview(const FileList& files, const RenameOptions& options,
                              std::uint32_t seed, RenamePreviewList& rows,
                              BatchProgress& progress, const TagReading& reading);

}  // namespace vorel::jobs
