// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "jobs/batch_job.h"
#include "ui/job_runner.h"
#include "ui/page.h"

class QProgressBar;
class QTabWidget;

namespace vorel::config {
class SettingsStore;
class LanguagePack;
}  // namespace vorel::config

namespace vorel::jobs {
struct BatchJob;
struct RenameOptions;
struct RenamePreviewRow;
class RenamePreviewRows;
}  // namespace vorel::jobs

namespace vorel::ui {

class FileSelection;
class WindowReading;
struct RunSummary;

// The operations panel: the tab control that owns the five pages (tag
// editor, rename, tags from names, names list, settings) and ActivePage,
// the select, deselect and "all files" buttons, the execute button with the jobs it starts, the
// progress bar and the lock rule of the field controls. It is the pages'
// host; the file list it reads through FileSelection.
class OperationsPanel : public Dialog, public PageHost, private jobs::BatchProgress {
  Q_OBJECT
 public:
  using PageFactory = std::function<Page*(int dialogId, PageHost& host, QWidget* parent)>;

  // `makePage` empty: the program's own pages. The pages and the runs read
  // tags through `reading`; the jobs write with `journal`.
  OperationsPanel(config::SettingsStore& settings, const config::LanguagePack& pack,
                  const FileSelection& files, WindowReading& reading, platform::Journal& journal,
                  PageFactory makePage, QWidget* parent);
  ~OperationsPanel() override;

  // PageHost.
  config::SettingsStore& Settings() override { return settings_; }
  tags::TagWriteOptions& TagWrites() override { return tagWrites_; }
  jobs::NameRules& NewNameRules() override { return nameRules_; }
  const config::LanguagePack& Pack() const override { return pack_; }
  const jobs::FileList& Files() const override;
  const std::optional<std::string>& FocusedFile() const override;
  std::size_t SelectedFileCount() const override;
  std::uint64_t SelectionGeneration() const override;
  std::shared_ptr<const std::vector<std::string>> EntryPaths() const override;
  std::vector<std::uint32_t> SelectedFilePicks() const override;
  jobs::TagReading Reading() override;
  void SetReadOptions(const tags::ReadOptions& options) override;
  void SetProgress(int position) override;
  void EnableFieldByCheck(Dialog& page, ControlId check, ControlId field) override;
  void RunDirectJob(jobs::JobOptions job) override;
  void RunTagEditForm(jobs::TagEditForm form) override;
  void RefreshRenamePreview() override;

  Page& PageAt(int index) const { return *pages_[static_cast<std::size_t>(index)]; }
  int ActivePage() const { return activePage_; }
  QTabWidget* Tabs() const;
  bool JobRunning() const { return runner_.Busy() || directRun_ != nullptr; }

  // Start-up: the icons beside the four buttons; "Все файлы" pressed as
  // stored, without a click; the pages' options as stored.
  void ShowIcons();
  void SetAllFilesPressed(bool pressed);
  void GiveStartValues();

  void StartJob();
  // Asks the job on the worker thread to stop before its next file.
  void CancelRun();
  void UpdateFieldEnabling();

  // What the file list's selection asks of the page (FolderPanel's signals).
  void FollowSelection(bool focusChanged, bool fileShown);
  void ClearFileFields();
  void SelectedFilesChanged();
  // Another folder is listed: the tag editor's locks are released.
  void FolderChanged();
  // A moving bar while a recursive listing runs; the range it had after.
  void ShowListing(bool running);

 signals:
  void selectAllClicked();
  void deselectAllClicked();
  // "Все файлы" pressed or released, by a click or by the program.
  void allFilesToggled(bool pressed);
  // A click on "Все файлы": the list is filled anew.
  void allFilesClicked();
  // A job starts (the window takes no input until it ends) or has ended.
  void busyChanged(bool busy);
  // A job that renamed files: the list shows the new names.
  void fileListToRefresh();
  // What a run did, after its end action.
  void runEnded(const vorel::ui::RunSummary& run);
  // Behind runEnded: how the run's undo record went.
  void undoRecorded(const vorel::jobs::UndoSaved& undo);

 private:
  class WorkerProgress;

  // The construction's steps.
  void MakePages(const PageFactory& makePage);
  void PlacePagesInPane();
  void ConnectControls();

  void SwitchPage(int index);
  void StartThreadJob(jobs::BatchJob job);
  // The rename on the worker: the rows the table has not made yet are made
  // there (reading the files' tags, with the progress bar), then applied.
  void StartRenameJob(jobs::RenamePreviewRows rows);
  void StartWorker(jobs::BatchJobKind kind, std::function<void(WorkerProgress&)> work);

  jobs::RenameOptions RenameOptionsShown() const;
  // A run on the window thread, which returns once its end action has run
  // (the cover art panel's edits, which show their file again at once).
  void RunOnWindowThread(jobs::BatchJob job);
  // jobs::BatchProgress: the progress bar, and the files of a run on
  // the window thread.
  void SetProgressRange(std::uint32_t upper) override;
  void SetProgressPosition(std::uint32_t position) override;
  void FileProcessed(const jobs::FileReport& report) override;
  // What the panel does after a run of runningKind_ that went over its
  // selection: reload the tag editor page, refill the file list and the
  // rename preview, or refresh the tags-from-names preview.
  void CarryOutEndAction(jobs::EndAction action);

  QProgressBar* Progress() const;
  // How and where this window's jobs write tags.
  tags::TagWriteContext Writes() const;

  config::SettingsStore& settings_;
  tags::TagWriteOptions tagWrites_;
  jobs::NameRules nameRules_;
  WindowReading& reading_;
  platform::Journal& journal_;
  const config::LanguagePack& pack_;
  const FileSelection& files_;
  std::array<Page*, 5> pages_{};
  int activePage_ = 0;
  // The progress bar's range before it showed a recursive listing.
  int progressMaximum_ = 0;

  // The rows the rename applies: the preview's rows, every one made, for
  // the run of the execute button; the whole preview when another page
  // stands in the rename page's place.
  // (jobs::RenamePreviewList, by its element type: ui/ files that do not run
  // a rename need not see the rename job's header.)
  std::vector<jobs::RenamePreviewRow> previewRows_;
  // The selection's count of changes the rename preview was built at, so a
  // preview that no longer matches is rebuilt before use.
  std::uint64_t previewGeneration_ = ~std::uint64_t{0};
  jobs::BatchJobKind runningKind_ = jobs::BatchJobKind::PreviewRename;
  // The files of a run on the window thread (null when none runs).
  RunSummary* directRun_ = nullptr;
  // The one worker of the runs (the run's steps have threads of their own,
  // jobs::RunBatchJob); last, so that it stops and joins its job before the
  // rest of the panel goes.
  JobRunner runner_;
};

}  // namespace vorel::ui
