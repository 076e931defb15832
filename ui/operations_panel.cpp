// SPDX-License-Identifier: GPL-3.0-or-later
// The operations panel of the main window: the tabs and ActivePage, select
// all, deselect all, "Все файлы", the execute button with the jobs it
// starts and the lock rule of the field controls.

#include <QApplication>
#include <QItemSelection>
#include <QLineEdit>
#include <QMetaObject>
#include <QProgressBar>
#include <QThread>
#include <QTabWidget>
#include <QTreeView>

#include <ctime>
#include <memory>

#include "config/settings_store.h"
#include "jobs/job_options.h"
#include "ui/file_list_model.h"
#include "ui/main_window.h"
#include "ui/page_names_list.h"
#include "ui/page_rename.h"
#include "ui/page_tag_editor.h"
#include "ui/page_tags_from_names.h"

namespace vorel::ui {

// What a job on the worker thread reports: progress and the end action go
// back to the window thread as queued calls; nothing but the window thread
// touches a widget. The window takes input again when the worker thread has
// finished (QThread::finished, queued behind everything posted here).
class MainWindow::WorkerProgress : public jobs::BatchProgress {
 public:
  explicit WorkerProgress(MainWindow* window) : window_(window) {}

  void SetProgressRange(std::uint32_t upper) override {
    Post([upper](MainWindow* w) { w->SetProgressRange(upper); });
  }
  void SetProgressPosition(std::uint32_t position) override {
    Post([position](MainWindow* w) { w->SetProgressPosition(position); });
  }
  void EndAction(jobs::EndAction action) {
    if (action == jobs::EndAction::None) return;
    Post([action](MainWindow* w) { w->CarryOutEndAction(action); });
  }

 private:
  template <class F>
  void Post(F call) {
    MainWindow* window = window_;
    QMetaObject::invokeMethod(window, [window, call] { call(window); }, Qt::QueuedConnection);
  }

  MainWindow* window_;
};

// ------------------------------------------------------------ tabs

void MainWindow::SwitchPage(int index) {
  if (index < 0 || index > 4 || index == activePage_) return;
  activePage_ = index;
  Page* page = pages_[static_cast<std::size_t>(index)];
  if (index <= 2) page->FollowFocusedFile();
  if (index == 0 || index == 2) UpdateFieldEnabling();
}

// ------------------------------------------------------------ selection commands

void MainWindow::SelectAll() {
  if (!isEnabled()) return;
  DeselectAll();
  // Every audio file but the last is selected with the reactions off, in
  // one change of the list; the last one then makes the page react once.
  selectionReactions_ = false;
  DeselectEntry(0);
  std::vector<int> files;
  for (int i = 0; i < static_cast<int>(list_.entries.size()); ++i) {
    if (list_.entries[static_cast<std::size_t>(i)].kind == jobs::KindFile) files.push_back(i);
  }
  const int last = files.empty() ? -1 : files.back();
  QItemSelection selection;
  for (std::size_t k = 0; k + 1 < files.size();) {
    std::size_t j = k;
    while (j + 2 < files.size() && files[j + 1] == files[j] + 1) ++j;
    selection.select(model_->index(files[k], 0), model_->index(files[j], 0));
    k = j + 1;
  }
  if (!selection.isEmpty()) {
    FileListView()->selectionModel()->select(
        selection, QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  selectionReactions_ = true;
  if (last >= 0) SelectEntry(last);
  FileListView()->setFocus();
}

void MainWindow::DeselectAll() {
  if (!isEnabled()) return;
  selectionReactions_ = false;
  FileListView()->selectionModel()->clearSelection();
  selectionReactions_ = true;
  SelectEntry(0);
}

void MainWindow::AllFilesClicked() {
  settings_.WriteBool(config::keys::ExecAll, operationsPanel_->isChecked(10203));
  RefreshFileList(!PathBox()->text().isEmpty());
}

// ------------------------------------------------------------ lock rule

void MainWindow::EnableFieldByCheck(Dialog& page, int check, int field) {
  page.setEnabled(field, page.isChecked(check) || selectedFiles_ < 2);
}

void MainWindow::UpdateFieldEnabling() {
  Page* page = pages_[static_cast<std::size_t>(activePage_)];
  for (const auto& [check, field] : page->LockPairs()) EnableFieldByCheck(*page, check, field);
}

void MainWindow::SetProgress(int position) { Progress()->setValue(position); }

// ------------------------------------------------------------ jobs

void MainWindow::StartJob() {
  if (!isEnabled() || jobRunning_) return;
  focusBeforeJob_ = QApplication::focusWidget();
  setEnabled(false);
  switch (activePage_) {
    case 0: StartThreadJob(jobs::BatchJobKind::WriteTags); break;
    case 1:
      // The rename applies what the preview shows; a preview made for
      // another list or selection is made again first.
      if (previewGeneration_ != selectionGeneration_) RefreshRenamePreview();
      if (RenamePage* page = RenamePageOf()) {
        StartRenameJob(page->PreviewRows());
      } else {
        JobFinished();
      }
      break;
    case 2: StartThreadJob(jobs::BatchJobKind::TagsFromNames); break;
    case 3: StartThreadJob(jobs::BatchJobKind::RenameFromList); break;
    default: JobFinished(); break;  // the settings page starts nothing
  }
}

void MainWindow::RunDirectJob(jobs::BatchJobKind kind) {
  if (!focusBeforeJob_) focusBeforeJob_ = QApplication::focusWidget();
  setEnabled(false);
  jobRunning_ = true;
  runningKind_ = kind;
  const jobs::BatchRun run = jobs::RunBatchJob(JobFor(kind), list_, *this);
  CarryOutEndAction(run.endAction);
  JobFinished();
}

void MainWindow::StartThreadJob(jobs::BatchJobKind kind) {
  // The worker gets copies of the list and the options, taken here on the
  // window thread.
  StartWorker(kind, [job = JobFor(kind), files = list_](WorkerProgress& progress) {
    const jobs::BatchRun run = jobs::RunBatchJob(job, files, progress);
    progress.EndAction(run.endAction);
  });
}

void MainWindow::StartRenameJob(jobs::RenamePreviewRows rows) {
  StartWorker(jobs::BatchJobKind::ApplyRename,
              [rows = std::move(rows), files = list_](WorkerProgress& progress) {
    // The rows the table made stay as they were shown; the others are made
    // here, every 64th reported to the progress bar.
    progress.SetProgressRange(
        static_cast<std::uint32_t>(std::min<std::size_t>(rows.Size(), UINT32_MAX)));
    const jobs::RenamePreviewList all = rows.All([&progress](std::size_t done) {
      if (done % 64 == 0) progress.SetProgressPosition(static_cast<std::uint32_t>(done));
    });
    const jobs::BatchRun run =
        jobs::RunBatchJob(jobs::MakeBatchJob(jobs::ApplyRenameJob{&all}), files, progress);
    progress.EndAction(run.endAction);
  });
}

void MainWindow::StartWorker(jobs::BatchJobKind kind, std::function<void(WorkerProgress&)> work) {
  jobRunning_ = true;
  runningKind_ = kind;
  // The window owns the worker and joins it: the job's end reaches the
  // window as the thread's finished signal, behind the progress and the end
  // action the worker posted.
  worker_.reset(QThread::create([this, work = std::move(work)] {
    WorkerProgress progress(this);
    work(progress);
  }));
  connect(worker_.get(), &QThread::finished, this, [this] {
    worker_->wait();
    worker_.reset();
    JobFinished();
  });
  worker_->start();
  if (!worker_->isRunning() && !worker_->isFinished()) {
    // No thread: nothing runs, and the window takes input again.
    worker_.reset();
    JobFinished();
  }
}

void MainWindow::JobFinished() {
  jobRunning_ = false;
  setEnabled(true);
  if (focusBeforeJob_) focusBeforeJob_->setFocus();
  focusBeforeJob_ = nullptr;
  if (closeAfterJob_) close();
}

jobs::RenameOptions MainWindow::RenameOptionsShown() const {
  if (RenamePage* page = RenamePageOf()) return page->Options();
  return {};
}

jobs::BatchJob MainWindow::JobFor(jobs::BatchJobKind kind) {
  switch (kind) {
    case jobs::BatchJobKind::CopyV1ToV2:
      return jobs::MakeBatchJob(jobs::CopyV1ToV2Job{});
    case jobs::BatchJobKind::CopyV2ToV1:
      return jobs::MakeBatchJob(jobs::CopyV2ToV1Job{});
    case jobs::BatchJobKind::WriteTags: {
      jobs::WriteTagsJob job;
      if (TagEditorPage* page = TagEditor()) job.form = page->Form();
      return jobs::MakeBatchJob(std::move(job));
    }
    case jobs::BatchJobKind::PreviewRename:
      return jobs::MakeBatchJob(jobs::PreviewRenameJob{
          RenameOptionsShown(), static_cast<std::uint32_t>(std::time(nullptr)), &previewRows_});
    case jobs::BatchJobKind::ApplyRename:
      return jobs::MakeBatchJob(jobs::ApplyRenameJob{&previewRows_});
    case jobs::BatchJobKind::TagsFromNames: {
      jobs::TagsFromNamesJob job;
      if (TagsFromNamesPage* page = TagsFromNames()) job.options = page->Options();
      return jobs::MakeBatchJob(std::move(job));
    }
    case jobs::BatchJobKind::RenameFromList: {
      jobs::RenameFromListJob job;
      if (NamesListPage* page = NamesList()) job.names = page->Names();
      return jobs::MakeBatchJob(std::move(job));
    }
  }
  return jobs::MakeBatchJob(jobs::CopyV1ToV2Job{});
}

void MainWindow::SetProgressRange(std::uint32_t upper) {
  Progress()->setRange(0, static_cast<int>(std::min<std::uint32_t>(upper, INT32_MAX)));
}

void MainWindow::SetProgressPosition(std::uint32_t position) {
  Progress()->setValue(static_cast<int>(std::min<std::uint32_t>(position, INT32_MAX)));
}

void MainWindow::CarryOutEndAction(jobs::EndAction action) {
  switch (action) {
    case jobs::EndAction::ShowFocusedFile:
      pages_[0]->JobEnded(runningKind_);
      break;
    case jobs::EndAction::RefreshFileListAndPreview:
      RefreshFileList(true);
      RefreshRenamePreview();
      break;
    case jobs::EndAction::RefreshTagsFromNamePreview:
      pages_[2]->JobEnded(runningKind_);
      break;
    case jobs::EndAction::None:
      break;
  }
}

void MainWindow::RefreshRenamePreview() {
  RenamePage* page = RenamePageOf();
  if (!page) {
    // Another page in its place: the whole preview is made at once.
    (void)jobs::RefreshRenamePreview(list_, RenameOptionsShown(),
                                     static_cast<std::uint32_t>(std::time(nullptr)), previewRows_,
                                     *this);
    previewGeneration_ = selectionGeneration_;
    return;
  }
  // The table makes the rows it shows; here only the files and the options
  // are handed over, and the random order drawn as the preview run draws it.
  const jobs::RenameOptions options = RenameOptionsShown();
  jobs::RandomOrder order;
  if (options.random) {
    const std::size_t selected = jobs::SelectedEntryCount(list_);
    if (selected > 0)
      order = jobs::DrawRandomOrder(static_cast<std::uint32_t>(selected),
                                    static_cast<std::uint32_t>(std::time(nullptr)));
  }
  if (previewGeneration_ == selectionGeneration_) {
    page->ShowPreviewOptions(options, std::move(order));
    return;
  }
  // The paths of the list's entries are made once for each fill of the
  // list; a new selection picks from them.
  if (!listPaths_) {
    auto paths = std::make_shared<std::vector<std::string>>();
    paths->reserve(list_.entries.size());
    for (const jobs::FileListEntry& entry : list_.entries) {
      paths->push_back(entry.kind == jobs::KindFile ? jobs::EntryPath(list_, entry) : std::string());
    }
    listPaths_ = std::move(paths);
  }
  std::vector<std::uint32_t> picks;
  picks.reserve(selectedFiles_);
  for (std::size_t i = 0; i < list_.entries.size(); ++i) {
    const jobs::FileListEntry& entry = list_.entries[i];
    if (entry.selected && entry.kind == jobs::KindFile) picks.push_back(static_cast<std::uint32_t>(i));
  }
  page->ShowPreviewFiles(listPaths_, std::move(picks), options, std::move(order));
  previewGeneration_ = selectionGeneration_;
}

}  // namespace vorel::ui
