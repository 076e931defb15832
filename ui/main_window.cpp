// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: start-up (the language pack, the stored size and place,
// the icons, the pages' stored options, the first folder), the keyboard
// handling of the message loop, resizing, dropped files and closing.

#include "ui/main_window.h"

#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QThread>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include "config/settings_store.h"
#include "platform/folder_listing.h"
#include "ui/about_dialog.h"
#include "ui/file_list_model.h"
#include "ui/page_names_list.h"
#include "ui/page_rename.h"
#include "ui/page_settings.h"
#include "ui/page_tag_editor.h"
#include "ui/page_tags_from_names.h"
#include "ui/qt_text.h"
#include "ui/tree_listing.h"

// The icons live in a static library: their resource must be registered by hand.
static void InitVorelResources() { Q_INIT_RESOURCE(vorel); }

namespace vorel::ui {

namespace {

Page* MakeProgramPage(int dialogId, PageHost& host, QWidget* parent) {
  switch (dialogId) {
    case 103: return new TagEditorPage(host, parent);
    case 104: return new RenamePage(host, parent);
    case 105: return new TagsFromNamesPage(host, parent);
    case 106: return new NamesListPage(host, parent);
    default: return new SettingsPage(host, parent);
  }
}

std::optional<std::string> BrowseWithDesktop(QWidget* owner, const std::string& start,
                                             const std::string& title) {
  QString chosen = QFileDialog::getExistingDirectory(owner, ToQt(title), FileNameToQt(start),
                                                     QFileDialog::ShowDirsOnly);
  if (chosen.isEmpty()) return std::nullopt;
  return std::string(QFile::encodeName(chosen).constData());
}

class ToolTipDelayStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* data) const override {
    if (hint == SH_ToolTip_WakeUpDelay) return ToolTipWindow::InitialDelayMs;
    return QProxyStyle::styleHint(hint, option, widget, data);
  }
};

}  // namespace

void InstallToolTipDelays() {
  if (!dynamic_cast<ToolTipDelayStyle*>(QApplication::style())) {
    QApplication::setStyle(new ToolTipDelayStyle(QApplication::style()->name()));
  }
}

void ToolTipWindow::AddToolTip(QWidget* control, int controlId, const std::string& text) {
  if (!control) return;
  control->setToolTip(ToQt(text));
  control->setToolTipDuration(AutoPopMs);
  tools_[controlId] = text;
}

std::string ToolTipWindow::TipOf(int controlId) const {
  auto it = tools_.find(controlId);
  return it == tools_.end() ? std::string() : it->second;
}

MainWindow::MainWindow(config::SettingsStore& settings, std::string languageFolder,
                       Services services)
    : settings_(settings), languageFolder_(std::move(languageFolder)), services_(std::move(services)) {
  InitVorelResources();
  if (!services_.makePage) services_.makePage = MakeProgramPage;
  if (!services_.browse) {
    // The chooser's title follows the pack (MAIN 10102, the browse button's number).
    services_.browse = [this](QWidget* owner, const std::string& start) {
      return BrowseWithDesktop(owner, start, pack_.LookupPackTextOr("MAIN", 10102, "Укажите каталог"));
    };
  }
  if (!services_.openUrl) services_.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };

  const DialogDef& def = DialogTable(100);
  setWindowTitle(ToQt(def.caption));
  setAcceptDrops(true);

  // The folder and operations panels, then the five pages (dialogs 103 to
  // 107), which the tab control owns.
  folderPanel_ = new Dialog(101, this);
  operationsPanel_ = new Dialog(102, this);
  for (int i = 0; i < 5; ++i) {
    Page* page = services_.makePage(103 + i, *this, Tabs());
    Tabs()->addTab(page, QString());
    pages_[static_cast<std::size_t>(i)] = page;
  }
  // The pages stand inside the tab control's pane where the template puts
  // them: 2 units from its sides and bottom, 16 below its top.
  {
    QTabWidget* tabs = Tabs();
    const int frame = tabs->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, tabs);
    const int bar = tabs->tabBar()->sizeHint().height();
    const QRect pane = operationsPanel_->templateRect(10211);
    const QRect page = operationsPanel_->duRect(2, 38, 376, 211);
    if (auto* stack = tabs->findChild<QStackedWidget*>()) {
      stack->setContentsMargins(std::max(0, page.left() - pane.left() - frame),
                                std::max(0, page.top() - pane.top() - bar - frame),
                                std::max(0, pane.right() - page.right() - frame),
                                std::max(0, pane.bottom() - page.bottom() - frame));
    }
  }
  // A file dropped on an edit field opens as if dropped on the window.
  for (Dialog* dialog : std::initializer_list<Dialog*>{folderPanel_, operationsPanel_, pages_[0], pages_[1],
                                                       pages_[2], pages_[3], pages_[4]}) {
    connect(dialog, &Dialog::fileDropped, this, [this](QDropEvent* drop) { dropEvent(drop); });
  }
  // The operations panel keeps its height at the bottom, the folder panel
  // takes the rest; the window has no minimum size.
  auto* panels = new QVBoxLayout(this);
  panels->setContentsMargins(0, 0, 0, 0);
  panels->setSpacing(0);
  panels->setSizeConstraint(QLayout::SetNoConstraint);
  folderPanel_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
  operationsPanel_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  panels->addWidget(folderPanel_, 1);
  panels->addWidget(operationsPanel_, 0);

  // The file list: one column without heading, several entries selectable,
  // the selection shown also without focus.
  QTreeView* view = FileListView();
  model_ = new FileListModel(list_, this);
  view->setModel(model_);
  // A new fill of the list makes its paths anew when a preview needs them.
  connect(model_, &QAbstractItemModel::modelReset, this, [this] { listPaths_.reset(); });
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
          &MainWindow::SelectionChanged);
  connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this] { ReactToSelection(-1); });
  connect(view, &QAbstractItemView::doubleClicked, this, [this] { OpenEntry(); });

  // A change typed in the box keeps the focus there (Enter then takes it
  // to the list).
  connect(PathBox(), &QLineEdit::textChanged, this,
          [this] { ApplyPathText(PathBox()->hasFocus()); });
  connect(folderPanel_->controlAs<QPushButton>(10102), &QPushButton::clicked, this,
          [this] { BrowseForFolder(); });
  connect(folderPanel_->controlAs<QPushButton>(10100), &QPushButton::clicked, this,
          [this] { ShowAbout(); });

  connect(operationsPanel_->controlAs<QPushButton>(10201), &QPushButton::clicked, this,
          [this] { SelectAll(); });
  connect(operationsPanel_->controlAs<QPushButton>(10202), &QPushButton::clicked, this,
          [this] { DeselectAll(); });
  connect(operationsPanel_->controlAs<QPushButton>(10203), &QPushButton::clicked, this,
          [this] { AllFilesClicked(); });
  connect(operationsPanel_->controlAs<QPushButton>(10204), &QPushButton::clicked, this,
          [this] { StartJob(); });
  connect(Tabs(), &QTabWidget::currentChanged, this, [this](int index) { SwitchPage(index); });

  MakeProgramKeys();
}

MainWindow::~MainWindow() {
  if (worker_) worker_->wait();
  CancelListing();
  endingListings_.clear();
  // The list reports its last changes while it is taken down, after the pages.
  FileListView()->selectionModel()->disconnect(this);
}

QTreeView* MainWindow::FileListView() const { return folderPanel_->controlAs<QTreeView>(10103); }
QLineEdit* MainWindow::PathBox() const { return folderPanel_->controlAs<QLineEdit>(10101); }
QProgressBar* MainWindow::Progress() const {
  return operationsPanel_->controlAs<QProgressBar>(10210);
}
QTabWidget* MainWindow::Tabs() const { return operationsPanel_->controlAs<QTabWidget>(10211); }
TagEditorPage* MainWindow::TagEditor() const { return qobject_cast<TagEditorPage*>(pages_[0]); }
RenamePage* MainWindow::RenamePageOf() const { return qobject_cast<RenamePage*>(pages_[1]); }
TagsFromNamesPage* MainWindow::TagsFromNames() const {
  return qobject_cast<TagsFromNamesPage*>(pages_[2]);
}
NamesListPage* MainWindow::NamesList() const { return qobject_cast<NamesListPage*>(pages_[3]); }

void MainWindow::Initialise(const std::string& commandLineTail) {
  // The packs beside the program, then the chosen pack's texts.
  ListLanguagePacks();
  ApplyLanguagePack();
  // The window's icon: the desktop theme's, else the bundled one.
  setWindowIcon(QIcon::fromTheme(QStringLiteral("vorel"), BundledIcon(QStringLiteral(":/icons/ico20.png"))));
  // Centred on the screen at the stored size, then shown. Width and
  // Height are the size inside the frame, read and written alike: a window
  // manager tells the frame only after the window is shown, and sizes mixed
  // from both would grow the window by its frame at every start.
  // A stored size larger than the screen (a damaged or hand-made file) is
  // cut to the screen's free area, so the window always fits on it.
  QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect(0, 0, 1024, 768);
  const QSize stored = StoredOrDefaultSize();
  const int width = std::clamp(stored.width(), 0, screen.width());
  const int height = std::clamp(stored.height(), 0, screen.height());
  move(screen.x() + (screen.width() - width) / 2, screen.y() + (screen.height() - height) / 2);
  resize(width, height);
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
  // The icons beside the operations panel's four buttons.
  for (int i = 0; i < 4; ++i) {
    operationsPanel_->addIconBeside(10201 + i,
                                    BundledIcon(QStringLiteral(":/icons/ico%1.png").arg(40 + i)));
  }
  operationsPanel_->repaint();
  // The "all files" button (10203) pressed as stored in Exec/All.
  {
    QSignalBlocker block(operationsPanel_->control(10203));
    operationsPanel_->setChecked(10203, settings_.ReadBool(config::keys::ExecAll));
    list_.allFilesMode = operationsPanel_->isChecked(10203);
  }
  // The browse button's image and the icon beside the About button.
  auto* browse = folderPanel_->controlAs<QPushButton>(10102);
  browse->setIcon(QIcon::fromTheme(QStringLiteral("folder-open"), BundledIcon(QStringLiteral(":/icons/ico21.png"))));
  browse->setIconSize(QSize(16, 16));
  folderPanel_->addIconBeside(10100, BundledIcon(QStringLiteral(":/icons/ico22.png")));
  // The file list's pictures are 16 pixels (the model gives them, the
  // dialog layer the colours).
  FileListView()->setIconSize(QSize(16, 16));
  // The pages' options as stored.
  GiveStartValues();
  // The folder or file named on the command line, else the stored folder.
  OpenStartFolder(commandLineTail);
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
  for (Page* page : pages_) page->layout()->activate();
  for (Dialog* panel : {folderPanel_, operationsPanel_}) panel->layout()->invalidate();
  const QSize folder = folderPanel_->sizeHint();
  const QSize ops = operationsPanel_->sizeHint();
  return size.expandedTo(QSize(std::max(folder.width(), ops.width()), folder.height() + ops.height()));
}

void MainWindow::GiveStartValues() {
  if (RenamePage* rename = RenamePageOf()) rename->GiveStartValues(settings_);
  if (TagsFromNamesPage* fromNames = TagsFromNames()) fromNames->GiveStartValues(settings_);
  if (NamesListPage* names = NamesList()) names->GiveStartValues(settings_);
  if (TagEditorPage* editor = TagEditor()) editor->GiveStartValues(settings_);
  if (auto* integration = qobject_cast<SettingsPage*>(pages_[4])) {
    integration->Controller().GiveStartValues();
  }
}

void MainWindow::OpenStartFolder(const std::string& commandLineTail) {
  if (commandLineTail.find_first_not_of(' ') != std::string::npos) {
    OpenPath(commandLineTail);
    return;
  }
  char* cwd = getcwd(nullptr, 0);
  std::string current = cwd ? cwd : "";
  std::free(cwd);
  std::string folder = settings_.ReadText(config::keys::FileFolder, current);
  // A two-character drive such as D: has no counterpart here: there are no
  // drive letters.
  if (folder.find('~') != std::string::npos) folder = platform::ExpandLongPath(folder);
  SetPathBoxText(folder);
}

// ------------------------------------------------------------ keyboard

void MainWindow::MakeProgramKeys() {
  // The four shortcuts act wherever the focus is, in the main window and in
  // the About dialog, also inside an edit field (the dialog layer lets them
  // pass the fields); not while a job runs.
  struct Key {
    QKeyCombination keys;
    void (MainWindow::*act)();
  };
  const Key keys[] = {{Qt::CTRL | Qt::Key_A, &MainWindow::SelectAll},
                      {Qt::CTRL | Qt::Key_D, &MainWindow::DeselectAll},
                      {Qt::CTRL | Qt::Key_S, &MainWindow::StartJob},
                      {Qt::CTRL | Qt::Key_O, &MainWindow::BrowseForFolder}};
  for (const Key& key : keys) {
    auto* action = new QAction(this);
    action->setShortcut(QKeySequence(key.keys));
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, [this, act = key.act] {
      if (isEnabled()) (this->*act)();
    });
    addAction(action);
    programKeys_.push_back(action);
  }
  // Escape ends a recursive listing; the key is the window's only while one
  // runs.
  cancelListing_ = new QAction(this);
  cancelListing_->setShortcut(QKeySequence(Qt::Key_Escape));
  cancelListing_->setShortcutContext(Qt::WindowShortcut);
  cancelListing_->setEnabled(false);
  connect(cancelListing_, &QAction::triggered, this, [this] { CancelListing(); });
  addAction(cancelListing_);
  // Enter in the path box takes the focus to the list, unless its folder
  // cannot be entered; Enter in the list opens the entry.
  connect(PathBox(), &QLineEdit::returnPressed, this, [this] {
    if (!pathRed_) FileListView()->setFocus();
  });
  FileListView()->installEventFilter(this);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FileListView() && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && isEnabled()) {
      OpenEntry();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

bool MainWindow::focusNextPrevChild(bool next) {
  // Tab and Shift+Tab alike move forward, within the panel or page.
  (void)next;
  MoveFocusByTab(QApplication::focusWidget());
  return true;
}

void MainWindow::MoveFocusByTab(QWidget* focus) {
  // The panel or page that holds the focused control; the focus inside a
  // combo box's edit part counts as the combo box.
  Dialog* dialog = nullptr;
  QWidget* control = nullptr;
  for (QWidget* w = focus; w && w != this; w = w->parentWidget()) {
    if (auto* d = qobject_cast<Dialog*>(w)) {
      dialog = d;
      control = d->controlHolding(focus);
      break;
    }
  }
  if (!dialog) dialog = folderPanel_;
  std::vector<QWidget*> stops = dialog->tabStops();
  if (stops.empty()) return;
  auto at = std::find(stops.begin(), stops.end(), control);
  // Forward only, wrapping from the last stop to the first.
  QWidget* next = (at == stops.end() || std::next(at) == stops.end()) ? stops.front() : *std::next(at);
  // A push button or check box reached by Tab shows a one-pixel frame.
  window()->setAttribute(Qt::WA_KeyboardFocusChange);
  next->setFocus(Qt::TabFocusReason);
  ShowTabFrame(next);
}

// ------------------------------------------------------------ geometry

void MainWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (initialised_) WriteWindowSize();
}

void MainWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange && initialised_) WriteWindowSize();
}

void MainWindow::WriteWindowSize() {
  // The size of the normal (restored) placement: minimising or maximising
  // keeps the restored size.
  QSize normal = (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
                     ? normalGeometry().size()
                     : size();
  if (!normal.isValid() || normal.isEmpty()) return;
  if (settings_.ReadInt(config::keys::MainWidth) != normal.width()) {
    settings_.WriteInt(config::keys::MainWidth, normal.width());
  }
  if (settings_.ReadInt(config::keys::MainHeight) != normal.height()) {
    settings_.WriteInt(config::keys::MainHeight, normal.height());
  }
}

// ------------------------------------------------------------ drops, close

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  if (!event->mimeData()->hasUrls()) return;
  const QList<QUrl> urls = event->mimeData()->urls();
  if (urls.isEmpty() || !isEnabled()) return;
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
  OpenPath(path);
  raise();
  activateWindow();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // A job on the worker thread finishes its file first; the window closes
  // when it ends, so no file is left half written.
  if (jobRunning_) {
    closeAfterJob_ = true;
    event->ignore();
    return;
  }
  event->accept();
  QApplication::exit(0);
}

}  // namespace vorel::ui
