// SPDX-License-Identifier: GPL-3.0-or-later
// The previews before each batch step, the file list's tag column, context
// menu and F5, the cover art panel and the frames view, driven through real
// input events; the files on disk are checked afterwards (by mutagen where
// a tag was written).

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QMenu>
#include <QUrl>
#include <QPlainTextEdit>
#include <QTabBar>

#include <cstdio>

#include "jobs/tag_cache.h"
#include "tests/ui/pages_fixture.h"
#include "ui/file_list_views.h"
#include "ui/lazy_preview_model.h"
#include "ui/page_names_list.h"
#include "ui/page_tags_from_names.h"
#include "ui/views_controls.h"

using namespace vorel;
using namespace vorel::pagetest;

namespace {


// Clicks the tab of page `index`, as a user does.
void ClickTab(Window& w, int index) {
  QTabBar* bar = w.window.Operations().Tabs()->tabBar();
  QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
  QCOMPARE(w.window.Operations().ActivePage(), index);
}

// Control+A in the file list: every audio file selected.
void SelectAllFiles(Window& w) {
  QWidget* list = w.window.Folders().FileListView();
  list->setFocus();
  QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
}

// Presses execute with the mouse and waits until the run has ended.
bool ClickExecute(Window& w) {
  QTest::mouseClick(w.window.Operations().control(10204), Qt::LeftButton);
  for (int i = 0; i < 1000 && w.window.Operations().JobRunning(); ++i) QTest::qWait(10);
  QApplication::processEvents();
  return !w.window.Operations().JobRunning();
}

// The texts of a preview table as its view shows them, row by row.
using Rows = std::vector<std::vector<std::string>>;
Rows Shown(const QAbstractItemModel& model) {
  Rows rows;
  for (int r = 0; r < model.rowCount(); ++r) {
    std::vector<std::string> row;
    for (int c = 0; c < model.columnCount(); ++c)
      row.push_back(model.index(r, c).data().toString().toStdString());
    rows.push_back(row);
  }
  return rows;
}

// Runs a shell command; its standard output.
std::string Run(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(("cd / && " + command).c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

bool HaveMutagen() { return std::system("cd / && /usr/bin/python3 -c 'import mutagen' 2>/dev/null") == 0; }

// The six fields of a file's ID3v2 tag as mutagen reads it (no translation
// between versions): TRCK, TIT2, TPE1, TALB, TYER (TDRC in v2.4) and the
// first COMM; an absent frame reads as empty.
std::vector<std::string> MutagenFields(const std::string& path) {
  const std::string script =
      "import sys, mutagen.id3 as id3\n"
      "t = id3.ID3(sys.argv[1], translate=False)\n"
      "def text(i):\n"
      "    f = t.getall(i)\n"
      "    return '/'.join(str(x) for x in f[0].text) if f else ''\n"
      "year = text('TYER') or text('TDRC')\n"
      "c = t.getall('COMM')\n"
      "print('\\t'.join([text('TRCK'), text('TIT2'), text('TPE1'), text('TALB'), year,"
      " str(c[0].text[0]) if c else '']))\n";
  WriteFile(path + ".py", script);
  std::string out = Run("/usr/bin/python3 '" + path + ".py' '" + path + "'");
  std::remove((path + ".py").c_str());
  if (!out.empty() && out.back() == '\n') out.pop_back();
  std::vector<std::string> fields;
  std::size_t from = 0;
  for (std::size_t tab; (tab = out.find('\t', from)) != std::string::npos; from = tab + 1)
    fields.push_back(out.substr(from, tab - from));
  fields.push_back(out.substr(from));
  return fields;
}

// The file list's context menu, in its order.
enum MenuItem { OpenFolderItem, RefreshItem, SelectAllItem, SelectNoneItem };

// The file list's context menu as a right click opens it; its item number
// `item` (separators not counted) is clicked.
bool ClickContextMenuItem(ui::MainWindow& window, MenuItem item) {
  QTreeView* view = window.Folders().FileListView();
  const QPoint at(10, 5);
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
  QApplication::sendEvent(view->viewport(), &event);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  if (!menu) return false;
  int number = 0;
  for (QAction* action : menu->actions()) {
    if (action->isSeparator() || number++ != item) continue;
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
    QApplication::processEvents();
    return true;
  }
  menu->close();
  return false;
}

}  // namespace

class ViewsTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { jobs::SharedTagCache().Clear(); }

  void namesListPreviewShowsNaturalOrderAndExecuteRenamesExactlyThat() {
    TempHome home;
    const std::string folder = home.MakeFolder("Singles");
    // Written in an order that is neither natural nor by bytes.
    for (const char* name : {"10 - j.mp3", "2 - b.mp3", "1 - a.mp3", "11 - k.MP3", "3 - c.mp3"})
      WriteFile(folder + "/" + name, MpegFrames(4));
    Window w(home.Path("Vorel.ini"), folder);
    SelectAllFiles(w);
    QCOMPARE(w.window.Folders().SelectedFileCount(), std::size_t{5});
    ClickTab(w, 3);
    auto& page = static_cast<ui::NamesListPage&>(w.page(3));
    const QAbstractItemModel& preview = *page.PreviewView()->model();

    // Before any line, every file keeps its name, in natural order.
    const Rows before = {
        {"1 - a.mp3", "1 - a.mp3"},   {"2 - b.mp3", "2 - b.mp3"},   {"3 - c.mp3", "3 - c.mp3"},
        {"10 - j.mp3", "10 - j.mp3"}, {"11 - k.MP3", "11 - k.MP3"},
    };
    QVERIFY(Shown(preview) == before);

    auto* text = page.controlAs<QPlainTextEdit>(10626);
    text->setFocus();
    for (const char* line : {"One", "Two", "Three", "Ten"}) {
      QTest::keyClicks(text, QString::fromLatin1(line));
      QTest::keyClick(text, Qt::Key_Return);
    }
    // Four lines and an empty fifth: the last file stays as it is.
    const Rows planned = {
        {"1 - a.mp3", "One.mp3"},  {"2 - b.mp3", "Two.mp3"},       {"3 - c.mp3", "Three.mp3"},
        {"10 - j.mp3", "Ten.mp3"}, {"11 - k.MP3", "11 - k.MP3"},
    };
    QVERIFY(Shown(preview) == planned);
    // The preview follows every key.
    QTest::keyClicks(text, QStringLiteral("Eleven"));
    QCOMPARE(preview.index(4, 1).data().toString(), QStringLiteral("Eleven.mp3"));
    QTest::keyClick(text, Qt::Key_Backspace);
    QTest::keyClick(text, Qt::Key_Backspace);
    QCOMPARE(preview.index(4, 1).data().toString(), QStringLiteral("Elev.mp3"));
    const Rows shown = Shown(preview);

    QVERIFY(ClickExecute(w));
    std::vector<std::string> expected;
    for (const auto& row : shown) expected.push_back(row[1]);
    std::sort(expected.begin(), expected.end());
    QVERIFY(ListNames(folder) == expected);
  }

  void tagsFromNamesPreviewShowsEverySelectedFileAndTheRunWritesExactlyThat() {
    if (!HaveMutagen()) QSKIP("python3-mutagen is not installed");
    TempHome home;
    const std::string folder = home.MakeFolder("Live");
    WriteFile(folder + "/1 - Alpha - One.mp3",
              V2Tag({{"TIT2", "Old"}, {"TALB", "Kept album"}, {"TXXX", std::string("k\0v", 3)}}) +
                  MpegFrames(4));
    WriteFile(folder + "/10 - Gamma - Ten.mp3", MpegFrames(4));
    WriteFile(folder + "/2 - Beta - Two.mp3", MpegFrames(4) + Id3v1Block(V1Fields{"Old v1", "", "", "", "", 0, 148}));
    Window w(home.Path("Vorel.ini"), folder);
    SelectAllFiles(w);
    ClickTab(w, 2);
    auto& page = static_cast<ui::TagsFromNamesPage&>(w.page(2));

    // The mask, typed; the ID3v2 tag; the year fixed for every file.
    auto* mask = page.controlAs<QComboBox>(10400)->lineEdit();
    mask->setFocus();
    mask->selectAll();
    QTest::keyClicks(mask, QStringLiteral("%0 - %2 - %1"));
    auto* source = page.controlAs<QComboBox>(10401);
    source->setFocus();
    QTest::keyClick(source, Qt::Key_Home);
    QTest::keyClick(source, Qt::Key_Down);
    QCOMPARE(source->currentIndex(), 1);
    auto* yearBox = page.controlAs<QAbstractButton>(10313);
    QTest::mouseClick(yearBox, Qt::LeftButton, Qt::NoModifier, QPoint(yearBox->width() - 6, yearBox->height() / 2));
    QVERIFY(yearBox->isChecked());
    auto* year = page.controlAs<QLineEdit>(10305);
    QTest::mouseClick(year, Qt::LeftButton);
    QTest::keyClicks(year, QStringLiteral("1999"));

    // Natural order; the first file keeps its title and album (the method
    // keeps the file's values), every file gets the fixed year.
    const Rows expected = {
        {"1 - Alpha - One.mp3", "1", "Old", "Alpha", "Kept album", "1999", ""},
        {"2 - Beta - Two.mp3", "2", "Two", "Beta", "", "1999", ""},
        {"10 - Gamma - Ten.mp3", "10", "Ten", "Gamma", "", "1999", ""},
    };
    const Rows shown = Shown(*page.PreviewView()->model());
    QVERIFY2(shown == expected, qPrintable(QString::fromStdString(shown[0][2])));

    QVERIFY(ClickExecute(w));
    for (const auto& row : shown) {
      const std::vector<std::string> onDisk = MutagenFields(folder + "/" + row[0]);
      QVERIFY2(onDisk == std::vector<std::string>(row.begin() + 1, row.end()), row[0].c_str());
    }
    // Frames outside the six are carried; the ID3v1 block is left alone.
    QVERIFY(Run("/usr/bin/python3 -c \"import mutagen.id3 as m; print(m.ID3('" + folder +
                "/1 - Alpha - One.mp3').getall('TXXX:k'))\"")
                .find("v") != std::string::npos);
    QVERIFY(ReadFile(folder + "/2 - Beta - Two.mp3").find("Old v1") != std::string::npos);
  }

  void aLargeSelectionsPreviewsAreMadeOnlyForTheRowsShown() {
    TempHome home;
    const std::string folder = home.MakeFolder("Many");
    constexpr int Files = 400;
    for (int i = 1; i <= Files; ++i)
      WriteFile(folder + "/" + std::to_string(i) + " - x.mp3", MpegFrames(1));
    Window w(home.Path("Vorel.ini"), folder);
    SelectAllFiles(w);
    ClickTab(w, 2);
    QApplication::processEvents();
    auto& fromNames = static_cast<ui::TagsFromNamesPage&>(w.page(2));
    QCOMPARE(fromNames.Preview().rowCount(), Files);
    QVERIFY(fromNames.Preview().MadeRowCount() > 0);
    QVERIFY(fromNames.Preview().MadeRowCount() < Files / 4);
    ClickTab(w, 3);
    QApplication::processEvents();
    auto& names = static_cast<ui::NamesListPage&>(w.page(3));
    QCOMPARE(names.Preview().rowCount(), Files);
    QVERIFY(names.Preview().MadeRowCount() < Files / 4);
    // The last row, scrolled to, is made then, and reads as the list ends.
    names.PreviewView()->scrollToBottom();
    QApplication::processEvents();
    QCOMPARE(names.Preview().RowAt(Files - 1).texts[0], std::to_string(Files) + " - x.mp3");
  }

  void theFileListMarksTagsAndItsMenuAndF5Refresh() {
    TempHome home;
    const std::string folder = home.MakeFolder("Marks");
    const std::string v24 = [] {
      std::string tag = V2Tag({{"TIT2", "Four"}});
      tag[3] = 4;  // the same frames under a version 4 header
      return tag;
    }();
    WriteFile(folder + "/a.mp3", MpegFrames(2) + Id3v1Block(V1Fields{"One", "", "", "", "", 1, 148}));
    WriteFile(folder + "/b.mp3", V2Tag({{"TIT2", "Three"}}) + MpegFrames(2));
    WriteFile(folder + "/c.mp3", v24 + MpegFrames(2) + Id3v1Block(V1Fields{"C", "", "", "", "", 0, 148}));
    WriteFile(folder + "/d.mp3", MpegFrames(2));
    config::SettingsStore settings(home.Path("Vorel.ini"));
    std::vector<QUrl> opened;
    ui::MainWindow::Services services;
    services.openUrl = [&opened](const QUrl& url) { opened.push_back(url); };
    ui::MainWindow window(settings, LanguageFolder(), services);
    window.Initialise(folder);
    window.activateWindow();
    (void)QTest::qWaitForWindowActive(&window, 1000);
    auto* views = window.findChild<ui::FileListViews*>();
    QVERIFY(views);
    const jobs::FileList& list = window.Folders().Files();
    auto markOf = [&](const std::string& name) {
      for (std::size_t i = 0; i < list.entries.size(); ++i)
        if (list.entries[i].text == name) return views->Marks().MarkOf(static_cast<int>(i)).toStdString();
      return std::string("<not listed>");
    };
    QCOMPARE(markOf("a.mp3"), std::string("v1"));
    QCOMPARE(markOf("b.mp3"), std::string("v2.3"));
    QCOMPARE(markOf("c.mp3"), std::string("v1 v2.4"));
    // A file without tags: the pack's word for none.
    const std::string none = markOf("d.mp3");
    QVERIFY(!none.empty() && none.find('v') == std::string::npos);
    QCOMPARE(views->Marks().MarkOf(0), QString());  // the up entry

    // The menu: select all, select none, open the folder.
    QVERIFY(ClickContextMenuItem(window, SelectAllItem));
    QCOMPARE(window.Folders().SelectedFileCount(), std::size_t{4});
    QVERIFY(ClickContextMenuItem(window, OpenFolderItem));
    QCOMPARE(opened.size(), std::size_t{1});
    QCOMPARE(opened[0].toLocalFile().toStdString(), folder);
    QVERIFY(ClickContextMenuItem(window, SelectNoneItem));
    QCOMPARE(window.Folders().SelectedFileCount(), std::size_t{0});

    // Refresh from the menu: a new file is listed.
    WriteFile(folder + "/e.mp3", MpegFrames(2));
    QCOMPARE(markOf("e.mp3"), std::string("<not listed>"));
    QVERIFY(ClickContextMenuItem(window, RefreshItem));
    QCOMPARE(markOf("e.mp3"), markOf("d.mp3"));

    // F5 anywhere in the window: another new file, and a tag written by
    // another program since shows in the marks.
    WriteFile(folder + "/f.mp3", MpegFrames(2));
    WriteFile(folder + "/a.mp3", V2Tag({{"TIT2", "One"}}) + MpegFrames(2) +
                                     Id3v1Block(V1Fields{"One", "", "", "", "", 1, 148}));
    QVERIFY(QApplication::activePopupWidget() == nullptr);
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window, 1000));
    QWidget* text = window.Operations().PageAt(0).control(10302);
    text->setFocus();
    QTest::keyClick(text, Qt::Key_F5);
    QCOMPARE(markOf("f.mp3").c_str(), markOf("d.mp3").c_str());
    QCOMPARE(markOf("a.mp3").c_str(), "v1 v2.3");
  }
};

QTEST_MAIN(ViewsTest)
#include "views_test.moc"
