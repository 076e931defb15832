// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The batch worker's loop: the selected files of a list in list order, each
// handed to a per-file step, with progress and a report per file going to
// the caller. What each kind's step is and what options it takes is in
// jobs/job_options.h; this header knows the kinds by number only, so that
// what names a kind (a page, a menu of the window) does not depend on every
// job's options.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "jobs/file_list.h"
#include "jobs/step_result.h"

namespace vorel::platform {
class WriteBatch;
}  // namespace vorel::platform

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

// Whether a run of the kind drives the progress bar (the kind's row in
// jobs/job_options.h says).
bool ShowsProgress(BatchJobKind kind);

// What the window does when a run of a kind has gone over its selection.
// The core only names it; the caller carries it out (the command line has
// no display to refresh and does nothing).
enum class EndAction : std::uint8_t {
  None,
  ShowFocusedFile,             // copies and tag edits: reload the tag editor page
  RefreshFileListAndPreview,   // renames: refill the list, then the rename preview
  RefreshTagsFromNamePreview,  // tags from names: the preview of the focused file
};

// The kind's row in jobs/job_options.h says.
EndAction EndActionOf(BatchJobKind kind);

// What the loop reports after each processed file.
struct FileReport {
  BatchJobKind kind{};
  std::uint32_t fileIndex = 0;
  std::string path;  // the entry's full path
  StepResult result;
};

// What a run tells its caller while it goes: the progress bar and each
// processed file. Called on the thread that runs the loop; a caller that
// runs it on a thread of its own forwards what it needs.
class BatchProgress {
 public:
  virtual ~BatchProgress() = default;
  // The progress bar: range 0..upper, position.
  virtual void SetProgressRange(std::uint32_t upper) { (void)upper; }
  virtual void SetProgressPosition(std::uint32_t position) { (void)position; }
  // After each processed file, whatever its step did.
  virtual void FileProcessed(const FileReport& report) { (void)report; }
  // Asked before each file: true ends the run there (the files before it
  // are done, the rest are not touched). May be called from the loop's
  // thread while another thread asks for the stop.
  virtual bool StopRequested() { return false; }
};

// How the undo record of a run went (jobs/undo_record.h).
struct UndoSaved {
  bool recorded = false;
  std::uint64_t number = 0;  // the run's number in the record
  std::size_t files = 0;
  // Why a run that changed files was not recorded (its before states too
  // large, the record's folder refused, a full disk); empty when nothing
  // changed or it was recorded.
  Error why;
  // Files the run changed that cannot be undone, and why.
  std::vector<std::pair<std::string, Error>> notRecorded;
};

// How a run went.
struct BatchRun {
  std::size_t selectedEntries = 0;  // of every kind; 0: the run ended at once
  std::uint32_t processedFiles = 0;
  // The kind's end action; None when nothing was selected.
  EndAction endAction = EndAction::None;
  // The run stopped before its last file (BatchProgress::StopRequested).
  bool stopped = false;
  UndoSaved undo;
};

// A per-file step: the file's full path and its fileIndex (the count of
// files processed before it), what the step did.
// The step's in-place writes go into `batch`, the loop's write batch (null:
// each at once).
using FileStep = std::function<StepResult(const std::string& path, std::uint32_t fileIndex,
                                          platform::WriteBatch* batch)>;

// Why a job refuses a file that is not named like an MP3 or Ogg file (the
// window's list never holds one; a caller that hands one over gets this).
inline constexpr std::string_view NotAudioFile = Error::TextOf(Error::Code::NotAudioFile);

// The in-place writes of steps run under a write batch are carried out a
// chunk at a time: when the batch holds this many files, or this many bytes
// of tag (before and after), whichever comes first. Small tags fill the
// chunk with files; a cover that moves fills it after a few files, so that
// its data goes to the disk while the next files are read (200 files with a
// 500 KB cover, warm: 4 MB chunks 0.23 to 0.25 s, 64 MB chunks 0.33 to
// 0.39 s), and the memory a chunk holds stays small.
inline constexpr std::size_t BatchFiles = 64;
inline constexpr std::uint64_t BatchBytes = std::uint64_t{4} << 20;
bool BatchFull(const platform::WriteBatch& batch);

// Carries out the batch's waiting writes and gives each to the step that
// left it there: `heldResult` finds that step's result by its slot (null
// when none is held). A write that failed fails the step, behind any
// failure of its own.
void CommitBatch(platform::WriteBatch& batch,
                 const std::function<StepResult*(std::uint32_t slot)>& heldResult);

// The loop: the progress set to 0 (and its range to the selected file
// count when `showProgress` and there is a file), then `step` for each
// selected file entry in list order, a report after each and the progress
// advanced, the progress back to 0. With nothing selected it ends at once.
// An empty `step` runs the loop without reports. Starts no thread.
//
// With a `batch`, each step is handed it: their in-place writes are carried
// out together, a chunk at a time (BatchFull),
// and a file is reported, and the progress advanced past it, only once its
// write is durable or has failed.
[[nodiscard]] BatchRun RunOverSelection(BatchJobKind kind, bool showProgress,
                                        const FileList& files, const FileStep& step,
                                        BatchProgress& progress,
                                        platform::WriteBatch* batch = nullptr);

}  // namespace vorel::jobs
