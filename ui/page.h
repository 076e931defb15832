// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "jobs/batch_job.h"
#include "jobs/job_options.h"
#include "jobs/tag_cache.h"
#include "jobs/tag_edit.h"
#include "tags/write_options.h"
#include "ui/dialog_layer.h"

namespace vorel::config {
class SettingsStore;
class LanguagePack;
struct IntKey;
}  // namespace vorel::config

namespace vorel::ui {

// A page control and the settings key its value is written to.
struct ControlKey {
  ControlId id;
  const config::IntKey& key;
};

// What a page reaches of the main window. The operations panel, which owns
// the pages, implements it.
class PageHost {
 public:
  virtual ~PageHost() = default;
  virtual config::SettingsStore& Settings() = 0;
  // How the window's jobs write tags, as the settings page last set it.
  virtual tags::TagWriteOptions& TagWrites() = 0;
  // The rules of the window's new names (renames by mask and from the
  // names list), as the settings last gave them.
  virtual jobs::NameRules& NewNameRules() = 0;
  virtual const config::LanguagePack& Pack() const = 0;
  virtual const jobs::FileList& Files() const = 0;
  // FocusedFile: unset until the first selection or opened path.
  virtual const std::optional<std::string>& FocusedFile() const = 0;
  virtual std::size_t SelectedFileCount() const = 0;
  // Grows at every change of the file list and of its selection.
  virtual std::uint64_t SelectionGeneration() const = 0;
  // The path of every entry of the list (empty for what is not a file),
  // shared by the previews; SelectedFilePicks: the entries that are
  // selected files, in list order.
  virtual std::shared_ptr<const std::vector<std::string>> EntryPaths() const = 0;
  virtual std::vector<std::uint32_t> SelectedFilePicks() const = 0;
  // How the pages read tags: the window's read options as they are now and
  // its tag cache.
  virtual jobs::TagReading Reading() = 0;
  // The settings page's code page: the options of every read from now on.
  virtual void SetReadOptions(const tags::ReadOptions& options) = 0;
  // The progress bar of the operations panel.
  virtual void SetProgress(int position) = 0;
  // The lock rule: `field` is enabled when `check` is ticked or fewer than
  // two audio files are selected.
  virtual void EnableFieldByCheck(Dialog& page, ControlId check, ControlId field) = 0;
  // Starts a job (a copy between the tags) on the worker thread over the
  // selected files, with the main window disabled until its end action has
  // run.
  virtual void RunDirectJob(jobs::JobOptions job) = 0;
  // Runs the tag edit job at once over the selected files with this form in
  // place of the tag editor page's, reported as every run is.
  virtual void RunTagEditForm(jobs::TagEditForm form) = 0;
  // RefreshRenamePreview: rebuilds the rename preview rows over the selected files.
  virtual void RefreshRenamePreview() = 0;
};

// One page of the operations panel: the tag editor, rename, tags-from-names,
// names list and settings pages, each made from its dialog table. The
// window calls the hooks below; each page class overrides those it needs.
class Page : public Dialog {
  Q_OBJECT
 public:
  Page(int dialogId, PageHost& host, QWidget* parent);

  // ActivePage index of this page (0 to 4).
  int PageIndex() const { return dialogId() - 103; }

  // The file list's selection made a new FocusedFile while this page is
  // shown, or the page became current and catches up: the tag editor shows
  // the file, the rename page rebuilds its preview, the tags-from-names page
  // runs its preview.
  virtual void FollowFocusedFile() {}

  // The selection of files changed while this page is shown, or the page
  // became current: a preview of every selected file is made again.
  virtual void FollowSelectedFiles() {}

  // The up entry was selected: the page empties what shows a file (both
  // tag groups of the tag editor, the fields that are not fixed on the
  // tags-from-names page). The window has set the progress bar to 0.
  virtual void ClearFileFields() {}

  // The field / lock box pairs of the page: (check, field).
  virtual std::vector<std::pair<ControlId, ControlId>> LockPairs() const { return {}; }
  // Whether UpdateFieldEnabling disables the fields whose boxes are not
  // ticked while several files are selected (the tag editor's fields stay
  // editable: an edit locks its field).
  virtual bool LocksEnableFields() const { return true; }

  // The selection changed while the page is shown (after FollowFocusedFile
  // would have run for a new focused file): by default, a new focused file
  // that is a file is followed.
  virtual void FollowSelection(bool focusChanged, bool fileShown) {
    if (focusChanged && fileShown) FollowFocusedFile();
  }

  // Another folder is listed.
  virtual void FolderChanged() {}

  // The job the execute button runs on this page, with the options the
  // page shows now: read once as the job starts (the disabled window cannot
  // change them during the run, and reading the controls for every file
  // would cost more than the file's own step). None: the button runs no
  // job of options alone here (the settings page; the rename, which applies
  // the rows its preview made).
  virtual std::optional<jobs::JobOptions> ExecuteJob() const { return std::nullopt; }

  // The end action of a job of `kind` that concerns this page.
  virtual void JobEnded(jobs::BatchJobKind kind) { (void)kind; }

 protected:
  PageHost& host_;
};

}  // namespace vorel::ui
