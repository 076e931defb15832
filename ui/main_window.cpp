// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: the panels put together and wired, start-up (the
// language pack, the stored size and place, the icons, the pages' stored
// options, the first folder), the shortcuts and the Tab rule, resizing,
// dropped files and closing.

#include "ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLayout>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QLineEdit>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

#include "config/settings_store.h"
#include "ui/about_dialog.h"
#include "ui/file_list_views.h"
#include "ui/folder_panel.h"
#include "ui/language_pack_applier.h"
#include "ui/operations_panel.h"
#include "ui/qt_text.h"
#include "ui/status_bar.h"
#include "ui/undo_controller.h"

// The icons live in a static library: their resource must be registered by hand.
static void InitVorelResources() { Q_INIT_RESOURCE(vorel); }

namespace vorel::ui {

namespace {

std::optional<std::string> BrowseWithDesktop(QWidget* owner, const std::string& start,
                                             const std::string& title) {
  QString chosen = QFileDialog::getExistingDirectory(owner, ToQt(title), FileNameToQt(start),
                                                     QFileDialog::ShowDirsOnly);
  if (chosen.isEmpty()) return std::nullopt;
  return std::string(QFile::encodeName(chosen).constData());
}

}  // namespace

MainWindow::MainWindow(config::SettingsStore& settings, std::string languageFolder,
                       Services services)
    : settings_(settings), languageFolder_(std::move(languageFolder)), services_(std::move(services)) {
  InitVorelResources();
  FillInDesktopServices();

  const DialogDef& def = DialogTable(100);
  setWindowTitle(ToQt(def.caption));
  setAcceptDrops(true);

  folders_ = new FolderPanel(settings_, services_.browse, this);
  if (services_.journal == nullptr) {
    ownJournal_ = std::make_unique<platform::Journal>(platform::OwnJournalFolder());
    services_.journal = ownJournal_.get();
  }
  operations_ = new OperationsPanel(settings_, pack_, *folders_, reading_, *services_.journal,
                                    services_.makePage, this);
  LayOutPanels();

  ForwardFileDrops();
  ConnectFileListAndPage();
  ConnectStatusBar();
  MakeUndo();

  // The file list's tag marks, context menu and F5.
  new FileListViews(*folders_, pack_, reading_, services_.openUrl, this);

  MakeProgramKeys();
}

void MainWindow::FillInDesktopServices() {
  if (!services_.browse) {
    // The chooser's title follows the pack (MAIN with the browse button's number).
    services_.browse = [this](QWidget* owner, const std::string& start) {
      return BrowseWithDesktop(
          owner, start,
          pack_.LookupPackTextOr(config::pack::main::ChooseFolderTitle, "Укажите каталог"));
    };
  }
  if (!services_.openUrl) services_.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
}

void MainWindow::LayOutPanels() {
  // The operations panel keeps its height at the bottom, the folder panel
  // takes the rest; the window has no minimum size.
  auto* panels = new QVBoxLayout(this);
  panels->setContentsMargins(0, 0, 0, 0);
  panels->setSpacing(0);
  panels->setSizeConstraint(QLayout::SetNoConstraint);
  folders_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
  operations_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  panels->addWidget(folders_, 1);
  panels->addWidget(operations_, 0);
  status_ = new StatusBar(pack_, this);
  status_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  panels->addWidget(status_, 0);
}

void MainWindow::ForwardFileDrops() {
  // A file dropped on an edit field opens as if dropped on the window.
  std::vector<Dialog*> dialogs{folders_, operations_};
  for (int i = 0; i < 5; ++i) dialogs.push_back(&operations_->PageAt(i));
  for (Dialog* dialog : dialogs) {
    connect(dialog, &Dialog::fileDropped, this, [this](QDropEvent* drop) { dropEvent(drop); });
  }
}

void MainWindow::ConnectFileListAndPage() {
  // What the file list's selection asks of the page.
  connect(folders_, &FolderPanel::selectedFilesChanged, operations_, &OperationsPanel::SelectedFilesChanged);
  connect(folders_, &FolderPanel::fileFieldsToClear, operations_, &OperationsPanel::ClearFileFields);
  connect(folders_, &FolderPanel::selectionReached, operations_, &OperationsPanel::FollowSelection);
  connect(folders_, &FolderPanel::listingRunningChanged, operations_, &OperationsPanel::ShowListing);
  connect(folders_, &FolderPanel::aboutRequested, this, &MainWindow::ShowAbout);
  connect(folders_, &FolderPanel::folderChanged, operations_, &OperationsPanel::FolderChanged);
  // The operations panel's commands on the file list.
  connect(operations_, &OperationsPanel::selectAllClicked, folders_, &FolderPanel::SelectAll);
  connect(operations_, &OperationsPanel::deselectAllClicked, folders_, &FolderPanel::DeselectAll);
  connect(operations_, &OperationsPanel::allFilesToggled, folders_, &FolderPanel::SetAllFilesMode);
  connect(operations_, &OperationsPanel::allFilesClicked, folders_, &FolderPanel::Refill);
  connect(operations_, &OperationsPanel::fileListToRefresh, folders_, [this] { folders_->RefreshFileList(true); });
  connect(operations_, &OperationsPanel::busyChanged, this, &MainWindow::SetBusy);
}

void MainWindow::ConnectStatusBar() {
  // What runs and listings did, in the status bar.
  connect(operations_, &OperationsPanel::runEnded, status_, &StatusBar::ShowRun);
  connect(folders_, &FolderPanel::listingCounted, status_, &StatusBar::ShowListing);
  connect(folders_, &FolderPanel::listingFinished, status_, &StatusBar::ShowListed);
  connect(folders_, &FolderPanel::listingCancelled, status_, &StatusBar::ShowListingCancelled);
  connect(folders_, &FolderPanel::listingFailed, status_, &StatusBar::ShowListingFailed);
  connect(status_, &StatusBar::cancelRequested, this, &MainWindow::Cancel);
}

void MainWindow::MakeUndo() {
  // Control+Z and the status bar's Undo button; a run that cannot be
  // undone says so at its end.
  undo_ = new UndoController(pack_, *this, *status_, *status_->Message(), operations_->TagWrites(),
                             reading_.Cache(), *services_.journal);
  connect(operations_, &OperationsPanel::busyChanged, undo_, &UndoController::SetBusy);
  connect(operations_, &OperationsPanel::undoRecorded, undo_, &UndoController::ShowRecorded);
  connect(undo_, &UndoController::undone, this, [this] {
    folders_->RefreshFileList(true);
    operations_->PageAt(0).JobEnded(jobs::BatchJobKind::WriteTags);
    operations_->PageAt(2).JobEnded(jobs::BatchJobKind::TagsFromNames);
  });
}

MainWindow::~MainWindow() {
  // A running job ends first, while the file list it reads is still there;
  // then the folder panel joins its listings.
  delete operations_;
  delete folders_;
}

void MainWindow::Initialise(const std::string& commandLineTail) {
  // The packs beside the program, then the chosen pack's texts.
  pack_ = ListLanguagePacks(settings_, languageFolder_, operations_->PageAt(4));
  ApplyLanguagePack(pack_, settings_, *folders_, *operations_, toolTips_);
  status_->ApplyPack();
  undo_->ApplyPack();
  // The window's icon: the desktop theme's, else the bundled one.
  setWindowIcon(QIcon::fromTheme(QStringLiteral("vorel"), BundledIcon(QStringLiteral(":/icons/ico20.png"))));
  // Centred on the screen at the stored size, then shown. Width and
  // Height are the size inside the frame, read and written alike: a window
  // manager tells the frame only after the window is shown, and sizes mixed
  // from both would grow the window by its frame at every start.
  // A stored size larger than the screen (a damaged or hand-made file) is
  // cut to the screen's free area, so the window always fits on it.
  // A stored size below the smallest usable one (a damaged file, Width=abc)
  // grows to it; a screen smaller than that limits it.
  QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect(0, 0, 1024, 768);
  const QSize minimum = MinimumWindowSize().boundedTo(screen.size());
  setMinimumSize(minimum);
  const QSize stored = StoredOrDefaultSize();
  const int width = std::clamp(stored.width(), minimum.width(), screen.width());
  const int height = std::clamp(stored.height(), minimum.height(), screen.height());
  move(screen.x() + (screen.width() - width) / 2, screen.y() + (screen.height() - height) / 2);
  resize(width, height);
  // Maximised as it was left (also across the restart for another language).
  if (settings_.ReadBool(config::keys::MainMaximized)) setWindowState(windowState() | Qt::WindowMaximized);
  show();
  // Once shown, the frame is known (where the window system tells it at
  // once): the window with its frame is kept on the screen.
  const QRect frame = frameGeometry();
  if (!screen.contains(frame)) {
    const int frameWidth = frame.width() - this->width();
    const int frameHeight = frame.height() - this->height();
    resize(std::max(0, std::min(this->width(), screen.width() - frameWidth)),
           std::max(0, std::min(this->height(), screen.height() - frameHeight)));
    const QSize outer = frameGeometry().size();
    move(screen.x() + std::max(0, (screen.width() - outer.width()) / 2),
         screen.y() + std::max(0, (screen.height() - outer.height()) / 2));
  }
  initialised_ = true;
  operations_->ShowIcons();
  // The "all files" button pressed as stored in Exec/All.
  operations_->SetAllFilesPressed(settings_.ReadBool(config::keys::ExecAll));
  folders_->ShowIcons();
  operations_->GiveStartValues();
  folders_->OpenStartFolder(commandLineTail);
}

QSize MainWindow::StoredOrDefaultSize() const {
  using config::keys::MainHeight;
  using config::keys::MainWidth;
  QSize size(settings_.ReadInt(MainWidth), settings_.ReadInt(MainHeight));
  // Without a stored size: 578 x 563 holds the templates at a dialog font
  // 6 pixels wide and 13 high on average; a larger font gets the room its
  // panels need.
  const bool stored = !settings_.ReadText(MainWidth.section, MainWidth.key, "").empty() ||
                      !settings_.ReadText(MainHeight.section, MainHeight.key, "").empty();
  if (stored) return size;
  // The panels' room with the pack's texts: the pages behind the tabs lay
  // themselves out first, so the tab control knows the largest page.
  for (int i = 0; i < 5; ++i) operations_->PageAt(i).layout()->activate();
  for (Dialog* panel : {static_cast<Dialog*>(folders_), static_cast<Dialog*>(operations_)}) {
    panel->layout()->invalidate();
  }
  const QSize folder = folders_->sizeHint();
  const QSize ops = operations_->sizeHint();
  const int status = status_->sizeHint().height();
  return size.expandedTo(
      QSize(std::max(folder.width(), ops.width()), folder.height() + ops.height() + status));
}

QSize MainWindow::MinimumWindowSize() const {
  for (int i = 0; i < 5; ++i) operations_->PageAt(i).layout()->activate();
  for (Dialog* panel : {static_cast<Dialog*>(folders_), static_cast<Dialog*>(operations_)}) {
    panel->layout()->invalidate();
  }
  const int width = std::max({folders_->minimumSizeHint().width(), operations_->minimumSizeHint().width(),
                              status_->minimumSizeHint().width()});
  QTreeView* list = folders_->FileListView();
  const int row = std::max(list->sizeHintForRow(0), list->fontMetrics().height() + 2);
  const int folder = folders_->PathBox()->sizeHint().height() + 4 * row + 2 * list->frameWidth();
  return QSize(width, folder + operations_->sizeHint().height() + status_->sizeHint().height());
}

AboutDialog* MainWindow::About() const { return about_; }

void MainWindow::ShowAbout() {
  if (!about_) {
    about_ = new AboutDialog(this, services_.openUrl, &pack_);
    for (QAction* key : programKeys_) about_->addAction(key);
  }
  about_->show();
  about_->raise();
  about_->activateWindow();
}

void MainWindow::SetBusy(bool busy) {
  busy_ = busy;
  FollowJobs();
  // The panels take no input while a job runs; the status bar stays, so
  // that the run can be cancelled.
  if (busy) {
    if (!focusBeforeJob_) focusBeforeJob_ = QApplication::focusWidget();
    folders_->QWidget::setEnabled(false);
    operations_->QWidget::setEnabled(false);
    return;
  }
  folders_->QWidget::setEnabled(true);
  operations_->QWidget::setEnabled(true);
  if (focusBeforeJob_) focusBeforeJob_->setFocus();
  focusBeforeJob_ = nullptr;
  if (closeAfterJob_) close();
}

// ------------------------------------------------------------ keyboard

void MainWindow::MakeProgramKeys() {
  // The four shortcuts act wherever the focus is, in the main window and in
  // the About dialog, also inside an edit field (the dialog layer lets them
  // pass the fields); not while a job runs.
  struct Key {
    QKeyCombination keys;
    std::function<void()> act;
  };
  const Key keys[] = {{Qt::CTRL | Qt::Key_A, [this] { folders_->SelectAll(); }},
                      {Qt::CTRL | Qt::Key_D, [this] { folders_->DeselectAll(); }},
                      {Qt::CTRL | Qt::Key_S, [this] { operations_->StartJob(); }},
                      {Qt::CTRL | Qt::Key_O, [this] { folders_->BrowseForFolder(); }}};
  for (const Key& key : keys) {
    auto* action = new QAction(this);
    action->setShortcut(QKeySequence(key.keys));
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, [this, act = key.act] {
      if (!busy_) act();
    });
    addAction(action);
    programKeys_.push_back(action);
  }
  // Escape ends a running job before its next file, else a recursive
  // listing; the key is the window's only while one of them runs.
  cancel_ = new QAction(this);
  cancel_->setShortcut(QKeySequence(Qt::Key_Escape));
  cancel_->setShortcutContext(Qt::WindowShortcut);
  cancel_->setEnabled(false);
  connect(cancel_, &QAction::triggered, this, &MainWindow::Cancel);
  connect(folders_, &FolderPanel::listingRunningChanged, this, &MainWindow::FollowJobs);
  addAction(cancel_);
}

void MainWindow::Cancel() {
  if (operations_->JobRunning()) {
    operations_->CancelRun();
  } else if (folders_->ListingRunning()) {
    folders_->CancelListing();
  }
}

void MainWindow::FollowJobs() {
  const bool going = busy_ || folders_->ListingRunning();
  if (cancel_) cancel_->setEnabled(going);
  status_->ShowBusy(going);
}

bool MainWindow::focusNextPrevChild(bool next) {
  MoveFocusByTab(QApplication::focusWidget(), next);
  return true;
}

std::vector<QWidget*> MainWindow::TabStops() const {
  std::vector<QWidget*> stops = folders_->tabStops();
  const std::vector<QWidget*> page = operations_->PageAt(operations_->ActivePage()).tabStops();
  stops.insert(stops.end(), page.begin(), page.end());
  const std::vector<QWidget*> panel = operations_->tabStops();
  stops.insert(stops.end(), panel.begin(), panel.end());
  // In the status bar's order: failures, undo, cancel.
  for (QWidget* button : {static_cast<QWidget*>(status_->FailuresButton()),
                          static_cast<QWidget*>(undo_->Button()),
                          static_cast<QWidget*>(status_->CancelButton())}) {
    if (button->isVisibleTo(this) && button->isEnabled()) stops.push_back(button);
  }
  return stops;
}

void MainWindow::MoveFocusByTab(QWidget* focus, bool next) {
  const std::vector<QWidget*> stops = TabStops();
  if (stops.empty()) return;
  // The stop that holds the focus (a combo box for its edit part, the tab
  // control for its tab bar).
  auto at = std::find_if(stops.begin(), stops.end(), [focus](QWidget* stop) {
    return focus && (stop == focus || stop->isAncestorOf(focus));
  });
  QWidget* target = nullptr;
  if (at == stops.end()) {
    target = next ? stops.front() : stops.back();
  } else if (next) {
    target = std::next(at) == stops.end() ? stops.front() : *std::next(at);
  } else {
    target = at == stops.begin() ? stops.back() : *std::prev(at);
  }
  // A push button or check box reached by Tab shows a one-pixel frame.
  window()->setAttribute(Qt::WA_KeyboardFocusChange);
  target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  ShowTabFrame(target);
}

// ------------------------------------------------------------ geometry

void MainWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (initialised_) WriteWindowSize();
}

void MainWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange && initialised_) {
    WriteWindowSize();
    const bool maximized = windowState() & Qt::WindowMaximized;
    if (settings_.ReadBool(config::keys::MainMaximized) != maximized) {
      (void)settings_.WriteBool(config::keys::MainMaximized, maximized);
    }
  }
}

void MainWindow::WriteWindowSize() {
  // The size of the normal (restored) placement: minimising or maximising
  // keeps the restored size.
  QSize normal = (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
                     ? normalGeometry().size()
                     : size();
  if (!normal.isValid() || normal.isEmpty()) return;
  if (settings_.ReadInt(config::keys::MainWidth) != normal.width()) {
    (void)settings_.WriteInt(config::keys::MainWidth, normal.width());
  }
  if (settings_.ReadInt(config::keys::MainHeight) != normal.height()) {
    (void)settings_.WriteInt(config::keys::MainHeight, normal.height());
  }
}

// ------------------------------------------------------------ drops, close

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  if (!event->mimeData()->hasUrls()) return;
  const QList<QUrl> urls = event->mimeData()->urls();
  if (urls.isEmpty() || busy_) return;
  const QUrl& first = urls.front();
  // The raw bytes of the path, so names that are not UTF-8 stay openable.
  std::string path;
  if (first.isLocalFile()) {
    QByteArray raw = QByteArray::fromPercentEncoding(first.path(QUrl::FullyEncoded).toLatin1());
    path.assign(raw.constData(), static_cast<std::size_t>(raw.size()));
  } else {
    path = FromQt(first.toString());
  }
  event->acceptProposedAction();
  folders_->OpenPath(path);
  raise();
  activateWindow();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // A job on the worker thread finishes its file first; the window closes
  // when it ends, so no file is left half written.
  if (operations_->JobRunning()) {
    closeAfterJob_ = true;
    event->ignore();
    return;
  }
  event->accept();
  QApplication::exit(0);
}

}  // namespace vorel::ui
