// SPDX-License-Identifier: GPL-3.0-or-later
// A user's run through the window on generated files: select all, write a
// tag with locked fields, fill the tags from the names, rename by mask,
// rename from a list. After each step the files on disk are checked.

#include <QAbstractButton>
#include <QPlainTextEdit>

#include "jobs/tag_cache.h"
#include "tags/tag_v1.h"
#include "tags/tag_v2.h"
#include "tests/ui/pages_fixture.h"
#include "ui/page_rename.h"
#include "ui/rename_controller.h"
#include "ui/rename_preview_model.h"

using namespace vorel;
using namespace vorel::pagetest;

namespace {

const std::vector<std::string> StartNames = {
    "01 - Alpha - First.mp3", "02 - Beta - Second.mp3", "03 - Gamma - Third.mp3",
    "04 - Delta - Fourth.mp3", "05 - Epsilon - Fifth.mp3", "06 - Zeta - Sixth.mp3",
};

struct Tags {
  tags::TagV1 v1;
  tags::TagV2 v2;
};

Tags ReadTags(const std::string& path) {
  Tags t;
  (void)tags::ReadTagV1(t.v1, path, {});  // no tag: the empty record
  (void)tags::ReadTagV2(t.v2, path, {});  // no tag: the empty record
  return t;
}

QString Q(const std::string& text) { return QString::fromStdString(text); }
QString Q(const std::optional<std::string>& text) {
  return text ? QString::fromStdString(*text) : QStringLiteral("<absent>");
}

}  // namespace

class PagesFullRunTest : public QObject {
  Q_OBJECT

 private slots:
  void aUsersRunThroughThePages() {
    TempHome home;
    const std::string folder = home.MakeFolder("Album Y");
    for (const std::string& name : StartNames) WriteFile(folder + "/" + name, MpegFrames(30));
    Window w(home.Path("Vorel.ini"), folder);
    QWidget* list = w.window.Folders().FileListView();
    auto selectAll = [&] {
      list->setFocus();
      QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
      QCOMPARE(w.window.Folders().SelectedFileCount(), StartNames.size());
    };
    auto execute = [&] {
      QTest::mouseClick(w.window.Operations().control(ui::ids::operations::Execute),
                        Qt::LeftButton);
      for (int i = 0; i < 1000 && w.window.Operations().JobRunning(); ++i) QTest::qWait(10);
      QVERIFY(!w.window.Operations().JobRunning());
      QVERIFY(!w.window.Busy());
    };

    // 1. Tag editor: both tags, the album and the year locked for all files.
    selectAll();
    ui::Page& editor = w.page(0);
    QVERIFY(!editor.isChecked(ui::ids::tag_editor::V1Tag));  // the focused file has no tags yet
    QVERIFY(
        editor.control(ui::ids::tag_editor::V1Album)->isEnabled());  // every field stays editable
    for (int id : {10308, 10328, 10312, 10313, 10332}) {
      QTest::mouseClick(editor.control(ui::ControlId{id}), Qt::LeftButton);
    }
    QVERIFY(editor.control(ui::ids::tag_editor::V1Album)->isEnabled());
    QTest::keyClicks(editor.control(ui::ids::tag_editor::V1Album), QStringLiteral("Album Y"));
    QTest::keyClicks(editor.control(ui::ids::tag_editor::V1Year), QStringLiteral("2024"));
    QTest::keyClicks(editor.control(ui::ids::tag_editor::V2Album), QStringLiteral("Album Y (v2)"));
    execute();
    for (const std::string& name : StartNames) {
      Tags t = ReadTags(folder + "/" + name);
      QVERIFY2(t.v1.present && t.v2.present, name.c_str());
      QCOMPARE(Q(t.v1.album), QStringLiteral("Album Y"));
      QCOMPARE(Q(t.v1.year), QStringLiteral("2024"));
      QCOMPARE(Q(t.v2.text[tags::SlotAlbum]), QStringLiteral("Album Y (v2)"));
      QCOMPARE(Q(t.v1.title), QString());  // fields not locked stay as they were
    }

    // 2. Tags from names into both tags.
    w.ShowPage(2);
    ui::Page& fromNames = w.page(2);
    QComboBox* parseMask = fromNames.controlAs<QComboBox>(ui::ids::shared::Mask);
    parseMask->setFocus();
    parseMask->lineEdit()->selectAll();
    QTest::keyClicks(parseMask->lineEdit(), QStringLiteral("%0 - %2 - %1"));
    fromNames.controlAs<QComboBox>(ui::ids::shared::TagSource)->setCurrentIndex(2);
    QCOMPARE(fromNames.text(ui::ids::tag_editor::V1Title),
             std::string("Sixth"));  // the focused file's preview
    execute();
    for (std::size_t i = 0; i < StartNames.size(); ++i) {
      Tags t = ReadTags(folder + "/" + StartNames[i]);
      const std::string stem = StartNames[i].substr(0, StartNames[i].size() - 4);
      const std::string artist = stem.substr(5, stem.find(" - ", 5) - 5);
      const std::string title = stem.substr(stem.rfind(" - ") + 3);
      QCOMPARE(Q(t.v1.title), Q(title));
      QCOMPARE(Q(t.v1.artist), Q(artist));
      QCOMPARE(t.v1.track, static_cast<std::uint32_t>(i + 1));
      QCOMPARE(Q(t.v2.text[tags::SlotTitle]), Q(title));
      // The file's values are kept, read from ID3v2 first.
      QCOMPARE(Q(t.v1.album), QStringLiteral("Album Y (v2)"));
      QCOMPARE(Q(t.v1.year), QStringLiteral("2024"));
    }

    // 3. Rename by mask, from the tags just written.
    w.ShowPage(1);
    ui::Page& rename = w.page(1);
    QComboBox* mask = rename.controlAs<QComboBox>(ui::ids::shared::Mask);
    mask->setFocus();
    mask->lineEdit()->selectAll();
    QTest::keyClicks(mask->lineEdit(), QStringLiteral("%2 - %1 (%4)"));
    auto& model = static_cast<ui::RenamePage&>(rename).Controller().PreviewModel();
    QCOMPARE(model.rowCount(), static_cast<int>(StartNames.size()));
    QCOMPARE(model.index(0, 2).data().toString(), QStringLiteral("Alpha - First (2024)"));
    execute();
    QVERIFY(ListNames(folder) == (std::vector<std::string>{
                                 "Alpha - First (2024).mp3", "Beta - Second (2024).mp3",
                                 "Delta - Fourth (2024).mp3", "Epsilon - Fifth (2024).mp3",
                                 "Gamma - Third (2024).mp3", "Zeta - Sixth (2024).mp3"}));
    // The list and the preview follow the new names.
    QCOMPARE(w.window.Folders().Files().entries.size(), StartNames.size() + 1);
    QCOMPARE(Q(ReadTags(folder + "/Zeta - Sixth (2024).mp3").v1.title), QStringLiteral("Sixth"));

    // 4. Rename from a list: one line per file in list order.
    selectAll();
    w.ShowPage(3);
    ui::Page& names = w.page(3);
    auto* start = names.controlAs<QLineEdit>(ui::ids::shared::Start);
    start->setFocus();
    start->selectAll();
    QTest::keyClicks(start, QStringLiteral("1"));
    auto* text = names.controlAs<QPlainTextEdit>(ui::ids::names_list::NamesText);
    text->setFocus();
    // Five lines for six files.
    for (const char* line : {"a", "b", "c", "d"}) {
      QTest::keyClicks(text, QString::fromLatin1(line));
      QTest::keyClick(text, Qt::Key_Return);
    }
    QTest::keyClicks(text, QStringLiteral("e"));
    QTest::mouseClick(names.control(ui::ids::names_list::NumberLines),
                      Qt::LeftButton);  // number them: "1. a" ...
    execute();
    QVERIFY(ListNames(folder) == (std::vector<std::string>{"1. a.mp3", "2. b.mp3", "3. c.mp3",
                                                       "4. d.mp3", "5. e.mp3",
                                                       "Zeta - Sixth (2024).mp3"}));
    // Renaming moved no bytes: the tags are still there.
    Tags last = ReadTags(folder + "/1. a.mp3");
    QCOMPARE(Q(last.v1.title), QStringLiteral("First"));
    QCOMPARE(Q(last.v2.text[tags::SlotAlbum]), QStringLiteral("Album Y (v2)"));
  }
};

QTEST_MAIN(PagesFullRunTest)
#include "pages_full_run_test.moc"
