// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobs/batch_job.h"

#include <random>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/folder_listing.h"

namespace vorel::jobs {
namespace {

bool ProgressFlagOf(BatchJobKind kind) { return kind != BatchJobKind::PreviewRename; }

// The preview row made for each file: row `fileIndex` when it names the
// file (the usual case: the rows follow the selection), else the first row
// that does. A table of the rows by path is made at the first miss.
class RowFinder {
 public:
  explicit RowFinder(const RenamePreviewList& rows) : rows_(rows) {}

  // rows.size() when no row names `path`.
  std::size_t Find(std::uint32_t fileIndex, const std::string& path) {
    if (fileIndex < rows_.size() && rows_[fileIndex].path == path) return fileIndex;
    if (byPath_.empty()) {
      for (std::size_t i = 0; i < rows_.size(); ++i) byPath_.emplace(rows_[i].path, i);
    }
    auto it = byPath_.find(path);
    return it == byPath_.end() ? rows_.size() : it->second;
  }

 private:
  const RenamePreviewList& rows_;
  std::unordered_map<std::string_view, std::size_t> byPath_;
};

}  // namespace

BatchJob MakeBatchJob(BatchJobKind kind) { return BatchJob{kind, ProgressFlagOf(kind)}; }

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

void RunBatchJob(const BatchJob& job, BatchHost& host) {
  const FileList& files = host.Files();

  host.SetProgressPosition(0);
  const std::size_t fileCount = SelectedFileCount(files);
  if (job.showProgress && fileCount > 0)
    host.SetProgressRange(static_cast<std::uint32_t>(fileCount));

  const std::size_t selected = SelectedEntryCount(files);
  if (selected == 0) {
    host.EnableMainWindow();
    return;
  }

  RandomOrder order;
  if (job.kind == BatchJobKind::PreviewRename && host.Rename().random)
    order = DrawRandomOrder(static_cast<std::uint32_t>(selected),
                            static_cast<std::uint32_t>(host.Now()));

  // Kind 7 takes line i + 1 for file i: the lines are found once, not by
  // scanning the text again for every file.
  std::vector<std::string_view> nameLines;
  if (job.kind == BatchJobKind::RenameFromList) nameLines = SplitNamesLines(host.Names());

  std::uint32_t fileIndex = 0;
  RowFinder rowFinder(host.PreviewRows());
  // The list is read by index, as the window's list view is: a host whose
  // list changes under the run only loses entries, it never misleads.
  for (std::size_t l = 0; l < host.Files().entries.size(); ++l) {
    const FileListEntry& entry = host.Files().entries[l];
    if (!entry.selected || entry.kind != KindFile) continue;
    std::string path = EntryPath(host.Files(), entry);

    FileReport report;
    report.kind = job.kind;
    report.fileIndex = fileIndex;
    bool stepRan = true;
    // Only MP3 and Ogg files are worked on. The preview still gets its row
    // (row i belongs to file i), and the rename of that row is refused.
    const bool audio = platform::IsAudioFileName(path);
    switch (audio || job.kind == BatchJobKind::PreviewRename ? job.kind : BatchJobKind{}) {
      case BatchJobKind::CopyV1ToV2:
        report.result = CopyTagV1ToV2(path);
        break;
      case BatchJobKind::CopyV2ToV1:
        report.result = CopyTagV2ToV1(path);
        break;
      case BatchJobKind::WriteTags:
        report.result = ApplyTagEdits(path, host.TagEditOptions());
        break;
      case BatchJobKind::PreviewRename:
        report.result = AddPreviewRow(path, fileIndex, host.Rename().random ? &order : nullptr,
                                      host.Rename(), host.PreviewRows());
        break;
      case BatchJobKind::ApplyRename: {
        // Each selected file takes the row that was made for it: a row of a
        // file that is no longer selected renames nothing, and a file the
        // preview did not list is left alone.
        const RenamePreviewList& rows = host.PreviewRows();
        const std::size_t row = rowFinder.Find(fileIndex, path);
        report.result = row < rows.size() ? ApplyPreviewRow(static_cast<std::uint32_t>(row), rows)
                                          : Failed("no preview row for this file");
        break;
      }
      case BatchJobKind::TagsFromNames:
        report.result = TagsFromName(path, true, host.FromNameOptions());
        break;
      case BatchJobKind::RenameFromList:
        report.result = ApplyNameLine(path, fileIndex, nameLines);
        break;
      default:
        if (!audio && job.kind >= BatchJobKind::CopyV1ToV2 &&
            job.kind <= BatchJobKind::RenameFromList) {
          report.result = Failed(std::string(NotAudioFile));
        } else {
          stepRan = false;
        }
        break;
    }
    if (!audio && job.kind == BatchJobKind::PreviewRename) {
      report.result = Failed(std::string(NotAudioFile));
    }
    if (stepRan) {
      if (report.path.empty()) report.path = std::move(path);
      host.FileProcessed(report);
    }
    ++fileIndex;
    if (job.showProgress) host.SetProgressPosition(fileIndex);
  }

  host.SetProgressPosition(0);
  switch (job.kind) {
    case BatchJobKind::CopyV1ToV2:
    case BatchJobKind::CopyV2ToV1:
    case BatchJobKind::WriteTags:
      host.ShowFocusedFile();
      break;
    case BatchJobKind::ApplyRename:
    case BatchJobKind::RenameFromList:
      host.RefreshFileList();
      host.RebuildRenamePreview();
      break;
    case BatchJobKind::TagsFromNames:
      host.RefreshTagsFromNamePreview();
      break;
    default:
      break;
  }
  host.EnableMainWindow();
}

void BatchHost::RebuildRenamePreview() { RefreshRenamePreview(*this); }

void RefreshRenamePreview(BatchHost& host) {
  host.PreviewRows().clear();
  RunBatchJob(MakeBatchJob(BatchJobKind::PreviewRename), host);
  host.RenamePreviewRebuilt();
}

}  // namespace vorel::jobs
