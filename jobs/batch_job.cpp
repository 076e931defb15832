// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobs/batch_job.h"

namespace vorel::jobs {

bool ShowsProgress(BatchJobKind kind) { return kind != BatchJobKind::PreviewRename; }

EndAction EndActionOf(BatchJobKind kind) {
  switch (kind) {
    case BatchJobKind::CopyV1ToV2:
    case BatchJobKind::CopyV2ToV1:
    case BatchJobKind::WriteTags:
      return EndAction::ShowFocusedFile;
    case BatchJobKind::ApplyRename:
    case BatchJobKind::RenameFromList:
      return EndAction::RefreshFileListAndPreview;
    case BatchJobKind::TagsFromNames:
      return EndAction::RefreshTagsFromNamePreview;
    default:
      return EndAction::None;
  }
}

BatchRun RunOverSelection(BatchJobKind kind, bool showProgress, const FileList& files,
                          const FileStep& step, BatchProgress& progress) {
  BatchRun run;
  progress.SetProgressPosition(0);
  const std::size_t fileCount = SelectedFileCount(files);
  if (showProgress && fileCount > 0)
    progress.SetProgressRange(static_cast<std::uint32_t>(fileCount));

  run.selectedEntries = SelectedEntryCount(files);
  if (run.selectedEntries == 0) return run;

  std::uint32_t fileIndex = 0;
  for (const FileListEntry& entry : files.entries) {
    if (!entry.selected || entry.kind != KindFile) continue;
    if (step) {
      FileReport report;
      report.kind = kind;
      report.fileIndex = fileIndex;
      report.path = EntryPath(files, entry);
      report.result = step(report.path, fileIndex);
      progress.FileProcessed(report);
    }
    ++fileIndex;
    if (showProgress) progress.SetProgressPosition(fileIndex);
  }
  run.processedFiles = fileIndex;

  progress.SetProgressPosition(0);
  run.endAction = EndActionOf(kind);
  return run;
}

}  // namespace vorel::jobs
