// SPDX-License-Identifier: GPL-3.0-or-later
// The previews before each batch step, the file list's tag column, context
// menu and F5, the cover art panel and the frames view, driven through real
// input events; the files on disk are checked afterwards (by mutagen where
// a tag was written).

#include <QAbstractButton>
#include <QStandardItemModel>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QTimer>
#include <QPushButton>
#include <QContextMenuEvent>
#include <QMenu>
#include <QUrl>
#include <QPlainTextEdit>
#include <QTabBar>

#include <algorithm>
#include <cstdio>
#include <map>

#include "jobs/tag_cache.h"
#include "tests/ui/pages_fixture.h"
#include "ui/cover_art_panel.h"
#include "ui/file_list_views.h"
#include "ui/frames_dialog.h"
#include "ui/page_tag_editor.h"
#include "ui/lazy_preview_model.h"
#include "ui/page_names_list.h"
#include "ui/page_rename.h"
#include "ui/page_tags_from_names.h"
#include "ui/rename_controller.h"
#include "ui/rename_preview_model.h"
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
  QTest::mouseClick(w.window.Operations().control(ui::ids::operations::Execute), Qt::LeftButton);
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

// Every frame of the file's ID3v2 tag as mutagen reads it (no translation
// between versions), one line each, sorted: "version 2.N" first, then each
// frame's HashKey and its repr; a picture by its type, MIME type,
// description and bytes in hex (mutagen adds blanks to the description of a
// second picture with the same one, to keep its keys apart: they go).
std::vector<std::string> MutagenFrames(const std::string& path) {
  const std::string script =
      "import sys, mutagen.id3 as id3\n"
      "t = id3.ID3(sys.argv[1], translate=False)\n"
      "print('version 2.%d' % t.version[1])\n"
      "lines = []\n"
      "for f in t.values():\n"
      "    if f.FrameID == 'APIC':\n"
      "        lines.append('APIC %d %s %r %s' % (f.type, f.mime, f.desc.rstrip(' '), f.data.hex()))\n"
      "    else:\n"
      "        lines.append(f.HashKey + ' ' + repr(f))\n"
      "print('\\n'.join(sorted(lines)))\n";
  WriteFile(path + ".py", script);
  const std::string out = Run("/usr/bin/python3 '" + path + ".py' '" + path + "' 2>&1");
  std::remove((path + ".py").c_str());
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t end; (end = out.find('\n', from)) != std::string::npos; from = end + 1)
    lines.push_back(out.substr(from, end - from));
  return lines;
}

// The frames without the front covers ("APIC 3 ...").
std::vector<std::string> WithoutFrontCovers(std::vector<std::string> lines) {
  std::erase_if(lines, [](const std::string& line) { return line.rfind("APIC 3 ", 0) == 0; });
  return lines;
}

std::string Hex(const QByteArray& bytes) { return bytes.toHex().toStdString(); }

// Answers the next question box with Enter (its default button, Yes).
void AnswerNextQuestion() {
  QTimer::singleShot(0, [] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
      QTest::keyClick(box, Qt::Key_Return);
  });
}

// A frame of picture bytes: an APIC body (encoding 0, MIME, NUL, type,
// empty description) for V2Tag.
std::string ApicBody(const std::string& mime, char type, const std::string& data) {
  return std::string(mime) + '\0' + type + '\0' + data;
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

    auto* text = page.controlAs<QPlainTextEdit>(ui::ids::names_list::NamesText);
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

  void namesListPreviewShowsWhyANameIsRefusedAndTheRunLeavesThatFile() {
    TempHome home;
    const std::string folder = home.MakeFolder("Hidden");
    for (const char* name : {"1.mp3", "2.mp3", "3.mp3"}) WriteFile(folder + "/" + name, MpegFrames(4));
    Window w(home.Path("Vorel.ini"), folder);
    SelectAllFiles(w);
    ClickTab(w, 3);
    auto& page = static_cast<ui::NamesListPage&>(w.page(3));
    const QAbstractItemModel& preview = *page.PreviewView()->model();
    auto* text = page.controlAs<QPlainTextEdit>(ui::ids::names_list::NamesText);
    text->setFocus();
    for (const char* line : {".hidden", "..", "Seen"}) {
      QTest::keyClicks(text, QString::fromLatin1(line));
      QTest::keyClick(text, Qt::Key_Return);
    }
    const Rows shown = Shown(preview);
    QCOMPARE(shown.size(), std::size_t{3});
    QVERIFY(shown[0][1].rfind(".hidden.mp3  (", 0) == 0);
    QVERIFY(shown[1][1].rfind("...mp3  (", 0) == 0);
    QCOMPARE(shown[2][1], std::string("Seen.mp3"));
    QVERIFY(ClickExecute(w));
    QVERIFY(ListNames(folder) == (std::vector<std::string>{"1.mp3", "2.mp3", "Seen.mp3"}));
  }

  // The setting Rename/AllowLeadingDot decides whether a new name may hide
  // its file, in the rename page's preview and run and in the names list's.
  void hiddenNamesFollowTheSettingOnBothRenamingPages() {
    for (const bool allow : {false, true}) {
      TempHome home;
      const std::string folder = home.MakeFolder(allow ? "Allowed" : "Refused");
      for (const char* name : {"a.mp3", "b.mp3"}) WriteFile(folder + "/" + name, MpegFrames(4));
      WriteFile(home.Path("Vorel.ini"),
                std::string("[Rename]\r\nAllowLeadingDot=") + (allow ? "1" : "0") + "\r\n");
      Window w(home.Path("Vorel.ini"), folder);

      // The rename page: the mask gives "a" a leading dot.
      ClickTab(w, 1);
      w.SelectOnly("a.mp3");
      ui::Page& rename = w.page(1);
      const auto& model = static_cast<ui::RenamePage&>(rename).Controller().PreviewModel();
      rename.controlAs<QComboBox>(ui::ids::shared::Mask)->setEditText(QStringLiteral(".%6"));
      const QString shown = model.index(0, ui::RenamePreviewModel::NewNameColumn).data().toString();
      if (allow) QCOMPARE(shown, QStringLiteral(".a"));
      else QVERIFY2(shown.startsWith(QStringLiteral(".a  (")), qPrintable(shown));
      QVERIFY(ClickExecute(w));
      QVERIFY(ListNames(folder) ==
              (std::vector<std::string>{allow ? ".a.mp3" : "a.mp3", "b.mp3"}));

      // The names list: "b" takes a name with a leading dot.
      ClickTab(w, 3);
      w.SelectOnly("b.mp3");
      auto& names = static_cast<ui::NamesListPage&>(w.page(3));
      auto* text = names.controlAs<QPlainTextEdit>(ui::ids::names_list::NamesText);
      text->setFocus();
      QTest::keyClicks(text, QStringLiteral(".b"));
      const Rows rows = Shown(*names.PreviewView()->model());
      QCOMPARE(rows.size(), std::size_t{1});
      if (allow) QCOMPARE(rows[0][1], std::string(".b.mp3"));
      else QVERIFY2(rows[0][1].rfind(".b.mp3  (", 0) == 0, rows[0][1].c_str());
      QVERIFY(ClickExecute(w));
      QVERIFY(ListNames(folder) == (allow ? std::vector<std::string>{".a.mp3", ".b.mp3"}
                                          : std::vector<std::string>{"a.mp3", "b.mp3"}));
    }
  }

  void renamePreviewShowsWhyANewNameIsRefused() {
    TempHome home;
    const std::string folder = home.MakeFolder("Masks");
    const std::string path = folder + "/a.mp3";
    WriteFile(path, MpegFrames(4));
    ui::RenamePreviewModel model;
    jobs::TagCache cache;
    ui::NameRefusalTexts texts{"empty", "slash", "nul", "dots", "hidden"};
    model.SetRefusalTexts(texts);
    const struct {
      const char* mask;
      const char* with;  // in place of "a"
      const char* shown;
    } rows[] = {{".%6", "a", ".a  (hidden)"}, {"%6 b", "a", "a b"}, {"%6", "..", "..  (dots)"},
                {"%6", "x/y", "x/y  (slash)"}};
    for (const auto& row : rows) {
      jobs::RenameOptions options;
      options.mask = row.mask;
      options.replaceWhat = "a";
      options.replaceWith = row.with;
      model.ShowFiles(std::make_shared<const std::vector<std::string>>(std::vector<std::string>{path}),
                      {0}, options, {}, jobs::TagReading{{}, cache});
      QCOMPARE(model.index(0, ui::RenamePreviewModel::NewNameColumn).data().toString(),
               QString::fromUtf8(row.shown));
    }
  }

  void tagsFromNamesPreviewShowsEverySelectedFileAndTheRunWritesExactlyThat() {
    if (!HaveMutagen()) QSKIP("python3-mutagen is not installed");
    TempHome home;
    const std::string folder = home.MakeFolder("Live");
    WriteFile(folder + "/1 - Alpha - One.mp3",
              V2Tag({{"TIT2", "Old"}, {"TALB", "Kept album"}, {"TXXX", std::string("k\0v", 3)}}) +
                  MpegFrames(4));
    WriteFile(folder + "/10 - Gamma - Ten.mp3", MpegFrames(4));
    WriteFile(folder + "/2 - Beta - Two.mp3", MpegFrames(4) + Id3v1Block(V1Fields{"Old v1", "", "", "", "", 0, 255}));
    Window w(home.Path("Vorel.ini"), folder);
    SelectAllFiles(w);
    ClickTab(w, 2);
    auto& page = static_cast<ui::TagsFromNamesPage&>(w.page(2));

    // The mask, typed; the ID3v2 tag; the year fixed for every file.
    auto* mask = page.controlAs<QComboBox>(ui::ids::shared::Mask)->lineEdit();
    mask->setFocus();
    mask->selectAll();
    QTest::keyClicks(mask, QStringLiteral("%0 - %2 - %1"));
    auto* source = page.controlAs<QComboBox>(ui::ids::shared::TagSource);
    source->setFocus();
    QTest::keyClick(source, Qt::Key_Home);
    QTest::keyClick(source, Qt::Key_Down);
    QCOMPARE(source->currentIndex(), 1);
    auto* yearBox = page.controlAs<QAbstractButton>(ui::ids::tag_editor::V1YearLock);
    QTest::mouseClick(yearBox, Qt::LeftButton, Qt::NoModifier, QPoint(yearBox->width() - 6, yearBox->height() / 2));
    QVERIFY(yearBox->isChecked());
    auto* year = page.controlAs<QLineEdit>(ui::ids::tag_editor::V1Year);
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
    WriteFile(folder + "/a.mp3", MpegFrames(2) + Id3v1Block(V1Fields{"One", "", "", "", "", 1, 255}));
    WriteFile(folder + "/b.mp3", V2Tag({{"TIT2", "Three"}}) + MpegFrames(2));
    WriteFile(folder + "/c.mp3", v24 + MpegFrames(2) + Id3v1Block(V1Fields{"C", "", "", "", "", 0, 255}));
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
                                     Id3v1Block(V1Fields{"One", "", "", "", "", 1, 255}));
    QVERIFY(QApplication::activePopupWidget() == nullptr);
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window, 1000));
    QWidget* text = window.Operations().PageAt(0).control(ui::ids::tag_editor::V1Title);
    text->setFocus();
    QTest::keyClick(text, Qt::Key_F5);
    QCOMPARE(markOf("f.mp3").c_str(), markOf("d.mp3").c_str());
    QCOMPARE(markOf("a.mp3").c_str(), "v1 v2.3");
  }

  void coverArtSetOnThreeFilesByADropThenRemovedForAll() {
    if (!HaveMutagen()) QSKIP("python3-mutagen is not installed");
    TempHome home;
    const std::string folder = home.MakeFolder("Covers");
    const std::string oldFront = ApicBody("image/jpeg", 3, "\xFF\xD8\xFF\xE0" "old");
    const std::string back = ApicBody("image/jpeg", 4, "\xFF\xD8\xFF\xE0" "back");
    WriteFile(folder + "/1.mp3", V2Tag({{"TIT2", "One"}, {"TXXX", std::string("k\0v", 3)},
                                        {"COMM", "note"}}) +
                                     MpegFrames(3) + Id3v1Block(V1Fields{"One", "", "", "", "", 1, 255}));
    WriteFile(folder + "/2.mp3", V2Tag({{"TIT2", "Two"}, {"APIC", back}, {"APIC", oldFront}}) + MpegFrames(3));
    std::string v24 = V2Tag({{"TIT2", "Three"}, {"TPE1", "Band"}});
    v24[3] = 4;
    WriteFile(folder + "/3.mp3", v24 + MpegFrames(3));
    std::map<std::string, std::vector<std::string>> before;
    for (const char* name : {"1.mp3", "2.mp3", "3.mp3"})
      before[name] = WithoutFrontCovers(MutagenFrames(folder + "/" + name));
    const std::string v1Before = ReadFile(folder + "/1.mp3").substr(ReadFile(folder + "/1.mp3").size() - 128);

    // A picture of 3 x 2 pixels, as PNG.
    QByteArray png;
    {
      QImage image(3, 2, QImage::Format_RGB32);
      image.fill(Qt::red);
      QBuffer buffer(&png);
      buffer.open(QIODevice::WriteOnly);
      QVERIFY(image.save(&buffer, "PNG"));
    }
    const std::string picture = home.Path("cover.png");
    WriteFile(picture, std::string(png.constData(), static_cast<std::size_t>(png.size())));

    Window w(home.Path("Vorel.ini"), folder);
    SelectAllFiles(w);
    QCOMPARE(w.window.Folders().SelectedFileCount(), std::size_t{3});
    auto& editor = static_cast<ui::TagEditorPage&>(w.page(0));
    ui::CoverArtPanel& panel = editor.CoverArt();
    QLabel* target = panel.Picture();
    QVERIFY(target->isVisible());

    // The image dropped on the picture, the question answered.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(picture))});
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    AnswerNextQuestion();
    QApplication::sendEvent(target, &drop);
    QVERIFY(drop.isAccepted());

    const std::string front = "APIC 3 image/png '' " + Hex(png);
    for (const char* name : {"1.mp3", "2.mp3", "3.mp3"}) {
      const std::vector<std::string> after = MutagenFrames(folder + "/" + name);
      QCOMPARE(std::count(after.begin(), after.end(), front), std::ptrdiff_t{1});
      QCOMPARE(std::count_if(after.begin(), after.end(),
                             [](const std::string& l) { return l.rfind("APIC 3 ", 0) == 0; }),
               std::ptrdiff_t{1});
      QVERIFY2(WithoutFrontCovers(after) == before[name], name);
    }
    QCOMPARE(ReadFile(folder + "/1.mp3").substr(ReadFile(folder + "/1.mp3").size() - 128), v1Before);
    // The panel shows the focused file's new cover: its type and size.
    QVERIFY(panel.Shown());
    QCOMPARE(int(*panel.Shown()->pictureType), 3);
    QVERIFY(panel.Info()->text().contains(QStringLiteral("3 x 2")));

    // Remove for all: the front covers go, the back cover stays.
    AnswerNextQuestion();
    QTest::mouseClick(panel.RemoveButton(), Qt::LeftButton);
    for (const char* name : {"1.mp3", "2.mp3", "3.mp3"}) {
      const std::vector<std::string> after = MutagenFrames(folder + "/" + name);
      QVERIFY2(after == before[name], name);
    }
    QVERIFY(!panel.Shown());
  }

  void coverArtButtonSetsOneFileAndSavesItsPicture() {
    TempHome home;
    const std::string folder = home.MakeFolder("One");
    // The smallest GIF: one white pixel.
    const unsigned char gifBytes[] = {
        'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff,
        '!', 0xf9, 4, 1, 0, 0, 0, 0, ',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 'D', 1, 0, ';'};
    const std::string gif(reinterpret_cast<const char*>(gifBytes), sizeof gifBytes);
    WriteFile(home.Path("c.gif"), gif);
    WriteFile(home.Path("not.txt"), "plain text");
    WriteFile(folder + "/a.mp3", MpegFrames(3));
    Window w(home.Path("Vorel.ini"), folder);
    w.SelectOnly("a.mp3");
    auto& editor = static_cast<ui::TagEditorPage&>(w.page(0));
    ui::CoverArtPanel& panel = editor.CoverArt();
    QVERIFY(!panel.Shown());
    std::string next = home.Path("c.gif");
    panel.SetFileChooser([&next](QWidget*, bool, const QString&, const QString&) {
      return std::optional<std::string>(next);
    });
    // One file: no question.
    QTest::mouseClick(panel.SetButton(), Qt::LeftButton);
    QVERIFY(panel.Shown());
    QCOMPARE(panel.Shown()->mime, std::string("image/gif"));
    QCOMPARE(panel.Shown()->data, gif);
    // Saved as a file of its own: the same bytes.
    next = home.Path("saved.gif");
    QTest::mouseClick(panel.SaveButton(), Qt::LeftButton);
    QCOMPARE(ReadFile(home.Path("saved.gif")), gif);
    // A file that is no picture is refused, and the file keeps its cover.
    next = home.Path("not.txt");
    QTimer::singleShot(0, [] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->accept();
    });
    QTest::mouseClick(panel.SetButton(), Qt::LeftButton);
    QCOMPARE(panel.Shown()->data, gif);
  }

  void theFramesViewListsWhatTheCliShows() {
    TempHome home;
    const std::string folder = home.MakeFolder("Frames");
    WriteFile(folder + "/a.mp3",
              V2Tag({{"TIT2", "One"}, {"TXXX", std::string("k\0v", 3)}, {"COMM", "note"},
                     {"APIC", ApicBody("image/png", 3, "\x89PNG\r\n\x1a\n" "0000")},
                     {"TPE1", "Band"}}) +
                  MpegFrames(3) + Id3v1Block(V1Fields{"One", "", "", "", "", 1, 255}));
    Window w(home.Path("Vorel.ini"), folder);
    w.SelectOnly("a.mp3");
    auto& editor = static_cast<ui::TagEditorPage&>(w.page(0));
    // The frames as the dialog lists them: ID, value, size; read while it is open.
    std::vector<std::string> listed;
    bool v1Listed = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<ui::FramesDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      const QStandardItemModel& rows = dialog->Rows();
      v1Listed = rows.item(0, 0)->text() == QStringLiteral("ID3v1") && rows.item(0, 0)->rowCount() == 7;
      QStandardItem* v2 = rows.item(1, 0);
      for (int r = 0; v2 && r < v2->rowCount(); ++r) {
        listed.push_back(v2->child(r, 0)->text().toStdString() + " " +
                         v2->child(r, 4)->text().toStdString());
      }
      QTest::keyClick(dialog, Qt::Key_Escape);
    });
    QTest::mouseClick(editor.CoverArt().FramesButton(), Qt::LeftButton);
    QVERIFY(v1Listed);

    // vorel-cli show: "    ID...: ... (N bytes)" below "ID3v2 frames".
    const std::string shown = Run("'" + std::string(VOREL_CLI) + "' show '" + folder + "/a.mp3'");
    std::vector<std::string> expected;
    std::size_t at = shown.find("ID3v2 frames");
    QVERIFY(at != std::string::npos);
    at = shown.find('\n', at) + 1;
    while (at < shown.size() && shown.compare(at, 4, "    ") == 0) {
      const std::size_t end = shown.find('\n', at);
      const std::string line = shown.substr(at + 4, end - at - 4);
      const std::size_t open = line.rfind(" (");
      expected.push_back(line.substr(0, line.find_first_of(": ")) + " " +
                         line.substr(open + 2, line.find(' ', open + 2) - open - 2));
      at = end + 1;
    }
    QCOMPARE(expected.size(), std::size_t{5});
    QVERIFY(listed == expected);
  }
};

QTEST_MAIN(ViewsTest)
#include "views_test.moc"
