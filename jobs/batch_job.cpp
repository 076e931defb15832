// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobs/batch_job.h"

#include <vector>

#include "platform/journal.h"

namespace vorel::jobs {

bool BatchFull(const platform::WriteBatch& batch) {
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

  // The reports of files whose writes wait in the batch, and of those
  // behind them (reports go out in list order).
  std::vector<FileReport> held;
  std::uint32_t reported = 0;
  auto report = [&](FileReport& r) {
    progress.FileProcessed(r);
    ++reported;
    if (showProgress) progress.SetProgressPosition(reported);
  };
  auto carryOut = [&] {
    CommitBatch(*batch, [&](std::uint32_t slot) -> StepResult* {
      for (FileReport& r : held) {
        if (r.fileIndex == slot) return &r.result;
      }
      return nullptr;
    });
    for (FileReport& r : held) report(r);
    held.clear();
  };

  std::uint32_t fileIndex = 0;
  for (const FileListEntry& entry : files.entries) {
    if (!entry.selected || entry.kind != KindFile) continue;
    if (progress.StopRequested()) {
      run.stopped = true;
      break;
    }
    if (step) {
      FileReport r;
      r.kind = kind;
      r.fileIndex = fileIndex;
      r.path = EntryPath(files, entry);
      if (batch == nullptr) {
        r.result = step(r.path, fileIndex, nullptr);
        report(r);
      } else {
        batch->SetSlot(fileIndex);
        r.result = step(r.path, fileIndex, batch);
        held.push_back(std::move(r));
        if (batch->empty() || BatchFull(*batch)) carryOut();
      }
    } else if (showProgress) {
      progress.SetProgressPosition(fileIndex + 1);
    }
    ++fileIndex;
  }
  if (batch != nullptr) carryOut();
  run.processedFiles = fileIndex;

  progress.SetProgressPosition(0);
  run.endAction = EndActionOf(kind);
  return run;
}

}  // namespace vorel::jobs
