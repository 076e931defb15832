// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobs/batch_job.h"

#include <utility>
#include <vector>

#include "platform/journal.h"

namespace vorel::jobs {

bool BatchFull(const platform::WriteBatch& batch) {
  // Tested after a file's writes have joined the batch, so the last file can carry a chunk past
  // BatchBytes.
  return batch.size() >= BatchFiles || batch.bytes() >= BatchBytes;
}

void CommitBatch(platform::WriteBatch& batch,
                 const std::function<StepResult*(std::uint32_t slot)>& heldResult) {
  batch.Commit();
  for (const platform::WriteBatch::Outcome& o : batch.TakeOutcomes()) {
    StepResult* result = heldResult(o.slot);
    if (o.ok || result == nullptr) continue;
    *result = Failed(result->outcome == StepOutcome::Failed
                         ? Error::Message(result->why.Text() + "; " + o.why.Text())
                         : o.why);
  }
}

namespace {

// Hands the reports out in list order: while writes wait in the batch,
// their files' reports wait with them until the batch is carried out.
class InOrderReports {
 public:
  InOrderReports(BatchProgress& progress, bool showProgress)
      : progress_(progress), showProgress_(showProgress) {}

  void Report(FileReport& r) {
    progress_.FileProcessed(r);
    ++reported_;
    if (showProgress_) progress_.SetProgressPosition(reported_);
  }

  void Hold(FileReport r) { held_.push_back(std::move(r)); }

  // Commits the batch; a write that failed in it fails its file's report.
  void CarryOut(platform::WriteBatch& batch) {
    CommitBatch(batch, [&](std::uint32_t slot) -> StepResult* {
      for (FileReport& r : held_) {
        if (r.fileIndex == slot) return &r.result;
      }
      return nullptr;
    });
    for (FileReport& r : held_) Report(r);
    held_.clear();
  }

 private:
  BatchProgress& progress_;
  const bool showProgress_;
  std::vector<FileReport> held_;
  std::uint32_t reported_ = 0;
};

// Runs the step on the file `fileIndex`: reported at once, or held while
// its write waits in the batch, which is carried out once it is full.
void RunStep(BatchJobKind kind, const FileList& files, const FileListEntry& entry,
             std::uint32_t fileIndex, const FileStep& step, platform::WriteBatch* batch,
             InOrderReports& reports) {
  FileReport r;
  r.kind = kind;
  r.fileIndex = fileIndex;
  r.path = EntryPath(files, entry);
  if (batch == nullptr) {
    r.result = step(r.path, fileIndex, nullptr);
    reports.Report(r);
    return;
  }
  batch->SetSlot(fileIndex);
  r.result = step(r.path, fileIndex, batch);
  reports.Hold(std::move(r));
  if (batch->empty() || BatchFull(*batch)) reports.CarryOut(*batch);
}

}  // namespace

BatchRun RunOverSelection(BatchJobKind kind, bool showProgress, const FileList& files,
                          const FileStep& step, BatchProgress& progress,
                          platform::WriteBatch* batch) {
  BatchRun run;
  progress.SetProgressPosition(0);
  const std::size_t fileCount = SelectedFileCount(files);
  if (showProgress && fileCount > 0)
    progress.SetProgressRange(static_cast<std::uint32_t>(fileCount));

  run.selectedEntries = SelectedEntryCount(files);
  if (run.selectedEntries == 0) return run;

  InOrderReports reports(progress, showProgress);
  std::uint32_t fileIndex = 0;
  for (const FileListEntry& entry : files.entries) {
    if (!entry.selected || entry.kind != KindFile) continue;
    if (progress.StopRequested()) {
      run.stopped = true;
      break;
    }
    if (step) {
      RunStep(kind, files, entry, fileIndex, step, batch, reports);
    } else if (showProgress) {
      progress.SetProgressPosition(fileIndex + 1);
    }
    ++fileIndex;
  }
  if (batch != nullptr) reports.CarryOut(*batch);
  run.processedFiles = fileIndex;

  progress.SetProgressPosition(0);
  run.endAction = EndActionOf(kind);
  return run;
}

}  // namespace vorel::jobs
