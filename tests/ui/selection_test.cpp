// SPDX-License-Identifier: GPL-3.0-or-later
// Every way of changing the file list's selection reaches the page shown,
// and execute acts on exactly the files that are selected, as the page
// showed them. Driven through mouse clicks with modifiers and keys on the
// offscreen platform; the files are read back from the disk.

#include <QAbstractButton>
#include <QPlainTextEdit>
#include <QSignalSpy>

#include <functional>
#include <cstdio>
#include <map>
#include <set>

#include "jobs/tag_cache.h"
#include "tags/tag_v1.h"
#include "tags/tag_v2.h"
#include "tests/ui/pages_fixture.h"
#include "ui/status_texts.h"
#include "ui/page_rename.h"
#include "ui/rename_controller.h"
#include "ui/rename_preview_model.h"

using namespace vorel;
using namespace vorel::pagetest;

namespace {

// Four files, each with its own ID3v2 title and artist and an ID3v1 tag
// holding a genre and a comment, so a file written with another file's
// fields shows it in every frame.
const std::vector<std::string> kNames = {"01 Alpha.mp3", "02 Beta.mp3", "03 Gamma.mp3",
                                         "04 Delta.mp3"};

// Writes the files of kNames into a fresh folder and keeps their bytes. File number n = i + 1
// carries n in its texts, so "03 Gamma.mp3" holds "title 3", "artist 3" and "note 3" in ID3v2 and
// "v1 title 3" with genre 12 in ID3v1. The two tags differ in title and comment, so a value taken
// from the wrong one is noticed.
struct Disc {
  explicit Disc(const TempHome& home) : folder(home.MakeFolder("disc")) {
    for (std::size_t i = 0; i < kNames.size(); ++i) {
      const std::string n = std::to_string(i + 1);
      V1Fields v1{"v1 title " + n, "v1 artist " + n, "", "200" + n, "comment " + n,
                  static_cast<int>(i + 1), static_cast<int>(10 + i)};
      WriteFile(folder + "/" + kNames[i],
                V2Tag({{"TIT2", "title " + n}, {"TPE1", "artist " + n}, {"COMM", "note " + n}}) +
                    MpegFrames(6) + Id3v1Block(v1));
      // Read back from the disk, not kept from the write, so the later comparisons set file
      // against file. A file outside the selection must still equal these bytes after execute.
      before[kNames[i]] = ReadFile(folder + "/" + kNames[i]);
    }
  }
  std::string Path(const std::string& name) const { return folder + "/" + name; }

  std::string folder;
  std::map<std::string, std::string> before;
};

// Gives nullopt when the tag cannot be read, so a comparison with an expected text fails there
// instead of passing on an empty string.
std::optional<std::string> V2Text(const std::string& path, std::size_t slot) {
  tags::TagV2 tag;
  if (!tags::ReadTagV2(tag, path, {})) return std::nullopt;
  return tag.text[slot];
}

QTreeView* List(Window& w) { return w.window.Folders().FileListView(); }

// The point is in viewport coordinates, so it belongs with events sent to viewport(). The scroll
// comes before visualRect, since a row outside the view would give a point that a click cannot
// reach.
QPoint RowCentre(Window& w, int row) {
  QTreeView* view = List(w);
  const QModelIndex at = view->model()->index(row, 0);
  view->scrollTo(at);
  return view->visualRect(at).center();
}

// An item view takes mouse events on its viewport and keys on the view itself, which is why this
// sends to viewport() and Key sends to the tree view.
void ClickRow(Window& w, const std::string& name, Qt::KeyboardModifiers modifiers = {}) {
  QTest::mouseClick(List(w)->viewport(), Qt::LeftButton, modifiers,
                    RowCentre(w, w.EntryIndex(name)));
}

void Key(Window& w, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
  QTest::keyClick(List(w), key, modifiers);
}

// Presses the mouse on one entry, drags it over the next ones and lets go
// on the last.
void DragOver(Window& w, const std::string& from, const std::string& to) {
  QWidget* viewport = List(w)->viewport();
  // Both points are taken before the button goes down, so no scrolling by RowCentre falls into the
  // drag. They fit together as long as both rows are in view at once.
  const QPoint start = RowCentre(w, w.EntryIndex(from));
  const QPoint end = RowCentre(w, w.EntryIndex(to));
  QTest::mousePress(viewport, Qt::LeftButton, {}, start);
  // Moves in quarters of the way, so the view sees a drag through the rows between and not a
  // single jump. Over 40 pixels the stops are 10, 20, 30 and 40, the last being the release point.
  for (int step = 1; step <= 4; ++step) {
    QTest::mouseMove(viewport, start + (end - start) * step / 4);
  }
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, end);
}

// Reads the entries behind the list and not the view's own selection, so it shows whether the
// gesture got through to them. Entries of another kind are left out, since control A may select
// more than files. The set sorts by name, which for kNames is also the list order.
std::set<std::string> SelectedFiles(Window& w) {
  std::set<std::string> out;
  for (const auto& e : w.window.Folders().Files().entries) {
    if (e.selected && e.kind == jobs::KindFile) out.insert(e.text);
  }
  return out;
}

// A change of the selection as the user makes it; the files it leaves
// selected; the one the page then shows.
struct Gesture {
  const char* name;
  // Runs on a newly opened window in each test, so it has to build its starting selection itself
  // and may not count on an earlier gesture.
  std::function<void(Window&)> make;
  std::set<std::string> selected;
  std::string focused;  // empty: no file
};

// Built once, on the first call, and shared by the tests that take their rows from GestureRows.
// The reference stays valid until the program ends, so a test may hold a Gesture from it while it
// runs.
const std::vector<Gesture>& Gestures() {
  static const std::vector<Gesture> table = {
      {"click on an entry that is already selected",
       [](Window& w) {
         Key(w, Qt::Key_A, Qt::ControlModifier);
         ClickRow(w, kNames[1]);
       },
       {kNames[1]},
       kNames[1]},
      {"control click deselects the focused entry",
       [](Window& w) {
         Key(w, Qt::Key_A, Qt::ControlModifier);
         // After control A this takes 04 out again. The page cannot stay on a file that is no
         // longer selected, so 03, the nearest one left, is expected.
         ClickRow(w, kNames[3], Qt::ControlModifier);
       },
       {kNames[0], kNames[1], kNames[2]},
       kNames[2]},
      {"control click deselects another entry",
       [](Window& w) {
         ClickRow(w, kNames[0]);
         ClickRow(w, kNames[2], Qt::ControlModifier);
         // The last click lands on 01 but removes it, so the page has to show 03, the file still
         // selected, and not the entry just clicked.
         ClickRow(w, kNames[0], Qt::ControlModifier);
       },
       {kNames[2]},
       kNames[2]},
      {"control click adds an entry",
       [](Window& w) {
         ClickRow(w, kNames[0]);
         ClickRow(w, kNames[2], Qt::ControlModifier);
       },
       {kNames[0], kNames[2]},
       kNames[2]},
      {"shift click selects a range",
       [](Window& w) {
         ClickRow(w, kNames[3]);
         // The range is built upwards from 04, and the page follows the end that was clicked, 02,
         // not the end where the range began.
         ClickRow(w, kNames[1], Qt::ShiftModifier);
       },
       {kNames[1], kNames[2], kNames[3]},
       kNames[1]},
      {"shift click shrinks a range",
       [](Window& w) {
         ClickRow(w, kNames[0]);
         ClickRow(w, kNames[3], Qt::ShiftModifier);
         // The second shift click is measured from the first plain click on 01, not from 04, so
         // the range 01 to 04 becomes 01 to 02.
         ClickRow(w, kNames[1], Qt::ShiftModifier);
       },
       {kNames[0], kNames[1]},
       kNames[1]},
      {"arrow key moves the selection",
       [](Window& w) {
         ClickRow(w, kNames[0]);
         Key(w, Qt::Key_Down);
       },
       {kNames[1]},
       kNames[1]},
      {"shift arrow extends, shift arrow back shrinks",
       [](Window& w) {
         ClickRow(w, kNames[1]);
         Key(w, Qt::Key_Down, Qt::ShiftModifier);
         Key(w, Qt::Key_Down, Qt::ShiftModifier);
         // From 02 the two steps down reach 04, and this step up gives 04 back, which leaves 02
         // and 03 with 03 current.
         Key(w, Qt::Key_Up, Qt::ShiftModifier);
       },
       {kNames[1], kNames[2]},
       kNames[2]},
      {"control space toggles the current entry",
       [](Window& w) {
         ClickRow(w, kNames[0]);
         // With control held, the arrow moves the current entry and leaves the selection alone.
         // Two steps reach 03, and the space then adds it to 01 without touching 02.
         Key(w, Qt::Key_Down, Qt::ControlModifier);
         Key(w, Qt::Key_Down, Qt::ControlModifier);
         Key(w, Qt::Key_Space, Qt::ControlModifier);
       },
       {kNames[0], kNames[2]},
       kNames[2]},
      {"dragging over entries",
       [](Window& w) {
         // Selects 04 first, so the row also shows that a drag begun elsewhere replaces the old
         // selection and does not add to it.
         ClickRow(w, kNames[3]);
         DragOver(w, kNames[0], kNames[2]);
       },
       {kNames[0], kNames[1], kNames[2]},
       kNames[2]},
      {"select none with control D",
       [](Window& w) {
         Key(w, Qt::Key_A, Qt::ControlModifier);
         Key(w, Qt::Key_D, Qt::ControlModifier);
       },
       {},
       ""},
      {"select none with the button",
       [](Window& w) {
         Key(w, Qt::Key_A, Qt::ControlModifier);
         QTest::mouseClick(w.window.Operations().control(ui::ids::operations::DeselectAll),
                           Qt::LeftButton);
       },
       {},
       ""},
      {"control click deselects the only file",
       [](Window& w) {
         ClickRow(w, kNames[1]);
         ClickRow(w, kNames[1], Qt::ControlModifier);
       },
       {},
       ""},
  };
  return table;
}

void GestureRows() {
  QTest::addColumn<int>("gesture");
  // A row carries the index into Gestures() and not the Gesture itself, because an int needs no
  // registration as a test data type. The tests fetch it and look the gesture up again.
  for (std::size_t i = 0; i < Gestures().size(); ++i) {
    QTest::newRow(Gestures()[i].name) << static_cast<int>(i);
  }
}

// Presses execute with the mouse and waits for the job to end.
void ClickExecute(Window& w) {
  QTest::mouseClick(w.window.Operations().control(ui::ids::operations::Execute), Qt::LeftButton);
  // Waits at most 500 times 10 ms, about five seconds, and lets events run meanwhile so the job
  // can report its end. A job that takes longer raises no error here; the checks on the files that
  // follow would show it.
  for (int i = 0; i < 500 && w.window.Operations().JobRunning(); ++i) QTest::qWait(10);
  QApplication::processEvents();
}

std::vector<std::string> FilesInFolder(const std::string& folder) {
  std::vector<std::string> names = ListNames(folder);
  // A folder is read in no fixed order, so the names are sorted here and the expected lists are
  // sorted the same way before the two are compared.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

class SelectionTest : public QObject {
  Q_OBJECT

 private slots:

  void tagEditorShowsTheFocusedFileAndWritesOnlyTheSelected_data() { GestureRows(); }
  void tagEditorShowsTheFocusedFileAndWritesOnlyTheSelected() {
    QFETCH(int, gesture);
    const Gesture& g = Gestures()[static_cast<std::size_t>(gesture)];
    TempHome home;
    Disc disc(home);
    // Declared after home and disc, so it is destroyed first, while the objects that own its paths
    // still exist. The files must be written before it opens the folder.
    Window w(home.Path("Vorel.ini"), disc.folder);
    ui::Page& page = w.page(0);
    g.make(w);
    // Checks the gesture itself before anything built on it, so a click that missed its row fails
    // here and not as a puzzling difference in the files.
    QCOMPARE(SelectedFiles(w), g.selected);

    if (g.focused.empty()) {
      QCOMPARE(QString::fromStdString(page.text(ui::ids::tag_editor::V2Title)), QString());
    } else if (g.selected.size() > 1) {
      // Several files: their titles differ, so the field is empty and says so.
      QCOMPARE(QString::fromStdString(page.text(ui::ids::tag_editor::V2Title)), QString());
      // The field is also empty when no file is selected, so the placeholder is what tells
      // differing values from no file at all. As the fields name no file here, the focused one is
      // asked of the folder panel below.
      QCOMPARE(page.controlAs<QLineEdit>(ui::ids::tag_editor::V2Title)->placeholderText(),
               QString::fromStdString(
                   ui::StatusText(w.window.Operations().Pack(), ui::StatusKey::DifferentValues)));
      QCOMPARE(w.window.Folders().FocusedFile().value(), disc.Path(g.focused));
    } else {
      // The page shows the focused file in every field, not the one shown before.
      const std::string n = g.focused.substr(1, 1);
      QCOMPARE(page.text(ui::ids::tag_editor::V2Title), "title " + n);
      QCOMPARE(page.text(ui::ids::tag_editor::V2Artist), "artist " + n);
      QCOMPARE(page.text(ui::ids::tag_editor::V2Comm), "note " + n);
      QCOMPARE(page.text(ui::ids::tag_editor::V1Title), "v1 title " + n);
      QCOMPARE(page.text(ui::ids::tag_editor::V1Comm), "comment " + n);
      QCOMPARE(w.window.Folders().FocusedFile().value(), disc.Path(g.focused));
    }
    // A locked new title for every selected file; the rest stays theirs.
    QTest::mouseClick(page.control(ui::ids::tag_editor::V2TitleLock), Qt::LeftButton);
    // Makes sure the click switched the lock on, since a lock already on would have been switched
    // off by it.
    QVERIFY(page.isChecked(ui::ids::tag_editor::V2TitleLock));
    auto* title = page.controlAs<QLineEdit>(ui::ids::tag_editor::V2Title);
    // With one file selected the field already holds its title, and typing without this would add
    // to "title 3" instead of replacing it.
    title->selectAll();
    QTest::keyClicks(title, QStringLiteral("New title"));
    ClickExecute(w);

    for (std::size_t i = 0; i < kNames.size(); ++i) {
      const std::string path = disc.Path(kNames[i]);
      const std::string n = std::to_string(i + 1);
      if (!g.selected.count(kNames[i])) {
        // Compares whole files, so even a rewrite with the same fields but another layout counts
        // as a change. On a failure the name is printed, not the bytes.
        QVERIFY2(ReadFile(path) == disc.before[kNames[i]], kNames[i].c_str());
        continue;
      }
      QCOMPARE(V2Text(path, tags::SlotTitle), std::optional<std::string>("New title"));
      QCOMPARE(V2Text(path, tags::SlotArtist), std::optional<std::string>("artist " + n));
      QCOMPARE(V2Text(path, tags::SlotComment), std::optional<std::string>("note " + n));
      // The new title was typed into the ID3v2 field alone, so the ID3v1 title must still be the
      // file's own. For the third file that means "v1 title 3", "comment 3" and genre 12.
      tags::TagV1 v1;
      QVERIFY(tags::ReadTagV1(v1, path, {}));
      QVERIFY(v1.present);
      QCOMPARE(v1.title, "v1 title " + n);
      QCOMPARE(v1.comment, "comment " + n);
      QCOMPARE(static_cast<int>(v1.genre), static_cast<int>(10 + i));
    }
  }

  void renamePreviewHoldsTheSelectedFilesAndExecuteRenamesThem_data() { GestureRows(); }
  void renamePreviewHoldsTheSelectedFilesAndExecuteRenamesThem() {
    QFETCH(int, gesture);
    const Gesture& g = Gestures()[static_cast<std::size_t>(gesture)];
    TempHome home;
    Disc disc(home);
    Window w(home.Path("Vorel.ini"), disc.folder);
    w.ShowPage(1);
    ui::Page& page = w.page(1);
    // Source and mask are set before the gesture, so the preview has to follow the change of the
    // selection and is not simply made afterwards.
    page.controlAs<QComboBox>(ui::ids::shared::TagSource)->setCurrentIndex(1);  // ID3v2
    page.controlAs<QComboBox>(ui::ids::shared::Mask)->setEditText(QStringLiteral("%1 (%2)"));
    g.make(w);
    QCOMPARE(SelectedFiles(w), g.selected);

    // The preview lists exactly the selected files, in list order.
    auto& model = static_cast<ui::RenamePage&>(page).Controller().PreviewModel();
    std::vector<std::string> shown;
    std::map<std::string, std::string> newNames;
    for (int row = 0; row < model.rowCount(); ++row) {
      const std::string oldName = model.index(row, 1).data().toString().toStdString();
      // Columns 1 and 2 of the preview hold the old and the new name without the extension, so it
      // is added here to match the names in kNames.
      shown.push_back(oldName + ".mp3");
      newNames[oldName + ".mp3"] = model.index(row, 2).data().toString().toStdString();
    }
    // Compares as lists, so a wrong order or a file shown twice fails too. The set's order can
    // stand for the list's because the names begin with 01 to 04.
    QCOMPARE(shown, std::vector<std::string>(g.selected.begin(), g.selected.end()));

    ClickExecute(w);
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < kNames.size(); ++i) {
      const std::string n = std::to_string(i + 1);
      if (g.selected.count(kNames[i])) {
        QCOMPARE(newNames[kNames[i]], "title " + n + " (artist " + n + ")");
        expected.push_back("title " + n + " (artist " + n + ").mp3");
        // The bytes must be those of the file that had the old name: "title 3 (artist 3).mp3" must
        // hold what "03 Gamma.mp3" held. This catches names swapped between files, which a list of
        // names alone would not.
        QCOMPARE(ReadFile(disc.Path(expected.back())), disc.before[kNames[i]]);
      } else {
        expected.push_back(kNames[i]);
      }
    }
    std::sort(expected.begin(), expected.end());
    QCOMPARE(FilesInFolder(disc.folder), expected);
  }

  void tagsFromNamesPreviewsTheFocusedFileAndWritesOnlyTheSelected_data() { GestureRows(); }
  void tagsFromNamesPreviewsTheFocusedFileAndWritesOnlyTheSelected() {
    QFETCH(int, gesture);
    const Gesture& g = Gestures()[static_cast<std::size_t>(gesture)];
    TempHome home;
    Disc disc(home);
    Window w(home.Path("Vorel.ini"), disc.folder);
    w.ShowPage(2);
    ui::Page& page = w.page(2);
    page.controlAs<QComboBox>(ui::ids::shared::TagSource)->setCurrentIndex(1);  // ID3v2
    page.controlAs<QComboBox>(ui::ids::shared::Mask)->setEditText(QStringLiteral("%0 %1"));
    page.controlAs<QComboBox>(ui::ids::tags_from_names::Method)
        ->setCurrentIndex(1);  // the name before the file's values
    g.make(w);
    QCOMPARE(SelectedFiles(w), g.selected);
    if (g.focused.empty()) {
      QCOMPARE(page.text(ui::ids::tag_editor::V1Title), std::string());
    } else {
      // The preview parses the focused file's name: "03 Gamma" gives 03 and Gamma.
      QCOMPARE(QString::fromStdString(page.text(ui::ids::tag_editor::V1Track)),
               QString::fromStdString(g.focused.substr(0, 2)));
      // The 7 is the three characters of "03 " plus the four of ".mp3". "03 Gamma.mp3" has 12
      // characters, so 5 are taken from position 3, which gives "Gamma". The preview is read from
      // the V1 fields, while the result is checked in the ID3v2 tag.
      QCOMPARE(QString::fromStdString(page.text(ui::ids::tag_editor::V1Title)),
               QString::fromStdString(g.focused.substr(3, g.focused.size() - 7)));
    }

    ClickExecute(w);
    for (std::size_t i = 0; i < kNames.size(); ++i) {
      const std::string path = disc.Path(kNames[i]);
      if (!g.selected.count(kNames[i])) {
        QVERIFY2(ReadFile(path) == disc.before[kNames[i]], kNames[i].c_str());
        continue;
      }
      QCOMPARE(V2Text(path, tags::SlotTitle), kNames[i].substr(3, kNames[i].size() - 7));
      QCOMPARE(V2Text(path, tags::SlotTrack), kNames[i].substr(0, 2));
    }
  }

  void namesListRenamesTheSelectedFilesInListOrder_data() { GestureRows(); }
  void namesListRenamesTheSelectedFilesInListOrder() {
    QFETCH(int, gesture);
    const Gesture& g = Gestures()[static_cast<std::size_t>(gesture)];
    TempHome home;
    Disc disc(home);
    Window w(home.Path("Vorel.ini"), disc.folder);
    w.ShowPage(3);
    auto* names = w.page(3).controlAs<QPlainTextEdit>(ui::ids::names_list::NamesText);
    QVERIFY(names != nullptr);
    names->setFocus();
    QTest::keyClicks(names, QStringLiteral("first"));
    QTest::keyClick(names, Qt::Key_Return);
    QTest::keyClicks(names, QStringLiteral("second"));
    QTest::keyClick(names, Qt::Key_Return);
    QTest::keyClicks(names, QStringLiteral("third"));
    g.make(w);
    QCOMPARE(SelectedFiles(w), g.selected);

    ClickExecute(w);
    // Three lines are enough because no gesture in the table leaves more than three files
    // selected. One that left all four would need a fourth line here and in the typed text, or
    // lines would be read past its end.
    const char* lines[] = {"first", "second", "third"};
    std::vector<std::string> expected;
    std::size_t line = 0;
    for (const std::string& name : kNames) {
      // A file outside the selection uses up no line. With 01 and 03 selected, 01 becomes
      // "first.mp3", 03 becomes "second.mp3" and "third" is left over.
      if (g.selected.count(name)) {
        expected.push_back(std::string(lines[line++]) + ".mp3");
        QCOMPARE(ReadFile(disc.Path(expected.back())), disc.before[name]);
      } else {
        expected.push_back(name);
      }
    }
    std::sort(expected.begin(), expected.end());
    QCOMPARE(FilesInFolder(disc.folder), expected);
  }

  // With many files selected, keys typed into the mask make only the rows
  // the table shows; Execute renames every file as its row says, the
  // random numbers included, and the rows shown are the names given.
  void renamePreviewMakesTheShownRowsAndExecuteRenamesEveryFile() {
    TempHome home;
    const std::string folder = home.MakeFolder("many");
    const int count = 600;
    for (int i = 0; i < count; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "%03d.mp3", i);
      // The title has no leading zeros while the file name has: 042.mp3 gets "t42". Each title is
      // different, so a renamed file can be traced back to its old name.
      WriteFile(folder + "/" + name, V2Tag({{"TIT2", "t" + std::to_string(i)}}) + MpegFrames(2));
    }
    Window w(home.Path("Vorel.ini"), folder);
    w.ShowPage(1);
    ui::Page& page = w.page(1);
    page.controlAs<QComboBox>(ui::ids::shared::TagSource)->setCurrentIndex(1);  // ID3v2
    auto* random = page.controlAs<QAbstractButton>(ui::ids::rename::Random);
    // Switches the button off first if it is on, so the next click turns it on whatever state it
    // started in.
    if (random->isChecked()) QTest::mouseClick(random, Qt::LeftButton);
    QTest::mouseClick(random, Qt::LeftButton);
    QVERIFY(random->isChecked());
    List(w)->setFocus();
    Key(w, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(w.window.Folders().SelectedFileCount(), std::size_t(count));

    QComboBox* mask = page.controlAs<QComboBox>(ui::ids::shared::Mask);
    mask->setFocus();
    mask->lineEdit()->selectAll();
    QTest::keyClicks(mask->lineEdit(), QStringLiteral("%7 %1"));
    // Runs the event loop for a moment so the table can paint and ask for its rows. The model then
    // counts all 600 rows but has made fewer than 100 of them.
    QTest::qWait(20);
    auto& model = static_cast<ui::RenamePage&>(page).Controller().PreviewModel();
    QCOMPARE(model.rowCount(), count);
    QVERIFY2(model.MadeRowCount() > 0, "the table shows its first rows");
    QVERIFY2(model.MadeRowCount() < 100, std::to_string(model.MadeRowCount()).c_str());

    // The next key reports a change of the rows the table shows, not of
    // all 600, and the table shows the new names.
    auto* table = page.controlAs<QTreeView>(ui::ids::rename::Preview);
    // Set up after the first mask was typed, so it records the changes caused by the next key and
    // none from before.
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    QTest::keyClicks(mask->lineEdit(), QStringLiteral("x"));
    QTest::qWait(20);
    QVERIFY(!changes.isEmpty());
    const QModelIndex firstShown = table->indexAt(QPoint(1, 1));
    for (const QList<QVariant>& change : changes) {
      const int top = change[0].toModelIndex().row();
      const int bottom = change[1].toModelIndex().row();
      // The reported range must begin at or above the first row shown and span fewer than 100
      // rows: 0 to 30 passes, 0 to 599 does not.
      QVERIFY2(top <= firstShown.row() && bottom - top < 100,
               (std::to_string(top) + " to " + std::to_string(bottom)).c_str());
    }
    QVERIFY(firstShown.sibling(firstShown.row(), 2).data().toString().endsWith(QStringLiteral("x")));
    // Takes the "x" away again, so the names read below and given by execute follow the mask "%7
    // %1".
    QTest::keyClick(mask->lineEdit(), Qt::Key_Backspace);
    QTest::qWait(20);

    std::map<std::string, std::string> shown;  // old name -> new name
    // Rows 300 and 599 lie far below the first rows shown, so they test that a name asked for late
    // still carries the number execute will give.
    for (int row : {0, 1, 2, 300, count - 1}) {
      shown[model.index(row, 1).data().toString().toStdString()] =
          model.index(row, 2).data().toString().toStdString();
    }
    ClickExecute(w);
    std::set<int> numbers;
    std::set<std::string> titles;
    for (const std::string& name : FilesInFolder(folder)) {
      const std::size_t blank = name.find(' ');
      // A file that kept its old name, such as 042.mp3, has no blank and fails here, before
      // std::stoi is given text that may be no number.
      QVERIFY2(blank != std::string::npos, name.c_str());
      numbers.insert(std::stoi(name.substr(0, blank)));
      titles.insert(name.substr(blank + 1));
    }
    // 600 different numbers with 1 as the smallest and 600 as the largest leave no gap and no
    // repeat, whatever order they were dealt in.
    QCOMPARE(numbers.size(), std::size_t(count));
    // Numbered from 1 (the default start).
    QCOMPARE(*numbers.begin(), 1);
    QCOMPARE(*numbers.rbegin(), count);
    QCOMPARE(titles.size(), std::size_t(count));
    for (const auto& [oldName, newName] : shown) {
      // std::stoi reads "042" as decimal 42, which gives back the title "t42" that was written
      // into that file.
      const std::string title = "t" + std::to_string(std::stoi(oldName));
      QCOMPARE(newName.substr(newName.find(' ') + 1), title);
      QVERIFY2(testsupport::Exists(folder + "/" + newName + ".mp3"), newName.c_str());
    }
  }
};

QTEST_MAIN(SelectionTest)
#include "selection_test.moc"
