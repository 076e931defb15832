// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/language_pack.h"
#include "jobs/batch_job.h"
#include "ui/about_dialog.h"
#include "ui/page.h"

class QAction;
class QLineEdit;
class QProgressBar;
class QTabWidget;
class QThread;
class QTreeView;
class QItemSelection;
class QUrl;

namespace vorel::config {
class SettingsStore;
}

namespace vorel::jobs {
struct BatchJob;
struct RenameOptions;
struct RenamePreviewRow;
class RenamePreviewRows;
}  // namespace vorel::jobs

namespace vorel::ui {

class AboutDialog;
class FileListModel;
class TagEditorPage;
class RenamePage;
class TagsFromNamesPage;
class NamesListPage;
struct TreeListing;

// ToolTipWindow: the program's tooltips, one per control, shown at once
// and hidden after 20 seconds.
class ToolTipWindow {
 public:
  static constexpr int InitialDelayMs = 0;
  static constexpr int AutoPopMs = 20000;
  // AddToolTip: gives the control its tip and records it by number.
  void AddToolTip(QWidget* control, int controlId, const std::string& text);
  // The tip of a control number ("" when it has none).
  std::string TipOf(int controlId) const;

 private:
  std::map<int, std::string> tools_;
};

// Makes Qt show tooltips without delay (the style's wake-up delay).
void InstallToolTipDelays();

// The main window (dialog 100) with the folder panel (101), the operations
// panel (102) and the five pages (103 to 107).
class MainWindow : public QWidget, public PageHost, private jobs::BatchProgress {
  Q_OBJECT
 public:
  using PageFactory = std::function<Page*(int dialogId, PageHost& host, QWidget* parent)>;

  struct Services {
    // Creates each page; empty: the program's own pages.
    PageFactory makePage;
    // BrowseForFolder: the chosen folder, or nothing when cancelled.
    std::function<std::optional<std::string>(QWidget* owner, const std::string& start)> browse;
    // Opens a link through the desktop.
    std::function<void(const QUrl& url)> openUrl;
  };

  MainWindow(config::SettingsStore& settings, std::string languageFolder, Services services = {});
  ~MainWindow() override;

  // Start-up after construction: applies the language pack, shows the window
  // at its stored size, gives the pages their stored options and opens what
  // the command-line tail names (else the stored folder).
  void Initialise(const std::string& commandLineTail);

  // --- Part of the window that the pages and tests reach.
  config::SettingsStore& Settings() override { return settings_; }
  const config::LanguagePack& Pack() const override { return pack_; }
  const jobs::FileList& Files() const override { return list_; }
  const std::optional<std::string>& FocusedFile() const override { return focusedFile_; }
  std::size_t SelectedFileCount() const override { return selectedFiles_; }
  void SetProgress(int position) override;
  void EnableFieldByCheck(Dialog& page, int check, int field) override;
  void RunDirectJob(jobs::BatchJobKind kind) override;
  void RefreshRenamePreview() override;

  Dialog& FolderPanel() const { return *folderPanel_; }
  Dialog& OperationsPanel() const { return *operationsPanel_; }
  Page& PageAt(int index) const { return *pages_[static_cast<std::size_t>(index)]; }
  int ActivePage() const { return activePage_; }
  const ToolTipWindow& ToolTips() const { return toolTips_; }
  QTreeView* FileListView() const;
  AboutDialog* About() const { return about_; }
  bool JobRunning() const { return jobRunning_; }

  // --- The folder panel (file list, path box).
  void OpenPath(std::string path);
  void OpenEntry();
  void RefreshFileList(bool fromFolder);
  void SelectEntry(int index);
  void DeselectEntry(int index);
  int FirstSelectedEntry() const;
  void FindAndSelectEntry(const std::string* text);
  void ReselectFocused();
  void BrowseForFolder();
  void ShowAbout();
  bool PathBoxIsRed() const { return pathRed_; }
  // A recursive listing ("Все файлы") runs on its own thread; the list holds
  // the up entry until it ends. The next change of the path or Escape
  // cancels it.
  bool ListingRunning() const { return listing_ != nullptr; }
  void CancelListing();

  // --- The operations panel.
  void SelectAll();
  void DeselectAll();
  void AllFilesClicked();
  void StartJob();
  void UpdateFieldEnabling();

 protected:
  // Enter in the file list.
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The Tab rule: forward only, within the panel or page of the focus.
  bool focusNextPrevChild(bool next) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  class WorkerProgress;

  // Start-up.
  void ListLanguagePacks();
  void ApplyLanguagePack();
  void GiveStartValues();
  void OpenStartFolder(const std::string& commandLineTail);
  void WriteWindowSize();
  // The stored window size; without one, the default that holds the panels.
  QSize StoredOrDefaultSize() const;

  // Keyboard.
  // The shortcuts as actions of the window, Escape, and Enter in the path
  // box and the file list.
  void MakeProgramKeys();
  void MoveFocusByTab(QWidget* focus);

  // Folder panel.
  void SetPathBoxText(const std::string& raw);
  // `typed`: the change came from the keyboard in the path box, which then
  // keeps the focus.
  void ApplyPathText(bool typed);
  void RefreshFileList(bool fromFolder, bool moveFocus);
  void StartTreeListing(bool moveFocus);
  void TreeListingEnded(TreeListing* listing);
  void FillFromFolder();
  void FillWithDrives();
  void SelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
  // The page's reaction to a change of the selection or of the current entry.
  void ReactToSelection(int lastNewlySelected);

  // Operations panel.
  void SwitchPage(int index);
  void StartThreadJob(jobs::BatchJobKind kind);
  // The rename on the worker: the rows the table has not made yet are made
  // there (reading the files' tags, with the progress bar), then applied.
  void StartRenameJob(jobs::RenamePreviewRows rows);
  void StartWorker(jobs::BatchJobKind kind, std::function<void(WorkerProgress&)> work);
  void JobFinished();
  void ClearFileFields();

  // A job of `kind` with the options its page shows now: read once when
  // the job starts (the disabled window cannot change them during the run,
  // and reading the controls for every file would cost more than the
  // file's own step).
  jobs::BatchJob JobFor(jobs::BatchJobKind kind);
  jobs::RenameOptions RenameOptionsShown() const;
  // jobs::BatchProgress: the progress bar 10210.
  void SetProgressRange(std::uint32_t upper) override;
  void SetProgressPosition(std::uint32_t position) override;
  // What the window does after a run of runningKind_ that went over its
  // selection: reload the tag editor page, refill the file list and the
  // rename preview, or refresh the tags-from-names preview.
  void CarryOutEndAction(jobs::EndAction action);

  TagEditorPage* TagEditor() const;
  RenamePage* RenamePageOf() const;
  TagsFromNamesPage* TagsFromNames() const;
  NamesListPage* NamesList() const;
  QLineEdit* PathBox() const;
  QProgressBar* Progress() const;
  QTabWidget* Tabs() const;

  config::SettingsStore& settings_;
  std::string languageFolder_;
  Services services_;
  config::LanguagePack pack_;
  ToolTipWindow toolTips_;
  // Control+A, D, S and O, which the About dialog takes too.
  std::vector<QAction*> programKeys_;
  QAction* cancelListing_ = nullptr;

  Dialog* folderPanel_ = nullptr;
  Dialog* operationsPanel_ = nullptr;
  std::array<Page*, 5> pages_{};
  FileListModel* model_ = nullptr;
  QPointer<AboutDialog> about_;

  // FileList, FocusedFile, SelectedFileCount, SelectionReactions, ActivePage.
  jobs::FileList list_;
  std::optional<std::string> focusedFile_;
  std::size_t selectedFiles_ = 0;
  bool selectionReactions_ = true;
  // The entry the page shows (-1: none), and a count of the changes of the
  // list and its selection; the rename preview remembers the count it was
  // built at, so a preview that no longer matches is rebuilt before use.
  int focusedRow_ = -1;
  std::uint64_t selectionGeneration_ = 0;
  std::uint64_t previewGeneration_ = ~std::uint64_t{0};
  int activePage_ = 0;

  // The path box: the raw bytes behind the text the program set, so a
  // folder whose name is not UTF-8 can be entered by its real name.
  std::string pathBoxRaw_;
  // ReselectFocused gives the file list the focus unless this is off.
  bool reselectMovesFocus_ = true;
  // The recursive listing whose result the list will show, and cancelled
  // ones still ending (each is joined before it is released).
  std::unique_ptr<TreeListing> listing_;
  std::vector<std::unique_ptr<TreeListing>> endingListings_;
  QString pathBoxShown_;
  bool pathRed_ = false;

  // The rows the rename applies: the preview's rows, every one made, for
  // the run of the execute button; the whole preview when another page
  // stands in the rename page's place.
  // (jobs::RenamePreviewList, by its element type: ui/ files that do not run
  // a rename need not see the rename job's header.)
  std::vector<jobs::RenamePreviewRow> previewRows_;
  // The path of every entry of the list (empty for what is not a file), made
  // when a preview first needs them after a fill of the list; the previews
  // share them, so a new selection costs only its picks.
  std::shared_ptr<const std::vector<std::string>> listPaths_;
  jobs::BatchJobKind runningKind_ = jobs::BatchJobKind::PreviewRename;

  bool initialised_ = false;
  bool jobRunning_ = false;
  bool closeAfterJob_ = false;
  QPointer<QWidget> focusBeforeJob_;
  // The worker thread of a job of kind 3 or 6, while it runs.
  std::unique_ptr<QThread> worker_;
};

}  // namespace vorel::ui
