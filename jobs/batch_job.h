// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "jobs/file_list.h"
#include "jobs/names_list.h"
#include "jobs/rename_by_mask.h"
#include "jobs/step_result.h"
#include "jobs/tag_edit.h"
#include "jobs/tags_from_name.h"

namespace vorel::jobs {

enum class BatchJobKind : std::uint8_t {
  CopyV1ToV2 = 1,      // CopyTagV1ToV2
  CopyV2ToV1 = 2,      // CopyTagV2ToV1
  WriteTags = 3,       // ApplyTagEdits with the tag editor's form
  PreviewRename = 4,   // AddPreviewRow
  ApplyRename = 5,     // ApplyPreviewRow
  TagsFromNames = 6,   // TagsFromName with apply
  RenameFromList = 7,  // ApplyNameLine with the names text
};

// One job: its kind (any other value runs the loop with no step and no end
// action) and whether the run drives the progress bar.
struct BatchJob {
  BatchJobKind kind = BatchJobKind::PreviewRename;
  bool showProgress = false;
};

// The usual progress flag of each kind: off only for the rename preview.
BatchJob MakeBatchJob(BatchJobKind kind);

// What the worker reports after each processed file.
struct FileReport {
  BatchJobKind kind{};
  std::uint32_t fileIndex = 0;
  std::string path;  // the entry's full path (for ApplyRename: the row's file)
  StepResult result;
};

// What a run reaches of the program: the file list, the option records of
// the pages, the rename preview, the progress bar and the end actions. The
// window and the command line each supply one. The worker calls it only on
// the thread that runs the job; for a job on another thread the window hands
// over a host holding copies of the list and the options, and forwards the
// progress and the end action to the window thread.
class BatchHost {
 public:
  virtual ~BatchHost() = default;

  virtual const FileList& Files() const = 0;
  virtual const TagEditForm& TagEditOptions() const = 0;
  virtual const RenameOptions& Rename() const = 0;  // `random` is check box 10443
  virtual const TagsFromNameOptions& FromNameOptions() const = 0;
  virtual const NamesText& Names() const = 0;
  virtual RenamePreviewList& PreviewRows() = 0;

  // The progress bar: range 0..upper, position.
  virtual void SetProgressRange(std::uint32_t upper) { (void)upper; }
  virtual void SetProgressPosition(std::uint32_t position) { (void)position; }
  // After each processed file, whatever its step did.
  virtual void FileProcessed(const FileReport& report) { (void)report; }

  // End actions. Kinds 1-3: reload the tag editor page with the focused file.
  virtual void ShowFocusedFile() {}
  // Kinds 5 and 7: refill the file list from the current folder (after
  // which the worker rebuilds the rename preview).
  virtual void RefreshFileList() {}
  // Kind 6: run the tags-from-names preview for the focused file.
  virtual void RefreshTagsFromNamePreview() {}
  // After kinds 5 and 7 have refilled the list: rebuilds the rename
  // preview (RefreshRenamePreview; the window makes its rows when shown).
  virtual void RebuildRenamePreview();
  // After RefreshRenamePreview has rebuilt PreviewRows().
  virtual void RenamePreviewRebuilt() {}
  // The end of every run: the main window takes input again.
  virtual void EnableMainWindow() {}

  // The clock that seeds the random numbering (seconds).
  virtual std::time_t Now() const { return std::time(nullptr); }
};

// A host that holds its list and options as plain members, for the command
// line, the tests and the window's worker thread (which copies the page
// state into one before the run). Override the hooks to see the run.
class BasicBatchHost : public BatchHost {
 public:
  FileList files;
  TagEditForm tagEdit;
  RenameOptions rename;
  TagsFromNameOptions fromName;
  NamesText names;
  RenamePreviewList preview;

  const FileList& Files() const override { return files; }
  const TagEditForm& TagEditOptions() const override { return tagEdit; }
  const RenameOptions& Rename() const override { return rename; }
  const TagsFromNameOptions& FromNameOptions() const override { return fromName; }
  const NamesText& Names() const override { return names; }
  RenamePreviewList& PreviewRows() override { return preview; }
};

// Why a job refuses a file that is not named like an MP3 or Ogg file (the
// window's list never holds one; a host that hands one over gets this).
inline constexpr std::string_view NotAudioFile = "not an MP3 or Ogg file";

// Draws the numbering order of a random preview: `count` distinct values of
// 0..count-1, each drawn by a std::mt19937 seeded with `seed` and drawn
// again until it differs from all earlier ones. (0) for one entry.
RandomOrder DrawRandomOrder(std::uint32_t count, std::uint32_t seed);

// Runs the job over the selected files of the host's list in list order and
// ends with the kind's end action. Starts no thread.
void RunBatchJob(const BatchJob& job, BatchHost& host);

// Empties the preview rows and runs a PreviewRename job without progress.
void RefreshRenamePreview(BatchHost& host);

}  // namespace vorel::jobs
