// SPDX-License-Identifier: GPL-3.0-or-later
// Undo in the window: Control+Z and the status bar's Undo button put back
// the last run after a restart, byte for byte; a file changed since is named
// and left alone; a run that cannot be recorded says so when it ends.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <sys/stat.h>

#include <map>
#include <memory>

#include "config/language_pack.h"
#include "jobs/tag_cache.h"
#include "platform/undo_store.h"
#include "tests/support/env.h"
#include "tests/ui/pages_fixture.h"
#include "ui/status_bar.h"
#include "ui/status_texts.h"
#include "ui/undo_controller.h"

namespace vorel {
namespace {

using namespace pagetest;
using Files = std::map<std::string, std::string>;

// Reads each entry directly in the folder into a map from file name to whole content. Two equal
// maps therefore mean the same names with the same bytes, so a rename shows up as well as an edit.
// The map sorts by name, which keeps the comparison free of the order the directory is read in.
Files Snapshot(const std::string& folder) {
  Files files;
  for (const auto& entry : fs::directory_iterator(folder))
    files[entry.path().filename().string()] = ReadFile(entry.path().string());
  return files;
}

QString Text(const config::LanguagePack& pack, ui::UndoKey key) {
  return QString::fromStdString(ui::UndoText(pack, key));
}

// Runs a tag edit (an album for both files) or a rename by title through
// the window's controls.
void RunJob(Window& w, bool rename) {
  // Control+A selects all listed files, so one run covers them all and leaves one thing to undo.
  QWidget* list = w.window.Folders().FileListView();
  list->setFocus();
  QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
  if (rename) {
    w.ShowPage(1);
    auto* mask = w.page(1).controlAs<QComboBox>(ui::ids::shared::Mask);
    mask->setFocus();
    // Selecting first makes the typed mask replace the text already in the box instead of being
    // inserted into it.
    mask->lineEdit()->selectAll();
    QTest::keyClicks(mask->lineEdit(), QStringLiteral("%1"));
  } else {
    QTest::keyClicks(w.page(0).control(ui::ids::tag_editor::V2Album), QStringLiteral("Album"));
  }
  QTest::mouseClick(w.window.Operations().control(ui::ids::operations::Execute), Qt::LeftButton);
  // The run goes on after the click returns, so this keeps the event loop turning until the job
  // ends, for 30 seconds at the most.
  QTRY_VERIFY_WITH_TIMEOUT(!w.window.Operations().JobRunning(), 30000);
  QApplication::processEvents();
}

// Unlike RunJob, this waits for no job: the tests read the disk right after it, so they rely on
// the undo being finished once the pending events are handled.
void PressUndo(Window& w, bool byKey) {
  if (byKey) {
    QTest::keyClick(&w.window, Qt::Key_Z, Qt::ControlModifier);
  } else {
    QTest::mouseClick(w.window.Undo().Button(), Qt::LeftButton);
  }
  QApplication::processEvents();
}

}  // namespace

class UndoWindowTest : public QObject {
  Q_OBJECT

 private slots:

  void theLastRunIsUndoneAfterARestart_data() {
    QTest::addColumn<bool>("rename");
    QTest::addColumn<bool>("byKey");
    QTest::newRow("tag edit, Ctrl+Z") << false << true;
    QTest::newRow("tag edit, button") << false << false;
    QTest::newRow("rename, Ctrl+Z") << true << true;
  }
  void theLastRunIsUndoneAfterARestart() {
    QFETCH(bool, rename);
    QFETCH(bool, byKey);
    TempHome home;
    // Set before the first window exists and declared ahead of both, so it outlives them: the undo
    // records of both windows go to the temporary home, not to the user's own state folder.
    const testsupport::ScopedEnv state("XDG_STATE_HOME", home.Path("state").c_str());
    const std::string folder = home.MakeFolder("music");
    // The two files differ in title and in frame count (4 and 3), so contents put back under the
    // wrong name would not compare equal.
    WriteFile(folder + "/a.mp3", V2Tag({{"TIT2", "One"}}) + MpegFrames(4));
    WriteFile(folder + "/b.mp3", V2Tag({{"TIT2", "Two"}}) + MpegFrames(3));
    const Files before = Snapshot(folder);
    {
      // The inner scope destroys this window after the run, which stands for the restart. The next
      // window can learn of the run only from what is on disk.
      Window w(home.Path("Vorel.ini"), folder);
      RunJob(w, rename);
    }
    // Guards the test itself: had the run changed nothing, the comparison after the undo would
    // pass without any undo.
    QVERIFY(Snapshot(folder) != before);

    Window w(home.Path("Vorel.ini"), folder);
    const config::LanguagePack& pack = w.window.Operations().Pack();
    PressUndo(w, byKey);
    QCOMPARE(Snapshot(folder), before);
    // The whole message is compared, so it must hold the count of 2 files and no part about files
    // left alone.
    QCOMPARE(w.window.Status().Message()->text(), Text(pack, ui::UndoKey::PutBackCount).arg(2));
    ui::UndoOutcomeList* outcome = w.window.Undo().Outcome();
    QVERIFY(outcome->isVisible());
    // One line is expected for each file; skipping empty parts keeps a final line break from
    // counting as a third.
    const QStringList lines = outcome->Text()->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    for (const QString& line : lines) QVERIFY2(line.startsWith(Text(pack, ui::UndoKey::PutBack)), qPrintable(line));
    // The list shows the files by their names again.
    QVERIFY(w.EntryIndex("a.mp3") >= 0);
    QVERIFY(w.EntryIndex("b.mp3") >= 0);

    // The run left the record (Control+Z works in the list too).
    PressUndo(w, byKey);
    // A second undo must not repeat or reverse the first: it reports nothing to undo, and the
    // files stay as they were.
    QCOMPARE(w.window.Status().Message()->text(), Text(pack, ui::UndoKey::NothingToUndo));
    QCOMPARE(Snapshot(folder), before);
  }

  void aFileChangedSinceTheRunIsNamedAndLeftAlone() {
    TempHome home;
    const testsupport::ScopedEnv state("XDG_STATE_HOME", home.Path("state").c_str());
    const std::string folder = home.MakeFolder("music");
    WriteFile(folder + "/a.mp3", V2Tag({{"TIT2", "One"}}) + MpegFrames(4));
    WriteFile(folder + "/b.mp3", V2Tag({{"TIT2", "Two"}}) + MpegFrames(3));
    const std::string a = ReadFile(folder + "/a.mp3");
    Window w(home.Path("Vorel.ini"), folder);
    const config::LanguagePack& pack = w.window.Operations().Pack();
    RunJob(w, false);
    // Another program gives b.mp3 other bytes.
    const std::string changed = V2Tag({{"TIT2", "Changed"}}) + MpegFrames(3);
    // Written after the run and before the undo. The title "Changed" differs both from the
    // original and from what the run left, so neither could be mistaken for it.
    WriteFile(folder + "/b.mp3", changed);

    PressUndo(w, true);
    QCOMPARE(ReadFile(folder + "/a.mp3"), a);
    QCOMPARE(ReadFile(folder + "/b.mp3"), changed);
    // One file of each kind: a.mp3 is put back and b.mp3 is left alone, so both counts are 1,
    // joined by a comma.
    QCOMPARE(w.window.Status().Message()->text(),
             Text(pack, ui::UndoKey::PutBackCount).arg(1) + QStringLiteral(", ") +
                 Text(pack, ui::UndoKey::LeftAloneCount).arg(1));
    const QString list = w.window.Undo().Outcome()->Text()->toPlainText();
    const QString reason = QString::fromStdString(
        ui::ReasonText(pack, Error::Of(Error::Code::ChangedByAnotherProgram)));
    // The line names the file by its full path between the outcome and the reason, so the user can
    // tell which file was kept and why.
    QVERIFY2(list.contains(Text(pack, ui::UndoKey::LeftAlone) + QStringLiteral(": ") +
                           QString::fromStdString(folder + "/b.mp3") + QStringLiteral(": ") + reason),
             qPrintable(list));
  }

  void aRunThatCannotBeRecordedSaysSo() {
    TempHome home;
    const testsupport::ScopedEnv state("XDG_STATE_HOME", home.Path("state").c_str());
    // Made before the run so that the folder is found already there. The mode is set by a separate
    // chmod because the umask would take bits away from the mode of a newly created folder; 0777
    // lets every user write to it, and the run is expected to refuse it.
    fs::create_directories(home.Path("state/vorel/undo"));
    ::chmod(home.Path("state/vorel/undo").c_str(), 0777);
    const std::string folder = home.MakeFolder("music");
    WriteFile(folder + "/a.mp3", V2Tag({{"TIT2", "One"}}) + MpegFrames(4));
    Window w(home.Path("Vorel.ini"), folder);
    const config::LanguagePack& pack = w.window.Operations().Pack();
    RunJob(w, false);
    const QString why = QString::fromStdString(
        ui::ReasonText(pack, Error::Of(Error::Code::UntrustedUndoFolder)));
    // Only the end of the message is checked, since the text about the run itself may come before
    // it.
    QVERIFY2(w.window.Status().Message()->text().endsWith(
                 Text(pack, ui::UndoKey::NotRecorded).arg(why)),
             qPrintable(w.window.Status().Message()->text()));
  }
};

}  // namespace vorel

// Supplies main with a QApplication, which the widgets need. The moc include has to follow because
// the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(vorel::UndoWindowTest)
#include "undo_window_test.moc"
