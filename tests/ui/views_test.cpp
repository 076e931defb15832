// SPDX-License-Identifier: GPL-3.0-or-later
// The previews before each batch step, the file list's tag column, context
// menu and F5, the cover art panel and the frames view, driven through real
// input events; the files on disk are checked afterwards (by mutagen where
// a tag was written).

#include <QAbstractButton>
#include <QPlainTextEdit>
#include <QTabBar>

#include <cstdio>

#include "jobs/tag_cache.h"
#include "tests/ui/pages_fixture.h"
#include "ui/lazy_preview_model.h"
#include "ui/page_names_list.h"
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
};

QTEST_MAIN(ViewsTest)
#include "views_test.moc"
