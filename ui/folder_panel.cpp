// SPDX-License-Identifier: GPL-3.0-or-later
// The folder panel of the main window: the path box, the browse and About
// buttons, and the file list with its filling, opening and selection rules.

#include "ui/folder_panel.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelection>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <limits>
#include <filesystem>
#include <cstdlib>

#include "config/settings_store.h"
#include "platform/folder_listing.h"
#include "platform/mounts.h"
#include "text/utf8.h"
#include "ui/file_list_model.h"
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

// The folder of a first start: the user's music folder (XDG_MUSIC_DIR of
// user-dirs.dirs, which Qt reads) when it exists, else the home folder.
std::string FirstStartFolder() {
  const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
  if (!music.isEmpty() && QFileInfo(music).isDir()) return QFile::encodeName(music).toStdString();
  return QFile::encodeName(QDir::homePath()).toStdString();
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

FolderPanel::FolderPanel(config::SettingsStore& settings, Browse browse, QWidget* parent)
    : Dialog(101, parent), settings_(settings), browse_(std::move(browse)) {
  // The file list: one column without heading, several entries selectable,
  // the selection shown also without focus.
  QTreeView* view = FileListView();
  model_ = new FileListModel(list_, this);
  view->setModel(model_);
  // A new fill of the list makes its paths anew when a preview needs them.
  connect(model_, &QAbstractItemModel::modelReset, this, [this] { entryPaths_.reset(); });
  view->setHeaderHidden(true);
  view->setSelectionMode(QAbstractItemView::ExtendedSelection);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->header()->setStretchLastSection(true);
  view->setItemDelegate(new HotItemDelegate(view));
  view->setMouseTracking(true);
  QPalette listPalette = view->palette();
  listPalette.setColor(QPalette::Inactive, QPalette::Highlight,
                       listPalette.color(QPalette::Active, QPalette::Highlight));
  listPalette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                       listPalette.color(QPalette::Active, QPalette::HighlightedText));
  view->setPalette(listPalette);
  connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &FolderPanel::SelectionChanged);
  connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this] { ReactToSelection(-1); });
  connect(view, &QAbstractItemView::doubleClicked, this, [this] { OpenEntry(); });

  // A change typed in the box keeps the focus there (Enter then takes it
  // to the list, unless its folder cannot be entered).
  connect(PathBox(), &QLineEdit::textChanged, this,
          [this] { ApplyPathText(PathBox()->hasFocus()); });
  connect(PathBox(), &QLineEdit::returnPressed, this, [this] {
    if (!pathRed_) FileListView()->setFocus();
  });
  // Enter in the list opens the entry.
  view->installEventFilter(this);
  connect(controlAs<QPushButton>(ids::folder::Browse), &QPushButton::clicked, this,
          [this] { BrowseForFolder(); });
  connect(controlAs<QPushButton>(ids::folder::About), &QPushButton::clicked, this,
          [this] { emit aboutRequested(); });
  connect(&listingRunner_, &JobRunner::busyChanged, this, &FolderPanel::listingRunningChanged);
}

FolderPanel::~FolderPanel() {
  // The list reports its last changes while it is taken down. (The
  // listing's runner, a member, stops and joins its job before the list
  // goes.)
  FileListView()->selectionModel()->disconnect(this);
}

QTreeView* FolderPanel::FileListView() const { return controlAs<QTreeView>(ids::folder::FileList); }
QLineEdit* FolderPanel::PathBox() const { return controlAs<QLineEdit>(ids::folder::PathBox); }

void FolderPanel::ShowIcons() {
  // The browse button's image and the icon beside the About button.
  auto* browse = controlAs<QPushButton>(ids::folder::Browse);
  browse->setIcon(QIcon::fromTheme(QStringLiteral("folder-open"), BundledIcon(QStringLiteral(":/icons/ico21.png"))));
  browse->setIconSize(QSize(16, 16));
  addIconBeside(ids::folder::About, BundledIcon(QStringLiteral(":/icons/ico22.png")));
  // The file list's pictures are 16 pixels (the model gives them, the
  // dialog layer the colours).
  FileListView()->setIconSize(QSize(16, 16));
}

void FolderPanel::OpenStartFolder(const std::string& commandLineTail) {
  if (commandLineTail.find_first_not_of(' ') != std::string::npos) {
    OpenPath(commandLineTail);
    return;
  }
  std::string folder = settings_.ReadText(config::keys::FileFolder, FirstStartFolder());
  if (folder.find('~') != std::string::npos) folder = platform::ExpandLongPath(folder);
  SetPathBoxText(folder);
}

bool FolderPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FileListView() && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && isEnabled()) {
      OpenEntry();
      return true;
    }
  }
  return Dialog::eventFilter(watched, event);
}

// ------------------------------------------------------------ path box

void FolderPanel::SetPathBoxText(const std::string& raw) {
  relativeBase_.reset();
  pathBoxRaw_ = raw;
  pathBoxShown_ = FileNameToQt(raw);
  {
    QSignalBlocker block(PathBox());
    PathBox()->setText(pathBoxShown_);
  }
  // Setting the text applies it, also when it did not change.
  ApplyPathText(false);
}

void FolderPanel::ApplyPathText(bool typed) {
  CancelListing();
  const QString shown = PathBox()->text();
  std::string path = shown == pathBoxShown_ ? pathBoxRaw_ : FromQt(shown);
  if (path.empty()) {
    relativeBase_.reset();
    RefreshFileList(false, !typed);
    return;
  }
  // A relative path is taken from the folder that was current when it
  // began, not from the folders its first characters entered ("../"
  // would climb once per keystroke), and is stored as the absolute path.
  if (path.front() == '/') {
    relativeBase_.reset();
  } else if (path.find('\0') == std::string::npos) {
    if (!relativeBase_) relativeBase_ = WorkingFolder();
    std::string absolute = (std::filesystem::path(*relativeBase_) / path).lexically_normal().string();
    while (absolute.size() > 1 && absolute.back() == '/') absolute.pop_back();
    path = std::move(absolute);
  }
  // A NUL would cut the path short and enter another folder.
  const bool entered = path.find('\0') == std::string::npos && chdir(path.c_str()) == 0;
  if (entered) {
    (void)settings_.WriteText(config::keys::FileFolder,
                              relativeBase_ ? text::ToValidUtf8(path) : FromQt(shown));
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

void FolderPanel::RefreshFileList(bool fromFolder) { RefreshFileList(fromFolder, true); }

void FolderPanel::Refill() { RefreshFileList(!PathBox()->text().isEmpty()); }

void FolderPanel::RefreshFileList(bool fromFolder, bool moveFocus) {
  CancelListing();
  model_->BeginRefill();
  list_.entries.clear();
  const bool otherFolder = list_.currentFolder != WorkingFolder();
  list_.currentFolder = WorkingFolder();
  if (otherFolder) emit folderChanged();
  list_.allFilesMode = allFilesMode_;
  selectedFiles_ = 0;
  focusedRow_ = -1;
  ++selectionGeneration_;
  if (fromFolder && list_.allFilesMode) {
    list_.entries.push_back({std::string(), jobs::KindUp, false});
    model_->EndRefill();
    StartTreeListing(moveFocus);
    return;
  }
  std::optional<platform::FolderReader> rest;
  if (fromFolder) {
    FillFromFolder(rest);
  } else {
    FillWithDrives();
  }
  model_->EndRefill();
  if (rest) {
    StartFolderListing(std::move(*rest), moveFocus);
    return;
  }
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

void FolderPanel::StartTreeListing(bool moveFocus) {
  auto listing = std::make_shared<TreeListing>();
  listing->folder = list_.currentFolder;
  listing->moveFocus = moveFocus;
  listing->focusedFile = focusedFile_;
  // The tree's walk polls the listing's own cancel flag, which the runner
  // sets when it stops the job.
  const bool started = listingRunner_.Start(
      [this, listing](JobRunner::Context& job) {
        platform::FolderListing result;
        const Result<void> listed = platform::ListAudioTree(listing->folder, result, &listing->progress);
        listing->listed = listed.ok();
        if (!listed) listing->why = listed.error();
        if (listed && listing->focusedFile) {
          listing->focusEntry = platform::FindFoldedInOrder(result.files, *listing->focusedFile);
        }
        if (listed) {
          listing->entries.reserve(1 + result.files.size());
          listing->entries.push_back({std::string(), jobs::KindUp, false});
          for (std::string& path : result.files) {
            listing->entries.push_back({std::move(path), jobs::KindFile, false});
          }
        }
        job.Post([this, listing] { TreeListingEnded(*listing); });
      },
      [listing] { listing->progress.cancel = true; });
  if (!started) return;
  listing_ = std::move(listing);
  // A moving bar while the tree is read (listingRunningChanged), and the
  // count of files found.
  emit listingCounted(0);
  if (!listingTicks_) {
    listingTicks_ = new QTimer(this);
    listingTicks_->setInterval(100);
    connect(listingTicks_, &QTimer::timeout, this, [this] {
      if (listing_) emit listingCounted(listing_->progress.files.load());
    });
  }
  listingTicks_->start();
}

void FolderPanel::TreeListingEnded(TreeListing& done) {
  listing_.reset();
  listingTicks_->stop();
  const bool shown = done.listed && done.folder == list_.currentFolder;
  if (done.listed) {
    emit listingFinished(done.entries.size() - 1);
  } else {
    emit listingFailed(done.why);
  }
  if (shown) {
    model_->BeginRefill();
    list_.entries.swap(done.entries);
    ++selectionGeneration_;
    model_->EndRefill();
  }
  const bool moved = reselectMovesFocus_;
  reselectMovesFocus_ = done.moveFocus;
  if (shown && done.focusedFile == focusedFile_) {
    // ReselectFocused, with the entry the job found (1 + its file's index).
    SelectEntry(done.focusEntry ? static_cast<int>(*done.focusEntry) + 1 : 0);
    if (reselectMovesFocus_) FileListView()->setFocus();
  } else {
    ReselectFocused();
  }
  reselectMovesFocus_ = moved;
}

void FolderPanel::CancelListing() {
  if (!listingRunner_.Busy()) return;
  listing_.reset();
  if (listingTicks_) listingTicks_->stop();
  listingRunner_.Drop();
  emit listingCancelled();
}

namespace {

// A folder of up to this many entries is listed at once on the window
// thread (a few milliseconds); a larger one on the listing runner.
constexpr std::size_t EntriesListedAtOnce = 10000;
// The rows of a large folder shown before the rest is sorted: more than
// any screen shows.
constexpr std::size_t FirstRows = 256;

}  // namespace

void FolderPanel::FillFromFolder(std::optional<platform::FolderReader>& rest) {
  list_.entries.push_back({std::string(), jobs::KindUp, false});
  platform::FolderReader reader;
  if (const Result<void> opened = reader.Open(list_.currentFolder); !opened) {
    emit listingFailed(opened.error());
    return;
  }
  if (!reader.Read(EntriesListedAtOnce)) {
    rest = std::move(reader);
    return;
  }
  platform::FolderListing& listing = reader.Names();
  platform::SortListing(listing);
  list_.entries.reserve(1 + listing.folders.size() + listing.files.size());
  for (std::string& name : listing.folders) {
    list_.entries.push_back({std::move(name), jobs::KindFolder, false});
  }
  for (std::string& name : listing.files) {
    list_.entries.push_back({std::move(name), jobs::KindFile, false});
  }
}

void FolderPanel::StartFolderListing(platform::FolderReader reader, bool moveFocus) {
  // The entry to select again is looked for by the job among all names
  // (the rule of ReselectFocused), so the window never walks the whole list.
  std::optional<std::string> focusName;
  if (focusedFile_) focusName = focusedFile_->substr(focusedFile_->rfind('/') + 1);
  if (focusName && focusName->empty()) focusName.reset();
  auto read = std::make_shared<platform::FolderReader>(std::move(reader));
  const bool started = listingRunner_.Start([this, read, focusName, moveFocus](JobRunner::Context& job) {
    read->Read(std::numeric_limits<std::size_t>::max());
    if (job.StopRequested()) return;
    platform::StagedListing staged(std::move(read->Names()));
    const std::optional<platform::StagedListing::Match> match =
        focusName ? staged.FindFolded(*focusName) : std::nullopt;
    staged.SortFirst(FirstRows);
    auto first = std::make_shared<platform::FolderListing>();
    staged.TakeRows(0, FirstRows, *first);
    const std::optional<std::size_t> firstFocus = match ? staged.RowOf(*match) : std::nullopt;
    job.Post([this, first, found = match.has_value(), firstFocus, moveFocus] {
      FolderRowsCame(*first, found, firstFocus, false, moveFocus);
    });
    if (job.StopRequested()) return;
    staged.SortAll();
    auto later = std::make_shared<platform::FolderListing>();
    staged.TakeRows(FirstRows, staged.Size(), *later);
    const std::optional<std::size_t> laterFocus =
        match && !firstFocus ? staged.RowOf(*match) : std::nullopt;
    job.Post([this, later, found = match.has_value(), laterFocus, moveFocus] {
      FolderRowsCame(*later, found, laterFocus, true, moveFocus);
    });
  });
  if (!started) {
    // No thread for it: the folder is listed here, at once.
    read->Read(std::numeric_limits<std::size_t>::max());
    platform::FolderListing& rows = read->Names();
    platform::SortListing(rows);
    AppendRows(rows);
    const bool moved = reselectMovesFocus_;
    reselectMovesFocus_ = moveFocus;
    ReselectFocused();
    reselectMovesFocus_ = moved;
    return;
  }
  emit listingCounted(0);
}

void FolderPanel::AppendRows(platform::FolderListing& rows) {
  const std::size_t count = rows.folders.size() + rows.files.size();
  if (count == 0) return;
  const int first = static_cast<int>(list_.entries.size());
  model_->BeginAppend(first, first + static_cast<int>(count) - 1);
  list_.entries.reserve(list_.entries.size() + count);
  for (std::string& name : rows.folders) {
    list_.entries.push_back({std::move(name), jobs::KindFolder, false});
  }
  for (std::string& name : rows.files) {
    list_.entries.push_back({std::move(name), jobs::KindFile, false});
  }
  model_->EndAppend();
  entryPaths_.reset();
  ++selectionGeneration_;
}

void FolderPanel::FolderRowsCame(platform::FolderListing& rows, bool focusFound,
                                 std::optional<std::size_t> focusRow, bool last, bool moveFocus) {
  AppendRows(rows);
  const std::size_t files = static_cast<std::size_t>(
      std::count_if(list_.entries.begin(), list_.entries.end(),
                    [](const jobs::FileListEntry& entry) { return entry.kind == jobs::KindFile; }));
  // What ReselectFocused would select: the entry named like the focused
  // file, else the up entry. One among the later rows is selected when
  // they come, unless the user has selected something meanwhile.
  const bool moved = reselectMovesFocus_;
  reselectMovesFocus_ = moveFocus;
  if (!last) {
    if (focusRow) {
      SelectEntry(static_cast<int>(*focusRow) + 1);
    } else if (!focusFound) {
      SelectEntry(0);
    }
    if (reselectMovesFocus_) FileListView()->setFocus();
    emit listingCounted(files);
  } else {
    if (focusRow && FirstSelectedEntry() < 0) SelectEntry(static_cast<int>(*focusRow) + 1);
    emit listingFinished(files);
  }
  reselectMovesFocus_ = moved;
}

void FolderPanel::FillWithDrives() {
  for (platform::MountPoint& mount : platform::ListMounts()) {
    list_.entries.push_back({std::move(mount.path), KindOfMount(mount.kind), false});
  }
}

std::shared_ptr<const std::vector<std::string>> FolderPanel::EntryPaths() const {
  if (!entryPaths_) {
    auto paths = std::make_shared<std::vector<std::string>>();
    paths->reserve(list_.entries.size());
    for (const jobs::FileListEntry& entry : list_.entries) {
      paths->push_back(entry.kind == jobs::KindFile ? jobs::EntryPath(list_, entry) : std::string());
    }
    entryPaths_ = std::move(paths);
  }
  return entryPaths_;
}

// ------------------------------------------------------------ selection

void FolderPanel::SelectEntry(int index) {
  if (index < 0 || index >= static_cast<int>(list_.entries.size())) return;
  QTreeView* view = FileListView();
  QModelIndex at = model_->index(index, 0);
  // Selected first, then made current: the page reacts once, to the selection.
  view->selectionModel()->select(at, QItemSelectionModel::Select | QItemSelectionModel::Rows);
  view->selectionModel()->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
  view->scrollTo(at);
}

void FolderPanel::DeselectEntry(int index) {
  if (index < 0 || index >= static_cast<int>(list_.entries.size())) return;
  FileListView()->selectionModel()->select(model_->index(index, 0),
                                           QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
}

int FolderPanel::FirstSelectedEntry() const {
  for (std::size_t i = 0; i < list_.entries.size(); ++i) {
    if (list_.entries[i].selected) return static_cast<int>(i);
  }
  return -1;
}

void FolderPanel::FindAndSelectEntry(const std::string* text) {
  if (text && !text->empty()) {
    const std::string key = platform::FoldCase(*text);
    for (std::size_t i = 0; i < list_.entries.size(); ++i) {
      if (platform::FoldCase(list_.entries[i].text) == key) {
        SelectEntry(static_cast<int>(i));
        return;
      }
    }
  }
  SelectEntry(0);
}

void FolderPanel::ReselectFocused() {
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

void FolderPanel::SelectAll() {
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

void FolderPanel::DeselectAll() {
  if (!isEnabled()) return;
  selectionReactions_ = false;
  FileListView()->selectionModel()->clearSelection();
  selectionReactions_ = true;
  SelectEntry(0);
}

void FolderPanel::SelectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
  // The list reports many entries at once; the entries newly selected are
  // taken in list order with the current entry last, as separate reports
  // would come.
  // Both are walked by their ranges: a list of every index of a large
  // selection would be made only to be read once.
  bool changed = false;
  for (const QItemSelectionRange& range : deselected) {
    for (int row = range.top(); row <= range.bottom(); ++row) {
      jobs::FileListEntry& entry = list_.entries[static_cast<std::size_t>(row)];
      if (!entry.selected) continue;
      entry.selected = false;
      changed = true;
      if (entry.kind == jobs::KindFile) --selectedFiles_;
    }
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
  if (selectionReactions_) emit selectedFilesChanged();
  std::sort(newly.begin(), newly.end());
  const int current = FileListView()->currentIndex().row();
  auto at = std::find(newly.begin(), newly.end(), current);
  if (at != newly.end()) std::rotate(at, at + 1, newly.end());
  ReactToSelection(newly.empty() ? -1 : newly.back());
}

void FolderPanel::ReactToSelection(int lastNewlySelected) {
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
  const bool fileShown = entry && !entry->text.empty();
  if (focusChanged && entry && entry->text.empty()) emit fileFieldsToClear();
  if (!selectionReactions_) return;
  if (focusChanged && !entry) emit fileFieldsToClear();
  emit selectionReached(focusChanged, fileShown);
}

// ------------------------------------------------------------ opening

void FolderPanel::OpenEntry() {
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

void FolderPanel::OpenPath(std::string path) {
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

void FolderPanel::BrowseForFolder() {
  if (!isEnabled()) return;
  std::optional<std::string> chosen = browse_(window(), list_.currentFolder);
  if (chosen) SetPathBoxText(*chosen);
}

}  // namespace vorel::ui
