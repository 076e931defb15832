// SPDX-License-Identifier: GPL-3.0-or-later
// The main window driven by control numbers on the offscreen platform.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <QUrl>
#include <QUrlQuery>
#include <QTimer>

#include <algorithm>
#include <functional>

#include <cstdlib>
#include <memory>

#include "config/settings_store.h"
#include "tests/support/files.h"
#include "ui/about_dialog.h"
#include "ui/folder_panel.h"
#include "ui/main_window.h"
#include "ui/status_bar.h"
#include "ui/undo_controller.h"
#include "ui/status_texts.h"
#include "ui/operations_panel.h"
#include "ui/page_names_list.h"
#include "ui/page_rename.h"
#include "ui/page_settings.h"
#include "ui/page_tag_editor.h"
#include "ui/page_tags_from_names.h"
#include "ui/qt_text.h"
#include "ui/rename_controller.h"
#include "ui/rename_preview_model.h"
#include "ui/start_up.h"
#include "vorel_version.h"

using namespace vorel;
using namespace vorel::ui;

namespace {

// A page that records the reactions the window asks of it.
template <class Base>
class Spy : public Base {
 public:
  Spy(PageHost& host, QWidget* parent, std::vector<std::string>& log) : Base(host, parent), log_(log) {}
  void FollowFocusedFile() override {
    const auto& focused = this->host_.FocusedFile();
    log_.push_back(std::to_string(this->PageIndex()) + " follow " + (focused ? *focused : "-"));
    Base::FollowFocusedFile();
  }
  void ClearFileFields() override {
    log_.push_back(std::to_string(this->PageIndex()) + " clear");
    Base::ClearFileFields();
  }
  void JobEnded(jobs::BatchJobKind kind) override {
    log_.push_back(std::to_string(this->PageIndex()) + " ended " +
                   std::to_string(static_cast<int>(kind)));
    Base::JobEnded(kind);
  }

 private:
  std::vector<std::string>& log_;
};

std::string Cwd() {
  char* cwd = getcwd(nullptr, 0);
  std::string s = cwd ? cwd : "";
  std::free(cwd);
  return s;
}

// A valid MPEG-1 Layer III frame header and a few zero bytes.
void WriteMp3(const std::string& path) {
  std::string bytes("\xFF\xFB\x90\x64", 4);
  bytes.append(413 * 3, '\0');
  testsupport::WriteFile(path, bytes);
}

}  // namespace

class WindowTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<testsupport::TempFolder> folder_;
  std::string root_;
  std::string lang_;
  std::unique_ptr<config::SettingsStore> settings_;
  std::unique_ptr<MainWindow> window_;
  std::vector<std::string> log_;
  std::vector<std::string> browsed_;
  std::vector<QUrl> opened_;
  std::optional<std::string> browseAnswer_;

  std::string P(const std::string& rel) const { return root_ + "/" + rel; }
  void Dir(const std::string& rel) { QVERIFY(mkdir(P(rel).c_str(), 0755) == 0); }
  void Pack(const std::string& name, const std::string& text) {
    testsupport::WriteFile(lang_ + "/" + name, text);
  }

  void Start(const std::string& tail = "") {
    MainWindow::Services services;
    services.makePage = [this](int id, PageHost& host, QWidget* parent) -> Page* {
      switch (id) {
        case 103: return new Spy<TagEditorPage>(host, parent, log_);
        case 104: return new Spy<RenamePage>(host, parent, log_);
        case 105: return new Spy<TagsFromNamesPage>(host, parent, log_);
        case 106: return new NamesListPage(host, parent);
        default: return new SettingsPage(host, parent);
      }
    };
    services.browse = [this](QWidget*, const std::string& start) {
      browsed_.push_back(start);
      return browseAnswer_;
    };
    services.openUrl = [this](const QUrl& url) { opened_.push_back(url); };
    window_ = std::make_unique<MainWindow>(*settings_, lang_, services);
    window_->Initialise(tail);
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    log_.clear();
  }

  // A tree of many folders takes long enough to read that its listing is
  // still running when the next input comes.
  void MakeBigTree() {
    Dir("big");
    for (int i = 0; i < 200; ++i) {
      const std::string top = "big/d" + std::to_string(i);
      Dir(top);
      for (int j = 0; j < 100; ++j) Dir(top + "/" + std::to_string(j));
      WriteMp3(P(top + "/song.mp3"));
    }
  }

  QWidget* FocusedControl(Dialog& dialog) { return dialog.controlHolding(QApplication::focusWidget()); }

  Dialog& Folder() { return window_->Folders(); }
  Dialog& Ops() { return window_->Operations(); }
  QLineEdit* PathBox() { return Folder().controlAs<QLineEdit>(ids::folder::PathBox); }
  std::vector<std::string> Texts() {
    std::vector<std::string> out;
    for (const auto& e : window_->Folders().Files().entries) out.push_back(e.text);
    return out;
  }
  std::vector<std::string> SelectedTexts() {
    std::vector<std::string> out;
    for (const auto& e : window_->Folders().Files().entries) {
      if (e.selected) out.push_back(e.text);
    }
    return out;
  }
  int IndexOf(const std::string& text) {
    const auto& entries = window_->Folders().Files().entries;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].text == text) return static_cast<int>(i);
    }
    return -1;
  }
  void Click(Dialog& dialog, ControlId id) {
    QTest::mouseClick(dialog.control(id), Qt::LeftButton);
  }
  void ClickEntry(int row) {
    QTreeView* view = window_->Folders().FileListView();
    view->scrollTo(view->model()->index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(view->model()->index(row, 0)).center());
  }

 private slots:
  void init() {
    folder_ = std::make_unique<testsupport::TempFolder>("vorel-window");
    root_ = folder_->path();
    lang_ = P("Language");
    Dir("Language");
    Dir("M");
    Dir("M/A");
    Dir("M/b");
    Dir("M/x.mp3");
    for (const char* f : {"M/z.mp3", "M/B.MP3", "M/a.ogg", "M/A/b.mp3", "M/notes.txt"}) WriteMp3(P(f));
    settings_ = std::make_unique<config::SettingsStore>(P("Vorel.ini"));
    log_.clear();
    browsed_.clear();
    opened_.clear();
    browseAnswer_.reset();
  }

  void cleanup() {
    window_.reset();
    QVERIFY(chdir("/") == 0);
    QVERIFY(testsupport::RemoveTree(root_));
    folder_.reset();
  }

  void pathBoxOpensFolderWithFoldersFirst() {
    Start();
    PathBox()->setText(ToQt(P("M")));
    QCOMPARE(Texts(), (std::vector<std::string>{"", "A", "b", "x.mp3", "a.ogg", "B.MP3", "z.mp3"}));
    QCOMPARE(window_->Folders().Files().entries[3].kind, jobs::KindFolder);
    QCOMPARE(Cwd(), P("M"));
    QCOMPARE(settings_->ReadText(config::keys::FileFolder), P("M"));
    QVERIFY(!window_->Folders().PathBoxIsRed());
    QCOMPARE(SelectedTexts(), std::vector<std::string>{""});  // no FocusedFile yet: entry 0
  }

  void typedPathEntersEachPrefixAndTurnsRed() {
    Start(P("M"));
    PathBox()->clear();
    QTest::keyClicks(PathBox(), ToQt(P("M/A")));
    QCOMPARE(Cwd(), P("M/A"));
    QCOMPARE(Texts(), (std::vector<std::string>{"", "b.mp3"}));
    QVERIFY(!window_->Folders().PathBoxIsRed());
    QTest::keyClicks(PathBox(), QStringLiteral("zz"));
    QVERIFY(window_->Folders().PathBoxIsRed());
    QCOMPARE(PathBox()->palette().color(QPalette::Text), QColor(255, 0, 0));
    QCOMPARE(Texts(), (std::vector<std::string>{"", "b.mp3"}));  // the list keeps its entries
    QCOMPARE(settings_->ReadText(config::keys::FileFolder), P("M/A"));
    // A relative text is taken once from the folder current when it began,
    // and stored as the absolute path.
    PathBox()->setText(ToQt(P("M")));
    PathBox()->clear();
    QTest::keyClicks(PathBox(), QStringLiteral("A"));
    QCOMPARE(Cwd(), P("M/A"));
    QCOMPARE(settings_->ReadText(config::keys::FileFolder), P("M/A"));
    QVERIFY(!window_->Folders().PathBoxIsRed());
    // "../b" typed in M/A goes up once: "." and ".." do not climb again
    // with every keystroke.
    PathBox()->clear();
    QTest::keyClicks(PathBox(), QStringLiteral("../"));
    QCOMPARE(Cwd(), P("M"));
    QTest::keyClicks(PathBox(), QStringLiteral("b"));
    QCOMPARE(Cwd(), P("M/b"));
    QCOMPARE(settings_->ReadText(config::keys::FileFolder), P("M/b"));
    QVERIFY(!window_->Folders().PathBoxIsRed());
    // Paths that name no folder: far too long, or with a NUL inside.
    PathBox()->setText(ToQt(std::string(5000, 'q')));
    QVERIFY(window_->Folders().PathBoxIsRed());
    PathBox()->setText(ToQt(P("M")) + QChar(0) + QStringLiteral("A"));
    QVERIFY(window_->Folders().PathBoxIsRed());
    QCOMPARE(Cwd(), P("M/b"));
  }

  void leavingAFolderSelectsItAgain() {
    Start(P("M"));
    ClickEntry(IndexOf("A"));
    QTest::keyClick(window_->Folders().FileListView(), Qt::Key_Return);
    QCOMPARE(Cwd(), P("M/A"));
    QCOMPARE(SelectedTexts(), std::vector<std::string>{""});  // going down selects entry 0
    QCOMPARE(PathBox()->text(), ToQt(P("M/A")));
    ClickEntry(0);
    QTest::keyClick(window_->Folders().FileListView(), Qt::Key_Return);
    QCOMPARE(Cwd(), P("M"));
    QCOMPARE(SelectedTexts(), std::vector<std::string>{"A"});
    QCOMPARE(*window_->Folders().FocusedFile(), P("M/A"));
    // Opening an audio file entry changes nothing but FocusedFile.
    ClickEntry(IndexOf("z.mp3"));
    window_->Folders().OpenEntry();
    QCOMPARE(Cwd(), P("M"));
    QCOMPARE(*window_->Folders().FocusedFile(), P("M"));
  }

  void goingUpFromTheRootShowsTheMountList() {
    Start("/");
    QCOMPARE(Cwd(), std::string("/"));
    window_->Folders().DeselectAll();  // leaves the up entry selected
    window_->Folders().OpenEntry();
    QVERIFY(PathBox()->text().isEmpty());
    const auto& entries = window_->Folders().Files().entries;
    QVERIFY(!entries.empty());
    for (const auto& e : entries) {
      QVERIFY(e.kind >= jobs::KindRemovable && e.kind <= jobs::KindRemote);
      QVERIFY(!e.text.empty() && e.text[0] == '/');
    }
    QCOMPARE(SelectedTexts(), std::vector<std::string>{"/"});  // the mount of the folder left
    // Select all in the mount list selects nothing.
    window_->Folders().SelectAll();
    QCOMPARE(window_->Folders().SelectedFileCount(), std::size_t{0});
    window_->Folders().DeselectAll();  // the first mount, "/", sorts first
    window_->Folders().OpenEntry();
    QCOMPARE(PathBox()->text(), QStringLiteral("/"));
    QCOMPARE(window_->Folders().Files().entries.front().kind, jobs::KindUp);
  }

  void allFilesModeListsTheTreeByFullPath() {
    Start(P("M"));
    Click(Ops(), ids::operations::AllFiles);
    QCOMPARE(settings_->ReadText("Exec", "All", ""), std::string("1"));
    // The tree is read on its own thread; the list shows the up entry meanwhile.
    QTRY_VERIFY(!window_->Folders().ListingRunning());
    QCOMPARE(Texts(), (std::vector<std::string>{"", P("M/a.ogg"), P("M/A/b.mp3"), P("M/B.MP3"),
                                                 P("M/z.mp3")}));
    window_->Folders().SelectAll();
    QCOMPARE(*window_->Folders().FocusedFile(), P("M/z.mp3"));
    QCOMPARE(window_->Folders().SelectedFileCount(), std::size_t{4});
    Click(Ops(), ids::operations::AllFiles);
    QCOMPARE(settings_->ReadText("Exec", "All", ""), std::string("0"));
    QCOMPARE(Texts().size(), std::size_t{7});
    // Ticked with an empty path box: the mount list.
    PathBox()->clear();
    Click(Ops(), ids::operations::AllFiles);
    QCOMPARE(settings_->ReadText("Exec", "All", ""), std::string("1"));
    QVERIFY(window_->Folders().Files().entries.front().kind >= jobs::KindRemovable);
  }

  void aPathTypedCharacterByCharacterKeepsTheFocusInTheBox() {
    Start(P("M"));
    for (bool allFiles : {false, true}) {
      Ops().setChecked(ids::operations::AllFiles, allFiles);
      PathBox()->setFocus();
      QVERIFY(PathBox()->hasFocus());
      PathBox()->selectAll();
      QTest::keyClick(PathBox(), Qt::Key_Backspace);
      // Every prefix that names a folder is entered on the way ("/", the
      // temporary folders above M); the rest of the path still reaches the box.
      for (QChar c : ToQt(P("M/A"))) {
        QTest::keyClick(PathBox(), c.toLatin1());
        QVERIFY2(PathBox()->hasFocus(), qPrintable(PathBox()->text()));
      }
      QCOMPARE(PathBox()->text(), ToQt(P("M/A")));
      QTRY_VERIFY(!window_->Folders().ListingRunning());
      QCOMPARE(Cwd(), P("M/A"));
      QCOMPARE(Texts(), allFiles ? (std::vector<std::string>{"", P("M/A/b.mp3")})
                                 : (std::vector<std::string>{"", "b.mp3"}));
      QVERIFY(PathBox()->hasFocus());
      QCOMPARE(settings_->ReadText(config::keys::FileFolder), P("M/A"));
      // Enter takes the focus to the list.
      QTest::keyClick(PathBox(), Qt::Key_Return);
      QVERIFY(window_->Folders().FileListView()->hasFocus());
    }
    // A change from elsewhere (going up) gives the list the focus.
    window_->Folders().FileListView()->setFocus();
    window_->Folders().DeselectAll();
    window_->Folders().OpenEntry();
    QTRY_VERIFY(!window_->Folders().ListingRunning());
    QCOMPARE(PathBox()->text(), ToQt(P("M")));
    QVERIFY(window_->Folders().FileListView()->hasFocus());
  }

  void aLargeRecursiveListingIsCancelledWhileTheWindowAnswers() {
    MakeBigTree();
    Start(P("M"));
    Ops().setChecked(ids::operations::AllFiles, true);
    QTimer timer;
    int ticks = 0;
    connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(1);

    struct Row {
      const char* name;
      std::function<void()> cancel;
      bool keyInTheBox;  // the focus stays in the path box
    };
    const Row rows[] = {
        {"Escape", [this] { QTest::keyClick(PathBox(), Qt::Key_Escape); }, true},
        {"the status bar's cancel button",
         [this] { QTest::mouseClick(window_->Status().CancelButton(), Qt::LeftButton); }, false},
        {"next keystroke", [this] { QTest::keyClick(PathBox(), 'x'); }, true},
    };
    for (const Row& row : rows) {
      PathBox()->setFocus();
      PathBox()->selectAll();
      QTest::keyClicks(PathBox(), ToQt(P("big")));
      QVERIFY2(window_->Folders().ListingRunning(), row.name);
      QCOMPARE(Ops().controlAs<QProgressBar>(ids::operations::Progress)->maximum(),
               0);  // the moving bar
      const int before = ticks;
      QTest::qWait(20);
      QVERIFY2(ticks > before, row.name);  // the window's loop runs meanwhile
      QVERIFY2(window_->Folders().ListingRunning(), row.name);
      // The status bar counts the files found and offers to cancel.
      QVERIFY(window_->Status().CancelButton()->isVisible());
      const std::string counting = StatusText(window_->Operations().Pack(), StatusKey::Listing);
      QVERIFY(window_->Status().MessageText().find(counting.substr(0, counting.find("%1"))) == 0);
      row.cancel();
      QVERIFY2(!window_->Folders().ListingRunning(), row.name);
      QVERIFY2(!window_->Status().CancelButton()->isVisible(), row.name);
      // A cancelled listing says so; the list holds nothing of it.
      QCOMPARE(window_->Status().MessageText(),
               StatusText(window_->Operations().Pack(), StatusKey::ListingCancelled));
      QVERIFY(Ops().controlAs<QProgressBar>(ids::operations::Progress)->maximum() > 0);
      QTest::qWait(50);
      // Nothing of the cancelled tree reaches the list; a key in the box
      // leaves the focus there.
      QCOMPARE(Texts(), std::vector<std::string>{""});
      if (row.keyInTheBox) QVERIFY2(PathBox()->hasFocus(), row.name);
    }
  }

  // The window closed and taken down while a listing runs: the listing is
  // stopped and joined, and nothing of it reaches the panels that went.
  void theWindowGoesDuringARecursiveListing() {
    MakeBigTree();
    Start(P("M"));
    Ops().setChecked(ids::operations::AllFiles, true);
    PathBox()->setFocus();
    PathBox()->selectAll();
    QTest::keyClicks(PathBox(), ToQt(P("big")));
    QVERIFY(window_->Folders().ListingRunning());
    window_->close();  // no run to wait for: the window closes at once
    QVERIFY(!window_->isVisible());
    window_.reset();
    QTest::qWait(50);
  }

  void selectAllAndDeselectAllMakeThePageReactOnce() {
    Start(P("M"));
    window_->Folders().SelectAll();
    QCOMPARE(SelectedTexts(), (std::vector<std::string>{"a.ogg", "B.MP3", "z.mp3"}));
    QCOMPARE(window_->Folders().SelectedFileCount(), std::size_t{3});
    QCOMPARE(log_, (std::vector<std::string>{"0 clear", "0 follow " + P("M/z.mp3")}));
    QVERIFY(window_->Folders().FileListView()->hasFocus());
    // Three files selected: the tag editor's fields stay editable (an edit
    // locks its field), whatever the locks say.
    Dialog& editor = window_->Operations().PageAt(0);
    editor.setChecked(ids::tag_editor::V1TitleLock, true);
    window_->Operations().UpdateFieldEnabling();
    QVERIFY(editor.control(ids::tag_editor::V1Title)->isEnabled());
    QVERIFY(editor.control(ids::tag_editor::V1Artist)->isEnabled());

    log_.clear();
    Ops().controlAs<QTabWidget>(ids::operations::Tabs)->setCurrentIndex(1);
    QCOMPARE(window_->Operations().ActivePage(), 1);
    QCOMPARE(log_, std::vector<std::string>{"1 follow " + P("M/z.mp3")});
    QCOMPARE(window_->Operations().PageAt(0).isVisible(), false);
    QCOMPARE(window_->Operations().PageAt(1).isVisible(), true);
    // The tab already shown: nothing.
    log_.clear();
    Ops().controlAs<QTabWidget>(ids::operations::Tabs)->setCurrentIndex(1);
    QVERIFY(log_.empty());

    Ops().controlAs<QProgressBar>(ids::operations::Progress)->setValue(50);
    window_->Folders().DeselectAll();
    QCOMPARE(SelectedTexts(), std::vector<std::string>{""});
    // The up entry clears; the preview is made again, now without rows.
    QCOMPARE(log_, (std::vector<std::string>{"1 clear", "1 follow " + P("M/z.mp3")}));
    QCOMPARE(static_cast<RenamePage&>(window_->Operations().PageAt(1)).Controller().PreviewModel().rowCount(),
             0);
    QCOMPARE(Ops().controlAs<QProgressBar>(ids::operations::Progress)->value(), 0);
    QCOMPARE(window_->Folders().SelectedFileCount(), std::size_t{0});

    // One file selected: every field enabled whatever its lock says.
    Ops().controlAs<QTabWidget>(ids::operations::Tabs)->setCurrentIndex(0);
    ClickEntry(IndexOf("B.MP3"));
    QCOMPARE(window_->Folders().SelectedFileCount(), std::size_t{1});
    QVERIFY(editor.control(ids::tag_editor::V1Artist)->isEnabled());
  }

  void droppedFilesOpenTheFirst() {
    Start(P("M/A"));
    const std::string raw = P("M/\xC0\xE1.mp3");  // not UTF-8
    WriteMp3(raw);
    QMimeData mime;
    QByteArray encoded = QByteArray::fromStdString(raw).toPercentEncoding("/");
    mime.setUrls({QUrl(QStringLiteral("file://") + QString::fromLatin1(encoded)),
                  QUrl::fromLocalFile(ToQt(P("M/z.mp3")))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(window_.get(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(window_.get(), &drop);
    QCOMPARE(Cwd(), P("M"));
    QCOMPARE(SelectedTexts(), std::vector<std::string>{"\xC0\xE1.mp3"});
    QCOMPARE(*window_->Folders().FocusedFile(), raw);
    QCOMPARE(log_.back(), "0 follow " + raw);
    // Shown with the invalid bytes read as CP1251.
    QTreeView* view = window_->Folders().FileListView();
    QCOMPARE(view->model()->index(IndexOf("\xC0\xE1.mp3"), 0).data().toString(),
             QStringLiteral("Аб.mp3"));
  }

  void aFileDroppedOnAnEditFieldOpensIt() {
    // Edit fields take dropped text; a dropped file still opens like any drop
    // on the window and leaves the field's text alone.
    Start(P("M/A"));
    const QString before = PathBox()->text();
    QLineEdit* title =
        window_->Operations().PageAt(0).controlAs<QLineEdit>(ids::tag_editor::V1Title);
    for (QWidget* target : {static_cast<QWidget*>(PathBox()), static_cast<QWidget*>(title)}) {
      QVERIFY(chdir(P("M/A").c_str()) == 0);
      QMimeData mime;
      mime.setUrls({QUrl::fromLocalFile(ToQt(P("M/z.mp3")))});
      mime.setText(QUrl::fromLocalFile(ToQt(P("M/z.mp3"))).toString());
      QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, {});
      QApplication::sendEvent(target, &enter);
      QVERIFY(enter.isAccepted());
      QDragMoveEvent move(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, {});
      QApplication::sendEvent(target, &move);
      QVERIFY(move.isAccepted());
      QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, {});
      QApplication::sendEvent(target, &drop);
      QCOMPARE(Cwd(), P("M"));
      QCOMPARE(SelectedTexts(), std::vector<std::string>{"z.mp3"});
      QCOMPARE(PathBox()->text(), ToQt(P("M")));
      QVERIFY(!title->text().contains(QStringLiteral("file:")));
      window_->Folders().OpenPath(P("M/A"));
    }
    QCOMPARE(PathBox()->text(), before);
    // A web link dropped on a field is the field's text.
    QMimeData link;
    link.setUrls({QUrl(QStringLiteral("https://example.org/a"))});
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &link, Qt::LeftButton, {});
    QApplication::sendEvent(title, &drop);
    QCOMPARE(Cwd(), P("M/A"));
  }

  void arrowKeysDoNotMoveTheFocus() {
    // Tab is the only key that moves between controls.
    Start(P("M"));
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    for (int id : {10201, 10203}) {
      for (Qt::Key key : {Qt::Key_Down, Qt::Key_Right, Qt::Key_Up, Qt::Key_Left}) {
        Ops().control(ControlId{id})->setFocus();
        QTest::keyClick(Ops().control(ControlId{id}), key);
        QCOMPARE(FocusedControl(Ops()), Ops().control(ControlId{id}));
      }
    }
    Dialog& editor = window_->Operations().PageAt(0);
    editor.control(ids::tag_editor::V1TitleLock)->setFocus();  // a lock box
    QTest::keyClick(editor.control(ids::tag_editor::V1TitleLock), Qt::Key_Down);
    QCOMPARE(FocusedControl(editor), editor.control(ids::tag_editor::V1TitleLock));
  }

  void folderNamedWithInvalidBytesCanBeEntered() {
    Dir("M/\xCF\xE0");
    WriteMp3(P("M/\xCF\xE0/c.mp3"));
    Start(P("M"));
    ClickEntry(IndexOf("\xCF\xE0"));
    window_->Folders().OpenEntry();
    QVERIFY(!window_->Folders().PathBoxIsRed());
    QCOMPARE(Cwd(), P("M/\xCF\xE0"));
    QCOMPARE(Texts(), (std::vector<std::string>{"", "c.mp3"}));
  }

  void commandLineTail_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("tail");
    struct Row {
      const char* name;
      const char* line;
      const char* tail;
    };
    const Row rows[] = {
        {"quoted name, quoted path", "\"C:/Program Files/vorel\"  \"/a b/c.mp3\"", "\"/a b/c.mp3\""},
        {"plain name, blanks in the path", "vorel /music/my songs", "/music/my songs"},
        {"blanks skipped", "vorel    /x", "/x"},
        {"no tail", "vorel", ""},
        {"unclosed quote", "\"vorel /x", "\"vorel /x"},
        {"a tab is no separator", "vorel\t/x", ""},
        {"blanks only", "vorel    ", ""},
    };
    for (const Row& row : rows) {
      QTest::newRow(row.name) << QString::fromUtf8(row.line) << QString::fromUtf8(row.tail);
    }
  }

  void commandLineTail() {
    QFETCH(QString, line);
    QFETCH(QString, tail);
    QCOMPARE(ToQt(CommandLineTail(FromQt(line))), tail);
  }

  void commandLineFileOpensItsFolderWithTheFileFocused() {
    Dir("M/with space");
    WriteMp3(P("M/with space/my song.mp3"));
    Start("\"" + P("M/with space/my song.mp3") + "\"");
    QCOMPARE(Cwd(), P("M/with space"));
    QCOMPARE(SelectedTexts(), std::vector<std::string>{"my song.mp3"});
    QCOMPARE(*window_->Folders().FocusedFile(), P("M/with space/my song.mp3"));
    // The arguments of this platform are joined by single blanks.
    const char* args[] = {"vorel", "/music/my", "songs"};
    QCOMPARE(ToQt(TailFromArguments(3, args)), QStringLiteral("/music/my songs"));
  }

  void openPathCutsQuotesAndOpensTheFolderOfAFile() {
    Start(P("M/A"));
    window_->Folders().OpenPath("\"" + P("M/z.mp3") + "\" --ignored");
    QCOMPARE(Cwd(), P("M"));
    QCOMPARE(SelectedTexts(), std::vector<std::string>{"z.mp3"});
    // A file that is not listed: its folder opens, entry 0 selected.
    window_->Folders().OpenPath(P("M/A/missing.mp3"));
    QCOMPARE(Cwd(), P("M/A"));
    QCOMPARE(SelectedTexts(), std::vector<std::string>{""});
    QCOMPARE(*window_->Folders().FocusedFile(), P("M/A/missing.mp3"));
    // A name without any folder that is no folder: ignored.
    window_->Folders().OpenPath("nothing-here.mp3");
    QCOMPARE(Cwd(), P("M/A"));
    // "~" stands for the home folder.
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", QByteArray::fromStdString(P("M")));
    window_->Folders().OpenPath("~/b");
    qputenv("HOME", home);
    QCOMPARE(Cwd(), P("M/b"));
  }

  void blankTailOpensTheSavedFolder() {
    (void)settings_->WriteText(config::keys::FileFolder, P("M/A"));
    Start("   ");
    QCOMPARE(Cwd(), P("M/A"));
    QCOMPARE(PathBox()->text(), ToQt(P("M/A")));
  }

  // A first start opens the user's music folder (XDG_MUSIC_DIR of
  // user-dirs.dirs), else the home folder; never the program's own files.
  void withoutSettingsTheListOpensTheMusicFolder_data() {
    QTest::addColumn<QString>("userDirs");
    QTest::addColumn<QString>("opened");
    QTest::newRow("music folder") << "XDG_MUSIC_DIR=\"$HOME/Tunes\"\n" << "home/Tunes";
    QTest::newRow("music folder that is not there") << "XDG_MUSIC_DIR=\"$HOME/Gone\"\n" << "home";
    QTest::newRow("no user-dirs.dirs") << "" << "home";
  }
  void withoutSettingsTheListOpensTheMusicFolder() {
    QFETCH(QString, userDirs);
    QFETCH(QString, opened);
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    ::setenv("HOME", P("home").c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    Dir("home");
    Dir("home/Tunes");
    if (!userDirs.isEmpty()) {
      Dir("home/.config");
      testsupport::WriteFile(P("home/.config/user-dirs.dirs"), userDirs.toStdString());
    }
    // The shipped pack, whose texts fit the templates (without a pack every
    // text is its key number, which needs more room than the word).
    Pack("rus.ini", testsupport::ReadFile(VOREL_LANG_SOURCE_DIR "/rus.ini"));
    Pack("eng.ini", testsupport::ReadFile(VOREL_LANG_SOURCE_DIR "/eng.ini"));
    Start();
    const std::string cwd = Cwd();
    ::setenv("HOME", savedHome.c_str(), 1);
    QCOMPARE(cwd, P(opened.toStdString()));
    QCOMPARE(window_->size(), QSize(578, 563));
    const QRect screen = window_->screen()->geometry();
    QCOMPARE(window_->frameGeometry().x(), (screen.width() - 578) / 2);
  }

  void shortcutsActInsideEditFields() {
    Start(P("M"));
    Dialog& editor = window_->Operations().PageAt(0);
    QLineEdit* title = editor.controlAs<QLineEdit>(ids::tag_editor::V1Title);
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    title->setFocus();
    title->setText(QStringLiteral("ab"));
    // Control+A in a text field selects its text, not the files.
    const std::size_t before = window_->Folders().SelectedFileCount();
    QTest::keyClick(title, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(title->selectedText(), QStringLiteral("ab"));
    QCOMPARE(window_->Folders().SelectedFileCount(), before);
    // In the file list it selects the files.
    QWidget* list = window_->Folders().FileListView();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(window_->Folders().SelectedFileCount(), std::size_t{3});
    title->setFocus();
    QTest::keyClick(title, Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(SelectedTexts(), std::vector<std::string>{""});
    title->setFocus();
    title->setText(QStringLiteral("ab"));  // deselecting cleared the field
    QTest::keyClick(title, Qt::Key_S);
    QCOMPARE(title->text(), QStringLiteral("abs"));
    browseAnswer_ = P("M/A");
    QTest::keyClick(PathBox(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(browsed_.size(), std::size_t{1});
    QCOMPARE(Cwd(), P("M/A"));
    // Control+S on the settings page starts nothing.
    Ops().controlAs<QTabWidget>(ids::operations::Tabs)->setCurrentIndex(4);
    QLineEdit* caption =
        window_->Operations().PageAt(4).controlAs<QLineEdit>(ids::settings::FileVerbCaption);
    QTest::keyClick(caption, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!window_->Busy());
    QVERIFY(!window_->Operations().JobRunning());
  }

  void tabMovesThroughTheWholeWindowAndBack() {
    Start(P("M"));
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    Ops().controlAs<QTabWidget>(ids::operations::Tabs)->setCurrentIndex(4);
    Page& settings = window_->Operations().PageAt(4);
    auto tab = [](bool forward) {
      QTest::keyClick(QApplication::focusWidget(), forward ? Qt::Key_Tab : Qt::Key_Backtab,
                      forward ? Qt::NoModifier : Qt::ShiftModifier);
    };
    // Within the page, in its order, and back.
    settings.control(ids::settings::Language)->setFocus();
    for (int id : {10725, 10726, 10727, 10728, 10709}) {
      tab(true);
      QCOMPARE(FocusedControl(settings), settings.control(ControlId{id}));
    }
    tab(false);
    QCOMPARE(FocusedControl(settings), settings.control(ids::settings::Padding));
    // From the page's last stop to the operations panel's buttons, its tab
    // bar, then the folder panel and the page again.
    const std::vector<QWidget*> page = settings.tabStops();
    const std::vector<QWidget*> folder = Folder().tabStops();
    page.back()->setFocus();
    tab(true);
    QCOMPARE(FocusedControl(Ops()), Ops().control(ids::operations::SelectAll));
    // The button reached by Tab shows the frame until the focus moves on.
    QVERIFY(HasTabFrame(Ops().control(ids::operations::SelectAll)));
    tab(true);
    QVERIFY(!HasTabFrame(Ops().control(ids::operations::SelectAll)));
    QVERIFY(HasTabFrame(Ops().control(ids::operations::DeselectAll)));
    Ops().control(ids::operations::Execute)->setFocus();
    tab(true);
    QCOMPARE(FocusedControl(Ops()), Ops().control(ids::operations::Tabs));
    QVERIFY(qobject_cast<QTabBar*>(QApplication::focusWidget()));  // the tab bar has the focus
    // The status bar's Undo button, then round to the folder panel.
    tab(true);
    QCOMPARE(QApplication::focusWidget(), window_->Undo().Button());
    tab(true);
    QCOMPARE(QApplication::focusWidget(), folder.front());
    tab(false);
    QCOMPARE(QApplication::focusWidget(), window_->Undo().Button());
    tab(false);
    QCOMPARE(FocusedControl(Ops()), Ops().control(ids::operations::Tabs));
    folder.back()->setFocus();
    tab(true);
    QCOMPARE(FocusedControl(settings), page.front());
    tab(false);
    QCOMPARE(Folder().controlHolding(QApplication::focusWidget()), folder.back());
    // Inside a combo box's edit part, Tab moves on from the combo box.
    Ops().controlAs<QTabWidget>(ids::operations::Tabs)->setCurrentIndex(1);
    Page& rename = window_->Operations().PageAt(1);
    QLineEdit* mask = rename.controlAs<QComboBox>(ids::shared::Mask)->lineEdit();
    mask->setFocus();
    QTest::keyClick(mask, Qt::Key_Tab);
    QCOMPARE(FocusedControl(rename), rename.control(ids::shared::TagSource));
  }

  void executeOnTheSettingsPageDoesNothing() {
    Start(P("M"));
    window_->Folders().SelectAll();
    Ops().controlAs<QTabWidget>(ids::operations::Tabs)->setCurrentIndex(4);
    const auto before = Texts();
    Click(Ops(), ids::operations::Execute);
    QVERIFY(!window_->Busy());
    QVERIFY(!window_->Operations().JobRunning());
    QCOMPARE(Texts(), before);
  }

  void threadedJobDisablesTheWindowUntilItEnds() {
    Start(P("M"));
    window_->Folders().SelectAll();
    log_.clear();
    Click(Ops(), ids::operations::Execute);  // the tag editor's job on the worker thread
    QVERIFY(window_->Busy());
    QTRY_VERIFY(!window_->Busy());
    QVERIFY(!window_->Operations().JobRunning());
    QCOMPARE(Ops().controlAs<QProgressBar>(ids::operations::Progress)->value(), 0);
    // SelectedFileCount
    QCOMPARE(Ops().controlAs<QProgressBar>(ids::operations::Progress)->maximum(), 3);
    QCOMPARE(window_->Folders().SelectedFileCount(), std::size_t{3});
    // The end action reloaded the tag editor, on the window thread.
    QCOMPARE(log_, std::vector<std::string>{"0 ended 3"});
    // The tags-from-names job runs the same way.
    Ops().controlAs<QTabWidget>(ids::operations::Tabs)->setCurrentIndex(2);
    log_.clear();
    Click(Ops(), ids::operations::Execute);
    QVERIFY(window_->Busy());
    QTRY_VERIFY(!window_->Busy());
    QCOMPARE(log_, std::vector<std::string>{"2 ended 6"});
  }

  // The end of a rename from the execute button: the files are renamed on
  // disk, the list is refilled from the folder, and the preview is made
  // again over what is then selected, so it shows the new names as old ones.
  void theRenameEndsWithTheListAndThePreviewMadeAgain() {
    Start(P("M"));
    QTreeView* view = window_->Folders().FileListView();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(window_->Folders().SelectedFileCount(), std::size_t{3});
    QTabBar* tabBar = Ops().controlAs<QTabWidget>(ids::operations::Tabs)->tabBar();
    QTest::mouseClick(tabBar, Qt::LeftButton, {}, tabBar->tabRect(1).center());
    QCOMPARE(window_->Operations().ActivePage(), 1);
    auto& rename = static_cast<RenamePage&>(window_->Operations().PageAt(1));
    QComboBox* mask = rename.controlAs<QComboBox>(ids::shared::Mask);
    mask->setFocus();
    mask->lineEdit()->selectAll();
    QTest::keyClicks(mask->lineEdit(), QStringLiteral("n %6"));
    log_.clear();
    Click(Ops(), ids::operations::Execute);  // the rename runs on the worker thread
    QVERIFY(window_->Busy());
    QTRY_VERIFY(!window_->Busy());
    QVERIFY(!window_->Operations().JobRunning());
    for (const char* name : {"M/n z.mp3", "M/n B.mp3", "M/n a.ogg"}) {
      QVERIFY2(testsupport::Exists(P(name)), name);
    }
    QVERIFY(!testsupport::Exists(P("M/z.mp3")));
    const std::vector<std::string> texts = Texts();
    QVERIFY(std::find(texts.begin(), texts.end(), "n z.mp3") != texts.end());
    QVERIFY(std::find(texts.begin(), texts.end(), "z.mp3") == texts.end());
    // The focused file went by its old name: the refilled list selects no
    // file, and the preview, made again, has no row of the old files.
    QCOMPARE(window_->Folders().SelectedFileCount(), std::size_t{0});
    QCOMPARE(rename.Controller().PreviewModel().rowCount(), 0);
    // Selecting a renamed file shows its new name as the old one.
    ClickEntry(IndexOf("n z.mp3"));
    RenamePreviewModel& model = rename.Controller().PreviewModel();
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.index(0, RenamePreviewModel::OldNameColumn).data().toString(),
             QStringLiteral("n z"));
  }

  // Only a folder selected: no file is worked on, and the end action (the
  // tag editor shows the focused file again) still runs.
  void aJobOverFoldersOnlyStillRunsItsEndAction() {
    Start(P("M"));
    ClickEntry(IndexOf("A"));
    QCOMPARE(window_->Folders().SelectedFileCount(), std::size_t{0});
    const std::string before = testsupport::ReadFile(P("M/z.mp3"));
    log_.clear();
    Click(window_->Operations().PageAt(0),
          ids::tag_editor::CopyV1ToV2);  // copy ID3v1 to ID3v2, on the worker
    QVERIFY(window_->Busy());
    QTRY_VERIFY(!window_->Busy());
    QCOMPARE(log_, std::vector<std::string>{"0 ended 1"});
    QCOMPARE(testsupport::ReadFile(P("M/z.mp3")), before);
  }

  // The tag edit, the rename by mask and the rename from the names list
  // all run on the worker.
  void closingWaitsForTheRunningJob_data() {
    QTest::addColumn<int>("page");
    QTest::newRow("tag editor") << 0;
    QTest::newRow("rename") << 1;
    QTest::newRow("names list") << 3;
  }

  void closingWaitsForTheRunningJob() {
    QFETCH(int, page);
    Start(P("M"));
    window_->Folders().SelectAll();
    Ops().controlAs<QTabWidget>(ids::operations::Tabs)->setCurrentIndex(page);
    Click(Ops(), ids::operations::Execute);
    QVERIFY(window_->Operations().JobRunning());
    window_->close();  // the job's end has not been handled yet
    QVERIFY(window_->isVisible());
    QTRY_VERIFY(!window_->isVisible());
    QVERIFY(!window_->Operations().JobRunning());
  }

  void resizingWritesTheWindowSize() {
    Start(P("M"));
    // Sizes above the smallest usable one (MinimumWindowSize).
    const QSize minimum = window_->minimumSize();
    const int w = minimum.width() + 60, h = minimum.height() + 40;
    window_->resize(w, h);
    // The size inside the frame, as it is applied at the next start.
    QCOMPARE(settings_->ReadInt(config::keys::MainWidth), w);
    QCOMPARE(settings_->ReadInt(config::keys::MainHeight), h);
    // The operations panel keeps its height above the status bar at the
    // bottom; the folder panel takes the rest.
    const int status = window_->Status().height();
    QCOMPARE(window_->Status().geometry().bottom(), h - 1);
    QCOMPARE(Ops().geometry().bottom(), h - 1 - status);
    QCOMPARE(Folder().height(), h - Ops().height() - status);
    QCOMPARE(Ops().control(ids::operations::Execute)->geometry().right(), w - 1);
    window_->showMinimized();
    QCOMPARE(settings_->ReadInt(config::keys::MainWidth), w);
    window_->showNormal();
    window_->resize(w - 50, h - 10);
    const int width = settings_->ReadInt(config::keys::MainWidth);
    // Shrinking stops at the smallest usable size: the file list keeps
    // its rows, every control its room.
    window_->resize(100, 100);
    QCOMPARE(window_->size(), minimum);
    QVERIFY(Folder().height() > window_->Folders().PathBox()->height() * 3);
    QVERIFY(window_->Folders().FileListView()->height() > 0);
    window_.reset();
    Start(P("M"));  // the next start has the stored size
    QCOMPARE(width, w - 50);
  }

  // A maximised window is maximised again at the next start (the restart
  // for another language is one), keeping its normal size for later.
  void theMaximisedStateIsKept() {
    Start(P("M"));
    window_->showMaximized();
    QTRY_VERIFY(window_->isMaximized());
    QCOMPARE(settings_->ReadInt(config::keys::MainMaximized), 1);
    window_.reset();
    Start(P("M"));
    QVERIFY(window_->windowState() & Qt::WindowMaximized);
    window_->showNormal();
    QCOMPARE(settings_->ReadInt(config::keys::MainMaximized), 0);
  }

  void storedOptionsAreTheStartValues() {
    // Every start value of the pages comes from its own settings key.
    struct Stored {
      const char* section;
      const char* key;
      const char* value;
    };
    const Stored stored[] = {
        {"GrRen", "Trim", "1"},      {"GrRen", "Random", "1"},     {"GrRen", "Start", "5"},
        {"GrRen", "Step", "2"},      {"GrRen", "Col", "3"},        {"GrTag", "UsePath", "1"},
        {"NameTxt", "Start", "7"},   {"NameTxt", "Step", "4"},     {"NameTxt", "Col", "6"},
        {"NameTxt", "TextAfter", "#-) #"}, {"GrRen", "Tag", "2"},  {"GrTag", "Tag", "1"},
        {"TagInfo", "Translit", "1"}, {"GrRen", "Translit", "2"},  {"GrTag", "Translit", "3"},
        {"TagInfo", "Registr", "4"}, {"GrRen", "Registr", "3"},    {"GrTag", "Registr", "2"},
        {"GrRen", "Mask", "#%1 (%7)"}, {"GrTag", "Mask", "#  %2"}, {"GrTag", "Metod", "2"},
    };
    for (const Stored& row : stored) QVERIFY(settings_->WriteText(row.section, row.key, row.value));
    Start(P("M"));
    Dialog& editor = window_->Operations().PageAt(0);
    Dialog& rename = window_->Operations().PageAt(1);
    Dialog& fromNames = window_->Operations().PageAt(2);
    Dialog& names = window_->Operations().PageAt(3);
    struct Expect {
      const char* name;
      Dialog* page;
      int id;
      std::string text;  // the control's text, or its selected index
    };
    const Expect expected[] = {
        {"trim", &rename, 10442, "1"},
        {"random order", &rename, 10443, "1"},
        {"rename start", &rename, 10448, "5"},
        {"rename step", &rename, 10450, "2"},
        {"rename digits", &rename, 10452, "3"},
        {"use the path", &fromNames, 10503, "1"},
        {"names start", &names, 10448, "7"},
        {"names step", &names, 10450, "4"},
        {"names digits", &names, 10452, "6"},
        {"cut starts", &names, 10622, "1"},
        {"cut ends", &names, 10623, "1"},
        {"text after", &names, 10627, "-) "},
        {"rename tag source", &rename, 10401, "#2"},
        {"tags tag source", &fromNames, 10401, "#1"},
        {"editor transliteration", &editor, 10030, "#1"},
        {"rename transliteration", &rename, 10030, "#2"},
        {"tags transliteration", &fromNames, 10030, "#3"},
        {"editor case", &editor, 10031, "#4"},
        {"rename case", &rename, 10031, "#3"},
        {"tags case", &fromNames, 10031, "#2"},
        {"rename mask", &rename, 10400, "%1 (%7)"},
        {"tags mask", &fromNames, 10400, "  %2"},
        {"method", &fromNames, 10520, "#2"},
    };
    for (const Expect& e : expected) {
      std::string shown;
      if (e.text.front() == '#') {
        shown = "#" + std::to_string(e.page->currentIndex(ControlId{e.id}));
      } else if (qobject_cast<QAbstractButton*>(e.page->control(ControlId{e.id}))) {
        shown = e.page->isChecked(ControlId{e.id}) ? "1" : "0";
      } else {
        shown = e.page->text(ControlId{e.id});
      }
      QVERIFY2(shown == e.text, e.name);
    }
    // The spins' ranges.
    QCOMPARE(rename.upDown(ids::shared::StartSpin)->low(), 0);
    QCOMPARE(rename.upDown(ids::shared::StepSpin)->low(), 1);
    QCOMPARE(names.upDown(ids::names_list::CutEndsSpin)->high(), 32767);
    // The tag source items, the preset masks (sorted by the box) and the genres.
    QCOMPARE(rename.controlAs<QComboBox>(ids::shared::TagSource)->itemText(2),
             QStringLiteral("ID3v2 & v1"));
    QCOMPARE(rename.controlAs<QComboBox>(ids::shared::Mask)->count(), 15);
    auto* parse = fromNames.controlAs<QComboBox>(ids::shared::Mask);
    QCOMPARE(parse->count(), 10);
    QCOMPARE(parse->itemText(0), QStringLiteral("         %2/%3/%0. %1"));
    QCOMPARE(editor.controlAs<QComboBox>(ids::tag_editor::V1Genre)->count(),
             193);  // 192 genres and none
    QCOMPARE(editor.controlAs<QComboBox>(ids::tag_editor::V2Genre)->count(), 193);
  }

  void withoutAPackEveryTextIsItsKey() {
    Start(P("M"));
    QTabWidget* tabs = Ops().controlAs<QTabWidget>(ids::operations::Tabs);
    QCOMPARE(tabs->count(), 5);
    for (int i = 0; i < 5; ++i) QCOMPARE(tabs->tabText(i), QString::number(i));
    QCOMPARE(Ops().text(ids::operations::Execute), std::string("10204"));
    QCOMPARE(window_->Operations().PageAt(3).text(ids::names_list::Replace), std::string("10204"));
    QCOMPARE(window_->Operations().PageAt(3).text(ids::names_list::NumberLines),
             std::string("10204"));
    QCOMPARE(window_->Operations().PageAt(1).text(ids::rename::NumberPlaceholder),
             std::string("%6 10460"));
    auto items = [](Dialog& d, int id) {
      QStringList out;
      auto* combo = d.controlAs<QComboBox>(ControlId{id});
      for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
      return out;
    };
    for (int page = 0; page < 3; ++page) {
      QCOMPARE(items(window_->Operations().PageAt(page), 10031),
               (QStringList{QStringLiteral("0"), QStringLiteral("10"), QStringLiteral("11"),
                            QStringLiteral("12"), QStringLiteral("13")}));
      QCOMPARE(items(window_->Operations().PageAt(page), 10030),
               (QStringList{QStringLiteral("0"), QStringLiteral("Русский -> Russkij"),
                            QStringLiteral("Russkij -> Русский"), QStringLiteral("ISO"),
                            QStringLiteral("Перекодировать")}));
    }
    QCOMPARE(window_->Operations().PageAt(4).text(ids::settings::FileVerbCaption),
             std::string("0"));
    QCOMPARE(window_->Operations().PageAt(4).text(ids::settings::FolderVerbCaption),
             std::string("0"));
    QCOMPARE(window_->ToolTips().TipOf(10204), std::string("25"));
    QCOMPARE(window_->Operations().PageAt(4).controlAs<QComboBox>(ids::settings::Language)->count(),
             0);
  }

  void thePacksTextsReachTheirControls() {
    std::string cyrillic;
    for (int i = 0; i < 90; ++i) cyrillic += "ж";
    Pack("eng.ini", "[EXEC]\r\n0=Tags\r\n10204=\r\n10201=Select all\r\n[MAIN]\r\n25=Run the job\r\n10=" +
                        std::string(100, 'x') + "\r\n[INTEGR]\r\n0=Open in Vorel\r\n[GRREN]\r\n10460=" +
                        cyrillic + "\r\n");
    Pack("rus.ini", "[EXEC]\r\n0=Теги\r\n");
    Pack("notes.txt", "x");
    (void)settings_->WriteText(config::keys::MainIni, "eng.ini");
    (void)settings_->WriteText(config::keys::IntegrEdDir, "Browse here");
    Start(P("M"));
    QTabWidget* tabs = Ops().controlAs<QTabWidget>(ids::operations::Tabs);
    QCOMPARE(tabs->tabText(0), QStringLiteral("Tags"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("1"));
    QCOMPARE(Ops().text(ids::operations::Execute),
             std::string("10204"));  // an empty value gives the key
    QCOMPARE(Ops().text(ids::operations::SelectAll), std::string("Select all"));
    QCOMPARE(
        window_->Operations().PageAt(0).controlAs<QComboBox>(ids::shared::Case)->itemText(1).size(),
        79);
    // "%6 " and the text are cut together to 79 characters, not bytes.
    QCOMPARE(ToQt(window_->Operations().PageAt(1).text(ids::rename::NumberPlaceholder)),
             QStringLiteral("%6 ") + QString(76, QChar(0x436)));
    QCOMPARE(window_->ToolTips().TipOf(10204), std::string("Run the job"));
    QCOMPARE(Ops().control(ids::operations::Execute)->toolTip(), QStringLiteral("Run the job"));
    QCOMPARE(window_->Operations().PageAt(4).text(ids::settings::FileVerbCaption),
             std::string("Open in Vorel"));
    QCOMPARE(window_->Operations().PageAt(4).text(ids::settings::FolderVerbCaption),
             std::string("Browse here"));
    auto* languages = window_->Operations().PageAt(4).controlAs<QComboBox>(ids::settings::Language);
    QCOMPARE(languages->count(), 2);
    // By the language's name, the file's name behind it.
    QCOMPARE(languages->itemText(0), QStringLiteral("English"));
    QCOMPARE(languages->currentText(), QStringLiteral("English"));
    QCOMPARE(languages->currentData().toByteArray(), QByteArray("eng.ini"));
    // Setting the pack's captions wrote nothing: they are not the user's.
    QCOMPARE(settings_->ReadText("Integr", "EdFile", "none"), std::string("none"));
    // The list is entered as the current folder at start; with no stored folder it shows.
  }

  void theConfiguredNameIsTheFileThatIsRead() {
    Pack("eng.ini", "[EXEC]\r\n0=Tags\r\n");
    (void)settings_->WriteText(config::keys::MainIni, "ENG");
    Start();
    // "ENG" selects eng.ini in the list, but the texts come from a file "ENG".
    QCOMPARE(window_->Operations()
                 .PageAt(4)
                 .controlAs<QComboBox>(ids::settings::Language)
                 ->currentText(),
             QStringLiteral("English"));
    QCOMPARE(Ops().controlAs<QTabWidget>(ids::operations::Tabs)->tabText(0), QStringLiteral("0"));
  }

  void aboutDialogIsOneAtMostAndOpensItsLinks() {
    Start(P("M"));
    Click(Folder(), ids::folder::About);
    QPointer<AboutDialog> first = window_->About();
    QVERIFY(first && first->isVisible());
    Click(Folder(), ids::folder::About);
    QCOMPARE(window_->About(), first.data());
    Dialog& about = first->Template();
    QCOMPARE(about.control(ids::about::Mail)->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(about.control(ids::about::Title)->cursor().shape() != Qt::PointingHandCursor);
    QCOMPARE(about.control(ids::about::Title)->font().bold(), true);
    // The version and release date come from the build, the same as vorel-cli --version.
    QCOMPARE(about.text(ids::about::Title), std::string("Vorel " VOREL_VERSION));
    QCOMPARE(qobject_cast<QLabel*>(about.controls(ids::about::Statics)[0])->text(),
             QStringLiteral(VOREL_RELEASE_DATE_DOTTED));
    // The mail and web lines show only when the build names them (CI builds
    // one tree with both set).
    constexpr bool kHasMail = std::string_view(VOREL_EMAIL).size() > 0;
    constexpr bool kHasWeb = std::string_view(VOREL_WEB).size() > 0;
    QCOMPARE(about.control(ids::about::Mail)->isVisible(), kHasMail);
    QCOMPARE(about.control(ids::about::Web)->isVisible(), kHasWeb);
    if (kHasMail) QTest::mouseClick(about.control(ids::about::Mail), Qt::LeftButton);
    if (kHasWeb) QTest::mouseClick(about.control(ids::about::Web), Qt::LeftButton);
    QTest::mouseClick(about.control(ids::about::Title), Qt::LeftButton);
    QCOMPARE(opened_.size(), std::size_t{kHasMail} + std::size_t{kHasWeb});
    if (kHasMail) {
      QCOMPARE(opened_[0].scheme(), QStringLiteral("mailto"));
      QCOMPARE(QUrlQuery(opened_[0]).queryItemValue(QStringLiteral("Subject")), QStringLiteral("Vorel " VOREL_VERSION));
    }
    if (kHasWeb) QCOMPARE(opened_.back().scheme(), QStringLiteral("https"));
    // The program's keys act in the About dialog too.
    QTest::keyClick(about.control(ids::about::Close), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(window_->Folders().SelectedFileCount(), std::size_t{3});
    QVERIFY(first);
    Click(about, ids::about::Close);
    QTRY_VERIFY(first.isNull());
    Click(Folder(), ids::folder::About);
    QVERIFY(window_->About() != nullptr);
  }
};

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // The pixel sizes this test checks (the 578 x 563 window with no stored
  // size) are those of the templates at a dialog font 6 pixels wide and 13
  // high on average: the test runs at such a font.
  QFont font(QStringLiteral("DejaVu Sans Condensed"));
  font.setPointSize(8);
  QApplication::setFont(font);
  WindowTest test;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&test, argc, argv);
}
#include "window_test.moc"
