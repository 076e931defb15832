// SPDX-License-Identifier: GPL-3.0-or-later
// The folder panel of the main window: the path box, the browse and About
// buttons, and the file list with its filling, opening and selection rules.

#include <unistd.h>

#include <QAction>
#include <QItemSelection>
#include <QLineEdit>
#include <QPushButton>
#include <QProgressBar>
#include <QScrollBar>
#include <QThread>
#include <QTreeView>

#include <cstdlib>

#include "config/settings_store.h"
#include "platform/folder_listing.h"
#include "platform/mounts.h"
#include "ui/about_dialog.h"
#include "ui/file_list_model.h"
#include "ui/main_window.h"
#include "ui/qt_text.h"
#include "ui/tree_listing.h"

namespace vorel::ui {

namespace {

std::string WorkingFolder() {
  char* cwd = getcwd(nullptr, 0);
  std::string folder = cwd ? cwd : "";
  std::free(cwd);
  return folder;
}

jobs::EntryKind KindOfMount(platform::MountKind kind) {
  switch (kind) {
    case platform::MountKind::Removable: return jobs::KindRemovable;
    case platform::MountKind::CdRom: return jobs::KindCdRom;
    case platform::MountKind::Remote: return jobs::KindRemote;
    case platform::MountKind::Fixed: break;
  }
  return jobs::KindFixed;
}

}  // namespace

// ------------------------------------------------------------ path box

void MainWindow::SetPathBoxText(const std::string& raw) {
  pathBoxRaw_ = raw;
  pathBoxShown_ = FileNameToQt(raw);
  {
    QSignalBlocker block(PathBox());
    PathBox()->setText(pathBoxShown_);
  }
  // Setting the text applies it, also when it did not change.
  ApplyPathText(false);
}

void MainWindow::ApplyPathText(bool typed) {
  CancelListing();
  const QString shown = PathBox()->text();
  const std::string path = shown == pathBoxShown_ ? pathBoxRaw_ : FromQt(shown);
  if (path.empty()) {
    RefreshFileList(false, !typed);
    return;
  }
  // A NUL would cut the path short and enter another folder.
  const bool entered = path.find('\0') == std::string::npos && chdir(path.c_str()) == 0;
  if (entered) {
    settings_.WriteText(config::keys::FileFolder, FromQt(shown));
    pathRed_ = false;
  } else {
    pathRed_ = true;
  }
  QPalette palette = PathBox()->palette();
  const FieldColourSet colours = FieldColoursFor(palette);
  palette.setColor(QPalette::Active, QPalette::Text, pathRed_ ? colours.alarmText : colours.text);
  palette.setColor(QPalette::Inactive, QPalette::Text, pathRed_ ? colours.alarmText : colours.text);
  PathBox()->setPalette(palette);
  if (entered) RefreshFileList(true, !typed);
  PathBox()->update();
}

// ------------------------------------------------------------ filling

void MainWindow::RefreshFileList(bool fromFolder) { RefreshFileList(fromFolder, true); }

void MainWindow::RefreshFileList(bool fromFolder, bool moveFocus) {
  CancelListing();
  model_->BeginRefill();
  list_.entries.clear();
  list_.currentFolder = WorkingFolder();
  list_.allFilesMode = operationsPanel_->isChecked(10203);
  selectedFiles_ = 0;
  focusedRow_ = -1;
  ++selectionGeneration_;
  if (fromFolder && list_.allFilesMode) {
    list_.entries.push_back({std::string(), jobs::KindUp, false});
    model_->EndRefill();
    StartTreeListing(moveFocus);
    return;
  }
  if (fromFolder) {
    FillFromFolder();
  } else {
    FillWithDrives();
  }
  model_->EndRefill();
  const bool moved = reselectMovesFocus_;
  reselectMovesFocus_ = moveFocus;
  if (fromFolder) {
    ReselectFocused();
  } else {
    // The mount that holds the current folder stands for its drive.
    std::vector<platform::MountPoint> mounts = platform::ListMounts();
    int at = platform::MountIndexOf(mounts, list_.currentFolder);
    std::string text = at >= 0 ? mounts[static_cast<std::size_t>(at)].path : std::string();
    FindAndSelectEntry(at >= 0 ? &text : nullptr);
  }
  reselectMovesFocus_ = moved;
}

void MainWindow::StartTreeListing(bool moveFocus) {
  auto listing = std::make_unique<TreeListing>();
  listing->folder = list_.currentFolder;
  listing->moveFocus = moveFocus;
  TreeListing* raw = listing.get();
  listing->thread.reset(QThread::create([raw] {
    raw->listed = platform::ListAudioTree(raw->folder, raw->result, nullptr, &raw->progress);
  }));
  // Finished is sent from the thread's end; the window takes it in its loop.
  connect(listing->thread.get(), &QThread::finished, this, [this, raw] { TreeListingEnded(raw); });
  listing_ = std::move(listing);
  // A moving bar while the tree is read.
  listing_->progressMaximum = Progress()->maximum();
  Progress()->setRange(0, 0);
  listing_->thread->start();
  cancelListing_->setEnabled(true);
}

void MainWindow::TreeListingEnded(TreeListing* listing) {
  if (listing_.get() != listing) {
    // A cancelled listing: release it now that its thread is done.
    auto it = std::find_if(endingListings_.begin(), endingListings_.end(),
                           [listing](const auto& l) { return l.get() == listing; });
    if (it != endingListings_.end()) endingListings_.erase(it);
    return;
  }
  std::unique_ptr<TreeListing> done = std::move(listing_);
  cancelListing_->setEnabled(false);
  Progress()->setRange(0, done->progressMaximum);
  Progress()->setValue(0);
  if (done->listed && done->folder == list_.currentFolder) {
    model_->BeginRefill();
    list_.entries.reserve(1 + done->result.files.size());
    for (std::string& path : done->result.files) {
      list_.entries.push_back({std::move(path), jobs::KindFile, false});
    }
    ++selectionGeneration_;
    model_->EndRefill();
  }
  const bool moved = reselectMovesFocus_;
  reselectMovesFocus_ = done->moveFocus;
  ReselectFocused();
  reselectMovesFocus_ = moved;
}

void MainWindow::CancelListing() {
  if (!listing_) return;
  listing_->progress.cancel = true;
  Progress()->setRange(0, listing_->progressMaximum);
  Progress()->setValue(0);
  endingListings_.push_back(std::move(listing_));
  cancelListing_->setEnabled(false);
}

void MainWindow::FillFromFolder() {
  list_.entries.push_back({std::string(), jobs::KindUp, false});
  platform::FolderListing listing;
  if (!platform::ListFolder(list_.currentFolder, listing)) return;
  list_.entries.reserve(1 + listing.folders.size() + listing.files.size());
  for (std::string& name : listing.folders) {
    list_.entries.push_back({std::move(name), jobs::KindFolder, false});
  }
  for (std::string& name : listing.files) {
    list_.entries.push_back({std::move(name), jobs::KindFile, false});
  }
}

void MainWindow::FillWithDrives() {
  for (platform::MountPoint& mount : platform::ListMounts()) {
    list_.entries.push_back({std::move(mount.path), KindOfMount(mount.kind), false});
  }
}

// ------------------------------------------------------------ selection

void MainWindow::SelectEntry(int index) {
  if (index < 0 || index >= static_cast<int>(list_.entries.size())) return;
  QTreeView* view = FileListView();
  QModelIndex at = model_->index(index, 0);
  // Selected first, then made current: the page reacts once, to the selection.
  view->selectionModel()->select(at, QItemSelectionModel::Select | QItemSelectionModel::Rows);
  view->selectionModel()->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
  view->scrollTo(at);
}

void MainWindow::DeselectEntry(int index) {
  if (index < 0 || index >= static_cast<int>(list_.entries.size())) return;
  FileListView()->selectionModel()->select(model_->index(index, 0),
                                           QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
}

int MainWindow::FirstSelectedEntry() const {
  for (std::size_t i = 0; i < list_.entries.size(); ++i) {
    if (list_.entries[i].selected) return static_cast<int>(i);
  }
  return -1;
}

void MainWindow::FindAndSelectEntry(const std::string* text) {
  if (text && !text->empty()) {
    const std::string key = platform::ListingSortKey(*text);
    for (std::size_t i = 0; i < list_.entries.size(); ++i) {
      if (platform::ListingSortKey(list_.entries[i].text) == key) {
        SelectEntry(static_cast<int>(i));
        return;
      }
    }
  }
  SelectEntry(0);
}

void MainWindow::ReselectFocused() {
  if (!focusedFile_) {
    SelectEntry(0);
  } else if (list_.allFilesMode) {
    FindAndSelectEntry(&*focusedFile_);
  } else {
    std::string name = focusedFile_->substr(focusedFile_->rfind('/') + 1);
    FindAndSelectEntry(&name);
  }
  if (reselectMovesFocus_) FileListView()->setFocus();
}

void MainWindow::SelectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
  // The list reports many entries at once; the entries newly selected are
  // taken in list order with the current entry last, as separate reports
  // would come.
  bool changed = false;
  for (const QModelIndex& index : deselected.indexes()) {
    jobs::FileListEntry& entry = list_.entries[static_cast<std::size_t>(index.row())];
    if (!entry.selected) continue;
    entry.selected = false;
    changed = true;
    if (entry.kind == jobs::KindFile) --selectedFiles_;
  }
  std::vector<int> newly;
  for (const QItemSelectionRange& range : selected) {
    for (int row = range.top(); row <= range.bottom(); ++row) {
      jobs::FileListEntry& entry = list_.entries[static_cast<std::size_t>(row)];
      if (entry.selected) continue;
      entry.selected = true;
      changed = true;
      if (entry.kind == jobs::KindFile) ++selectedFiles_;
      newly.push_back(row);
    }
  }
  if (changed) ++selectionGeneration_;
  if (selectionReactions_ && (activePage_ == 0 || activePage_ == 2)) UpdateFieldEnabling();
  std::sort(newly.begin(), newly.end());
  const int current = FileListView()->currentIndex().row();
  auto at = std::find(newly.begin(), newly.end(), current);
  if (at != newly.end()) std::rotate(at, at + 1, newly.end());
  ReactToSelection(newly.empty() ? -1 : newly.back());
}

void MainWindow::ReactToSelection(int lastNewlySelected) {
  // The focused entry: the list's current entry when it is selected, else
  // the entry selected last, else the one focused before if it still is,
  // else the last selected entry in list order. So a click on an entry that
  // was already selected, a Control+click that deselects the focused entry
  // and a move of the current entry all reach the page, as a new selection does.
  auto isSelected = [this](int row) {
    return row >= 0 && row < static_cast<int>(list_.entries.size()) &&
           list_.entries[static_cast<std::size_t>(row)].selected;
  };
  int focus = FileListView()->currentIndex().row();
  if (!isSelected(focus)) focus = lastNewlySelected;
  if (!isSelected(focus)) focus = isSelected(focusedRow_) ? focusedRow_ : -1;
  if (focus < 0) {
    for (int row = static_cast<int>(list_.entries.size()) - 1; row >= 0; --row) {
      if (isSelected(row)) {
        focus = row;
        break;
      }
    }
  }
  const bool focusChanged = focus != focusedRow_;
  focusedRow_ = focus;
  const jobs::FileListEntry* entry =
      focus >= 0 ? &list_.entries[static_cast<std::size_t>(focus)] : nullptr;
  // FocusedFile follows an entry with a text also while the reactions are off.
  if (focusChanged && entry && !entry->text.empty()) focusedFile_ = jobs::EntryPath(list_, *entry);

  // The up entry clears the page's file fields whatever SelectionReactions
  // says; so does, with the reactions on, a selection that holds nothing at
  // all: the page would otherwise show a file that no job would touch.
  const bool nothingShown = !entry || entry->text.empty();
  if (focusChanged && entry && entry->text.empty()) ClearFileFields();
  if (!selectionReactions_) return;
  if (focusChanged && !entry) ClearFileFields();
  if (activePage_ == 1) {
    // The preview holds every selected file, deselections included.
    if (previewGeneration_ != selectionGeneration_) pages_[1]->FollowFocusedFile();
  } else if (activePage_ <= 2 && focusChanged && !nothingShown) {
    pages_[static_cast<std::size_t>(activePage_)]->FollowFocusedFile();
  }
}

void MainWindow::ClearFileFields() {
  SetProgress(0);
  pages_[static_cast<std::size_t>(activePage_)]->ClearFileFields();
}

// ------------------------------------------------------------ opening

void MainWindow::OpenEntry() {
  focusedFile_ = list_.currentFolder;
  std::string p = platform::WithTrailingSlash(list_.currentFolder);
  const int first = FirstSelectedEntry();
  if (first < 0) return;
  const jobs::FileListEntry& entry = list_.entries[static_cast<std::size_t>(first)];
  p += entry.text;
  switch (entry.kind) {
    case jobs::KindUp: {
      p.erase(p.rfind('/'));
      std::size_t slash = p.rfind('/');
      if (slash == std::string::npos) {
        p.clear();  // the root was current: the mount list
      } else if (slash > 0) {
        p.erase(slash);  // the parent folder
      } else {
        p.erase(1);  // a folder in the root: the root
      }
      break;
    }
    case jobs::KindFolder:
      break;
    case jobs::KindFile:
      return;
    default:
      p = entry.text;  // a mount point is its own root folder
      break;
  }
  SetPathBoxText(p);
}

void MainWindow::OpenPath(std::string path) {
  if (!path.empty() && path.front() == '"') path.erase(0, 1);
  if (std::size_t quote = path.find('"'); quote != std::string::npos) path.erase(quote);
  if (path.find('~') != std::string::npos) path = platform::ExpandLongPath(path);
  if (platform::IsEnterableFolder(path)) {
    SetPathBoxText(path);
    return;
  }
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return;
  if (slash + 1 < path.size()) focusedFile_ = path;
  // A file in the root keeps the root, not an empty path (the mount list).
  path.erase(slash == 0 ? 1 : slash);
  SetPathBoxText(path);
}

void MainWindow::BrowseForFolder() {
  if (!isEnabled()) return;
  std::optional<std::string> chosen = services_.browse(this, list_.currentFolder);
  if (chosen) SetPathBoxText(*chosen);
}

void MainWindow::ShowAbout() {
  if (!about_) {
    about_ = new AboutDialog(this, services_.openUrl, &pack_);
    for (QAction* key : programKeys_) about_->addAction(key);
  }
  about_->show();
  about_->raise();
  about_->activateWindow();
}

}  // namespace vorel::ui
