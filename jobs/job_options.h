// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Each job kind with its own options, and the per-file step that a run of
// the kind calls (jobs/batch_job.h has the loop). The caller fills the
// options once when it starts the job; the run reads nothing else.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>

#include "jobs/batch_job.h"
#include "jobs/names_list.h"
#include "jobs/rename_by_mask.h"
#include "jobs/tag_edit.h"
#include "jobs/tags_from_name.h"

namespace vorel::jobs {

class UndoRecorder;

// Kind 1: the ID3v1 fields of each file go into its ID3v2 tag.
struct CopyV1ToV2Job {};
// Kind 2: the ID3v2 texts of each file go into its ID3v1 tag.
struct CopyV2ToV1Job {};
// Kind 3: the tag editor's form goes into each file.
struct WriteTagsJob {
  TagEditForm form;
  // With a numbering, each file's track is set from it (NumberedForm).
  std::optional<TrackNumbering> numbering = std::nullopt;
};
// Kind 4: a preview row for each file, inserted into `rows` at its fileIndex.
// With `options.random` the numbering order is drawn at the run's start
// from `seed` (the clock in seconds, so that two previews within one second
// number alike) over every selected entry, folders included.
struct PreviewRenameJob {
  RenameOptions options;
  std::uint32_t seed = 0;
  RenamePreviewList* rows = nullptr;  // never null
};
// Kind 5: each file is renamed as the row made for it shows (the rows of a
// preview of the same selection).
struct ApplyRenameJob {
  const RenamePreviewList* rows = nullptr;  // never null
};
// Kind 6: the tags of each file from its name.
struct TagsFromNamesJob {
  TagsFromNameOptions options;
};
// Kind 7: file i takes the name on line i + 1 of the names text.
struct RenameFromListJob {
  NamesText names;
};

using JobOptions = std::variant<CopyV1ToV2Job, CopyV2ToV1Job, WriteTagsJob, PreviewRenameJob,
                                ApplyRenameJob, TagsFromNamesJob, RenameFromListJob>;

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
// The steps of kinds 1, 2, 3 and 6 keep nothing from file to file; for
// them, files that are not the same file may run on several threads at once.
class BatchStep {
 public:
  // `selectedEntries`: the selected entries of every kind of the run's list
  // (the random numbering draws one value for each).
  BatchStep(const JobOptions& options, std::size_t selectedEntries);

  BatchJobKind Kind() const { return kind_; }
  // Kinds 1, 2, 3 and 6: the steps keep nothing from file to file and
  // write only tags.
  bool Independent() const;
  // Whether a run of the kind may change files (all but the preview): its
  // changes are recorded for undo.
  bool ChangesFiles() const { return kind_ != BatchJobKind::PreviewRename; }
  // The steps tell `recorder` what they change (null: nobody).
  void RecordUndo(UndoRecorder* recorder) { undo_ = recorder; }
  [[nodiscard]] StepResult operator()(const std::string& path, std::uint32_t fileIndex);

 private:
  // The row made for a file: row `fileIndex` when it names the file (the
  // usual case: the rows follow the selection), else the first row that
  // does; rows.size() when none does. The table is made at the first miss.
  std::size_t FindRow(std::uint32_t fileIndex, const std::string& path);

  [[nodiscard]] StepResult Run(const std::string& path, std::uint32_t fileIndex);

  const JobOptions& options_;
  BatchJobKind kind_;
  UndoRecorder* undo_ = nullptr;
  RandomOrder order_;
  std::vector<std::string_view> nameLines_;
  std::unordered_map<std::string_view, std::size_t> rowsByPath_;
};

// Runs the job over the selected files of `files` in list order. Starts no
// thread and carries out no end action: the result names it. The changes of
// a run are kept in the undo record (platform::UndoFolder()) before it
// returns; the result says how that went.
[[nodiscard]] BatchRun RunBatchJob(const BatchJob& job, const FileList& files,
                                   BatchProgress& progress);

// The rename preview made again: `rows` emptied and a PreviewRename run
// without progress over the selection.
BatchRun RefreshRenamePreview(const FileList& files, const RenameOptions& options,
                              std::uint32_t seed, RenamePreviewList& rows,
                              BatchProgress& progress);

}  // namespace vorel::jobs
