// SPDX-License-Identifier: GPL-3.0-or-later
// What the window says about a run: the status bar's count of written and
// failed files, the failure list with each file and its reason in the
// pack's language, and "cancelled" when Escape stops a run.

#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <functional>

#include "config/language_pack.h"
#include "jobs/tag_cache.h"
#include "tests/ui/pages_fixture.h"
#include "ui/status_bar.h"
#include "ui/status_texts.h"

namespace vorel {
namespace {

using namespace pagetest;

void SelectAllByKeyboard(Window& w) {
  QWidget* list = w.window.Folders().FileListView();
  list->setFocus();
  QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
}

void ClickExecute(Window& w) {
  QTest::mouseClick(w.window.Operations().control(ui::ids::operations::Execute), Qt::LeftButton);
  for (int i = 0; i < 3000 && w.window.Operations().JobRunning(); ++i) QTest::qWait(10);
  QApplication::processEvents();
}

QString Text(const config::LanguagePack& pack, ui::StatusKey key) {
  return QString::fromStdString(ui::StatusText(pack, key));
}

// "1 files written, 1 failed" in the pack's words.
QString WrittenAndFailed(const config::LanguagePack& pack, ui::StatusKey done, std::size_t changed,
                         std::size_t failed) {
  QString text = Text(pack, done).arg(changed);
  if (failed > 0) text += QStringLiteral(", ") + Text(pack, ui::StatusKey::Failed).arg(failed);
  return text;
}

// A small tmpfs at `path`, unmounted at the end; none when this process may
// not mount (not root).
class SmallDisk {
 public:
  SmallDisk(const std::string& path, const char* size) : path_(path) {
    fs::create_directories(path_);
    const std::string options = std::string("size=") + size;
    mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  // Fills the rest of the disk with one file.
  void Fill() const {
    std::FILE* f = std::fopen((path_ + "/filler").c_str(), "wb");
    if (!f) return;
    const std::string block(4096, 'x');
    while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
    }
    std::fclose(f);
  }

 private:
  std::string path_;
  bool mounted_ = false;
};

}  // namespace

class RunFeedbackTest : public QObject {
  Q_OBJECT

 private slots:

  // Each way a file fails shows in the status bar and the failure list,
  // with the file and the reason in the pack's language; the other file of
  // the run is written.
  void eachFailureIsCountedAndListedWithItsReason_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("read-only file") << 0;
    QTest::newRow("file deleted while selected") << 1;
    QTest::newRow("full disk") << 2;
    QTest::newRow("rename onto a taken name") << 3;
  }
  void eachFailureIsCountedAndListedWithItsReason() {
    QFETCH(int, kind);
    TempHome home;
    const std::string folder = home.MakeFolder("music");
    std::unique_ptr<SmallDisk> disk;
    std::string where = folder;
    if (kind == 2) {
      disk = std::make_unique<SmallDisk>(home.Path("small"), "96k");
      if (!disk->mounted()) QSKIP("no tmpfs can be mounted here (not root)");
      where = home.Path("small");
    }
    // "good.mp3" has a tag with room to change in place; "bad.mp3" is the
    // one that fails.
    WriteFile(where + "/good.mp3", V2Tag({{"TIT2", "Good"}}) + MpegFrames(4));
    WriteFile(where + "/bad.mp3", (kind == 2 ? std::string() : V2Tag({{"TIT2", "Bad"}})) + MpegFrames(4));
    // The name the rename gives "bad.mp3" (its title) is taken.
    if (kind == 3) WriteFile(where + "/Bad.mp3", MpegFrames(2));
    int expected = 0;
    switch (kind) {
      case 0:
        ::chmod((where + "/bad.mp3").c_str(), 0444);
        expected = EACCES;
        break;
      case 1: expected = ENOENT; break;
      case 2:
        disk->Fill();
        expected = ENOSPC;
        break;
      case 3: expected = EEXIST; break;
    }

    Window w(home.Path("Vorel.ini"), where);
    const config::LanguagePack& pack = w.window.Operations().Pack();
    ui::Page& editor = w.page(0);
    ui::StatusKey done = ui::StatusKey::Written;
    if (kind == 3) {
      // The rename page names each file by its title.
      w.SelectOnly("bad.mp3");
      w.AddToSelection("good.mp3");
      w.ShowPage(1);
      auto* mask = w.page(1).controlAs<QComboBox>(ui::ids::shared::Mask);
      mask->setFocus();
      mask->lineEdit()->selectAll();
      QTest::keyClicks(mask->lineEdit(), QStringLiteral("%1"));
      done = ui::StatusKey::Renamed;
    } else {
      SelectAllByKeyboard(w);
      if (kind == 1) fs::remove(where + "/bad.mp3");
      QTest::keyClicks(editor.control(ui::ids::tag_editor::V2Album), QStringLiteral("Album"));
    }
    ClickExecute(w);

    ui::StatusBar& status = w.window.Status();
    QCOMPARE(status.Message()->text(), WrittenAndFailed(pack, done, 1, 1));
    QVERIFY(status.FailuresButton()->isVisible());
    QTest::mouseClick(status.FailuresButton(), Qt::LeftButton);
    QVERIFY(status.Failures()->isVisible());
    const QString list = status.Failures()->Text()->toPlainText();
    const QString reason = QString::fromStdString(ui::ReasonText(pack, Error::FromErrno(expected)));
    QCOMPARE(list, QString::fromStdString(where + "/bad.mp3") + QStringLiteral(": ") + reason);
    // The list can be copied whole.
    QTest::mouseClick(status.Failures()->CopyButton(), Qt::LeftButton);
    QCOMPARE(QApplication::clipboard()->text(), list);
    if (kind == 0) ::chmod((where + "/bad.mp3").c_str(), 0644);
  }

  // Reasons come in the pack's language: Russian for the Russian pack.
  void reasonsAreInThePacksLanguage() {
    TempHome home;
    const std::string lang = LanguageFolder();
    const config::LanguagePack russian(lang + "/rus.ini");
    const config::LanguagePack english(lang + "/eng.ini");
    QCOMPARE(QString::fromStdString(ui::ReasonText(russian, Error::FromErrno(ENOSPC))),
             QStringLiteral("на устройстве нет места"));
    QCOMPARE(QString::fromStdString(ui::ReasonText(english, Error::FromErrno(ENOSPC))),
             QStringLiteral("No space left on device"));
    QCOMPARE(QString::fromStdString(
                 ui::ReasonText(russian, Error::Of(Error::Code::ChangedByAnotherProgram, "ID3v2"))),
             QStringLiteral("изменён другой программой"));
    // A reason the packs have no words for shows whole, what it was doing
    // included, as a text reason does.
    const Error unreadable = Error::Of(Error::Code::TagV2UnreadableForCopy, "ID3v2").With("1");
    for (const config::LanguagePack* pack : {&russian, &english}) {
      QCOMPARE(QString::fromStdString(ui::ReasonText(*pack, unreadable)),
               QStringLiteral("ID3v2: the tag is not readable (version 2.1); the ID3v1 tag is left as it is"));
      QCOMPARE(QString::fromStdString(ui::ReasonText(*pack, Error::Message("no ID3v2 tag").In("a"))),
               QStringLiteral("a: no ID3v2 tag"));
    }
  }

  // Escape stops a long run before its next file: the files before stay
  // written, the status bar says how many and "cancelled".
  void escapeCancelsARun() {
    TempHome home;
    const std::string folder = home.MakeFolder("many");
    constexpr int Files = 1500;
    for (int i = 0; i < Files; ++i) {
      WriteFile(folder + "/" + std::to_string(1000 + i) + ".mp3", MpegFrames(1));
    }
    Window w(home.Path("Vorel.ini"), folder);
    const config::LanguagePack& pack = w.window.Operations().Pack();
    SelectAllByKeyboard(w);
    QTest::keyClicks(w.page(0).control(ui::ids::tag_editor::V2Album), QStringLiteral("Album"));
    QTest::mouseClick(w.window.Operations().control(ui::ids::operations::Execute), Qt::LeftButton);
    QVERIFY(w.window.Operations().JobRunning());
    QVERIFY(w.window.Status().CancelButton()->isVisible());
    QTest::keyClick(&w.window, Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!w.window.Operations().JobRunning(), 30000);
    QApplication::processEvents();
    const QString message = w.window.Status().Message()->text();
    QVERIFY2(message.endsWith(QStringLiteral(", ") + Text(pack, ui::StatusKey::Cancelled)),
             qPrintable(message));
    QVERIFY(!w.window.Status().CancelButton()->isVisible());
    // Fewer files than selected were written.
    int written = 0;
    for (int i = 0; i < Files; ++i) {
      const std::string bytes = ReadFile(folder + "/" + std::to_string(1000 + i) + ".mp3");
      written += bytes.compare(0, 3, "ID3") == 0 ? 1 : 0;
    }
    QVERIFY(written < Files);
    QCOMPARE(message, Text(pack, ui::StatusKey::Written).arg(written) + QStringLiteral(", ") +
                          Text(pack, ui::StatusKey::Cancelled));
  }
};

}  // namespace vorel

QTEST_MAIN(vorel::RunFeedbackTest)
#include "run_feedback_test.moc"
