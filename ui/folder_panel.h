// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/folder_listing.h"
#include "ui/dialog_layer.h"
#include "ui/file_selection.h"
#include "ui/job_runner.h"

class QItemSelection;
class QTimer;
class QLineEdit;
class QTreeView;

namespace vorel::config {
class SettingsStore;
}

namespace vorel::ui {

class FileListModel;
struct TreeListing;

// The folder panel: the path box, the browse and About
// buttons, and the file list with its filling, opening and selection rules.
// It tells the operations panel what the selection asks of the page by its
// signals.
class FolderPanel : public Dialog, public FileSelection {
  Q_OBJECT
 public:
  // BrowseForFolder: the chosen folder, or nothing when cancelled.
  using Browse = std::function<std::optional<std::string>(QWidget* owner, const std::string& start)>;

  FolderPanel(config::SettingsStore& settings, Browse browse, QWidget* parent);
  ~FolderPanel() override;

  // FileSelection.
  const jobs::FileList& Files() const override { return list_; }
  const std::optional<std::string>& FocusedFile() const override { return focusedFile_; }
  std::size_t SelectedFileCount() const override { return selectedFiles_; }
  std::uint64_t SelectionGeneration() const override { return selectionGeneration_; }
  std::shared_ptr<const std::vector<std::string>> EntryPaths() const override;

  QTreeView* FileListView() const;
  QLineEdit* PathBox() const;

  // The icons of the browse and About buttons and the file list's size.
  void ShowIcons();
  // The folder or file named on the command line, else the stored folder.
  void OpenStartFolder(const std::string& commandLineTail);

  void OpenPath(std::string path);
  void OpenEntry();
  void RefreshFileList(bool fromFolder);
  // The list filled again: from the path box's folder, or with the mounts
  // when the box is empty.
  void Refill();
  // "Все файлы": the folder's tree is listed by full path from the next
  // fill of the list on.
  void SetAllFilesMode(bool on) { allFilesMode_ = on; }
  void SelectEntry(int index);
  void DeselectEntry(int index);
  int FirstSelectedEntry() const;
  void FindAndSelectEntry(const std::string* text);
  void ReselectFocused();
  // Every audio file selected; nothing but the up entry selected.
  void SelectAll();
  void DeselectAll();
  void BrowseForFolder();
  bool PathBoxIsRed() const { return pathRed_; }
  // A recursive listing ("Все файлы") runs on the panel's job runner; the
  // list holds the up entry until it ends. The next change of the path or
  // Escape cancels it.
  bool ListingRunning() const { return listingRunner_.Busy(); }
  void CancelListing();

 signals:
  void aboutRequested();
  // A recursive listing started (the progress bar moves) or ended.
  void listingRunningChanged(bool running);
  // The selection changed while the page reacts to it (the lock rule).
  void selectedFilesChanged();
  // The up entry, or with the reactions on no entry at all, became the
  // focus: the page empties what shows a file.
  void fileFieldsToClear();
  // The selection or the current entry changed while the page reacts to it.
  // `focusChanged`: the focused entry is another one; `fileShown`: it has a
  // text (it is no up entry).
  void selectionReached(bool focusChanged, bool fileShown);
  // The list is about to show another folder than before.
  void folderChanged();
  // A recursive listing: the files found so far (every tenth of a second),
  // and how it ended. A folder that cannot be listed says why.
  void listingCounted(std::size_t filesSoFar);
  void listingFinished(std::size_t files);
  void listingCancelled();
  void listingFailed(const vorel::Error& why);

 protected:
  // Enter in the file list.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetPathBoxText(const std::string& raw);
  // `typed`: the change came from the keyboard in the path box, which then
  // keeps the focus.
  void ApplyPathText(bool typed);
  void RefreshFileList(bool fromFolder, bool moveFocus);
  void StartTreeListing(bool moveFocus);
  void TreeListingEnded(TreeListing& done);
  // Lists the current folder at once when it is small; a large one is read
  // to its end and sorted on the listing runner, and its rows come in two
  // steps (FolderRowsCame): the first screenful in its final order, then
  // every row after it.
  void FillFromFolder(std::optional<platform::FolderReader>& rest);
  void StartFolderListing(platform::FolderReader reader, bool moveFocus);
  // `focusFound`: an entry is named like the focused file; `focusRow`: its
  // row among the folder's (the up entry not counted) once it is known.
  void FolderRowsCame(platform::FolderListing& rows, bool focusFound,
                      std::optional<std::size_t> focusRow, bool last, bool moveFocus);
  // Adds the rows at the end of the list: folders, then files.
  void AppendRows(platform::FolderListing& rows);
  void FillWithDrives();
  void SelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
  // The page's reaction to a change of the selection or of the current entry.
  void ReactToSelection(int lastNewlySelected);

  config::SettingsStore& settings_;
  Browse browse_;
  FileListModel* model_ = nullptr;

  // FileList, FocusedFile, SelectedFileCount, SelectionReactions.
  jobs::FileList list_;
  bool allFilesMode_ = false;
  std::optional<std::string> focusedFile_;
  std::size_t selectedFiles_ = 0;
  bool selectionReactions_ = true;
  // The entry the page shows (-1: none), and a count of the changes of the
  // list and its selection.
  int focusedRow_ = -1;
  std::uint64_t selectionGeneration_ = 0;
  mutable std::shared_ptr<const std::vector<std::string>> entryPaths_;

  // The path box: the raw bytes behind the text the program set, so a
  // folder whose name is not UTF-8 can be entered by its real name.
  std::string pathBoxRaw_;
  // The folder a relative path typed into the box is taken from: the one
  // current when the relative text began.
  std::optional<std::string> relativeBase_;
  QString pathBoxShown_;
  bool pathRed_ = false;
  // ReselectFocused gives the file list the focus unless this is off.
  bool reselectMovesFocus_ = true;
  // The recursive listing whose result the list will show, counted every
  // tenth of a second while it runs. A cancelled one is dropped from the
  // runner, which joins its thread.
  std::shared_ptr<TreeListing> listing_;
  QTimer* listingTicks_ = nullptr;
  JobRunner listingRunner_;
};

}  // namespace vorel::ui
