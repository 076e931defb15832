// SPDX-License-Identifier: GPL-3.0-or-later
// Edits of several files on the tag editor page, through the keyboard and
// the mouse, read back from the disk by mutagen: only the fields the user
// edited change, and no tag is removed unless its box was unticked (and the
// user said yes).

#include <QCheckBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

#include "jobs/tag_cache.h"
#include "tests/ui/pages_fixture.h"
#include "ui/status_texts.h"

namespace vorel {
namespace {

using namespace pagetest;

// What mutagen reads of a file: the ID3v2 frames (null without a tag) and
// the ID3v1 fields (null without a block), each frame's texts joined by "/".
constexpr const char* kReadScript = R"PY(
import sys, json
import mutagen.id3 as id3
from mutagen.id3 import ParseID3v1
path = sys.argv[1]
out = {'v2': None, 'v1': None}
try:
    tag = id3.ID3(path, translate=False, load_v1=False)
    frames = {}
    for f in tag.values():
        text = getattr(f, 'text', None)
        frames[f.FrameID] = text if isinstance(text, str) else '/'.join(str(t) for t in (text or []))
    out['v2'] = frames
except id3.ID3NoHeaderError:
    pass
data = open(path, 'rb').read()
if len(data) >= 128 and data[-128:-125] == b'TAG':
    out['v1'] = {k: str(v) for k, v in ParseID3v1(data[-128:]).items()}
print(json.dumps(out))
)PY";

struct Read {
  bool hasV2 = false, hasV1 = false;
  QJsonObject v2, v1;
};

Read ReadWithMutagen(const std::string& path) {
  QProcess python;
  python.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral("-c"), QString::fromUtf8(kReadScript), QString::fromStdString(path)});
  python.waitForFinished(20000);
  const QJsonObject all = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
  Read read;
  read.hasV2 = all.value(QStringLiteral("v2")).isObject();
  read.hasV1 = all.value(QStringLiteral("v1")).isObject();
  read.v2 = all.value(QStringLiteral("v2")).toObject();
  read.v1 = all.value(QStringLiteral("v1")).toObject();
  return read;
}

QString Frame(const Read& read, const char* id) { return read.v2.value(QLatin1String(id)).toString(); }
QString V1(const Read& read, const char* key) { return read.v1.value(QLatin1String(key)).toString(); }

// A folder of files, each with the tags given (empty: none).
struct Folder {
  struct File {
    std::string name;
    std::vector<std::pair<std::string, std::string>> v2;  // empty: no ID3v2 tag
    std::optional<V1Fields> v1;
  };
  Folder(const TempHome& home, const std::string& name, const std::vector<File>& files)
      : path(home.MakeFolder(name)) {
    for (const File& f : files) {
      std::string bytes = f.v2.empty() ? std::string() : V2Tag(f.v2);
      bytes += MpegFrames(4);
      if (f.v1) bytes += Id3v1Block(*f.v1);
      WriteFile(Path(f.name), bytes);
    }
  }
  std::string Path(const std::string& name) const { return path + "/" + name; }
  std::string path;
};

void SelectAllByKeyboard(Window& w) {
  QWidget* list = w.window.Folders().FileListView();
  list->setFocus();
  QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
}

void ClickExecute(Window& w) {
  QTest::mouseClick(w.window.Operations().control(ui::ids::operations::Execute), Qt::LeftButton);
  for (int i = 0; i < 1000 && w.window.Operations().JobRunning(); ++i) QTest::qWait(10);
  QApplication::processEvents();
}

// Answers the question the next click raises (Yes or No) and keeps its text.
void AnswerNextQuestion(QMessageBox::StandardButton answer, QString* text) {
  QTimer::singleShot(50, [answer, text] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    *text = box->text();
    QTest::mouseClick(box->button(answer), Qt::LeftButton);
  });
}

}  // namespace

class MultiFileEditTest : public QObject {
  Q_OBJECT

 private slots:

  // The focused file has no tag: an album typed for all goes into every
  // file, and the others keep their tags and their other fields.
  void aFieldTypedForAllFilesGoesIntoEachAndNothingElseChanges() {
    TempHome home;
    Folder folder(home, "music",
                  {{"a.mp3", {{"TIT2", "Title A"}, {"TALB", "Old"}, {"TPE1", "Artist A"}},
                    V1Fields{"v1 A", "v1 artist", "v1 album", "1999", "", 3, 17}},
                   {"b.mp3", {{"TIT2", "Title B"}}, std::nullopt},
                   {"c.mp3", {}, std::nullopt}});
    Window w(home.Path("Vorel.ini"), folder.path);
    // The file without a tag is the focused one.
    w.SelectOnly("c.mp3");
    SelectAllByKeyboard(w);
    QCOMPARE(w.window.Folders().FocusedFile().value(), folder.Path("c.mp3"));
    ui::Page& page = w.page(0);
    QCOMPARE(w.window.Folders().SelectedFileCount(), std::size_t{3});
    QCOMPARE(page.controlAs<QCheckBox>(ui::ids::tag_editor::V2Tag)->checkState(),
             Qt::PartiallyChecked);
    QCOMPARE(page.controlAs<QCheckBox>(ui::ids::tag_editor::V1Tag)->checkState(),
             Qt::PartiallyChecked);
    QCOMPARE(page.controlAs<QLineEdit>(ui::ids::tag_editor::V2Album)->placeholderText(),
             QString::fromStdString(
                 ui::StatusText(w.window.Operations().Pack(), ui::StatusKey::DifferentValues)));

    QTest::keyClicks(page.control(ui::ids::tag_editor::V2Album), QStringLiteral("Singles"));
    QVERIFY(page.isChecked(ui::ids::tag_editor::V2AlbumLock));  // locked by the edit
    ClickExecute(w);

    const Read a = ReadWithMutagen(folder.Path("a.mp3"));
    const Read b = ReadWithMutagen(folder.Path("b.mp3"));
    const Read c = ReadWithMutagen(folder.Path("c.mp3"));
    QCOMPARE(Frame(a, "TALB"), QStringLiteral("Singles"));
    QCOMPARE(Frame(a, "TIT2"), QStringLiteral("Title A"));
    QCOMPARE(Frame(a, "TPE1"), QStringLiteral("Artist A"));
    QCOMPARE(a.v2.size(), 3);
    QVERIFY(a.hasV1);  // the ID3v1 block is left as it was
    QCOMPARE(V1(a, "TALB"), QStringLiteral("v1 album"));
    QCOMPARE(V1(a, "TIT2"), QStringLiteral("v1 A"));
    QCOMPARE(Frame(b, "TALB"), QStringLiteral("Singles"));
    QCOMPARE(Frame(b, "TIT2"), QStringLiteral("Title B"));
    QVERIFY(!b.hasV1);
    // The untagged file gets a tag with the edited field alone.
    QVERIFY(c.hasV2);
    QCOMPARE(c.v2.keys(), QStringList{QStringLiteral("TALB")});
    QVERIFY(!c.hasV1);
  }

  // Files with an ID3v1 tag only: an ID3v2 field typed ticks the ID3v2 box
  // and is written; the ID3v1 tags stay.
  void anID3v2FieldTypedIntoFilesWithoutOneGivesThemATag() {
    TempHome home;
    Folder folder(home, "old",
                  {{"1.mp3", {}, V1Fields{"One", "Band", "LP", "1980", "", 1, 0}},
                   {"2.mp3", {}, V1Fields{"Two", "Band", "LP", "1980", "", 2, 0}}});
    Window w(home.Path("Vorel.ini"), folder.path);
    SelectAllByKeyboard(w);
    ui::Page& page = w.page(0);
    QCOMPARE(page.controlAs<QCheckBox>(ui::ids::tag_editor::V2Tag)->checkState(), Qt::Unchecked);
    QCOMPARE(page.controlAs<QCheckBox>(ui::ids::tag_editor::V1Tag)->checkState(), Qt::Checked);
    // The shared ID3v1 artist shows; the titles differ.
    QCOMPARE(QString::fromStdString(page.text(ui::ids::tag_editor::V1Artist)),
             QStringLiteral("Band"));
    QCOMPARE(QString::fromStdString(page.text(ui::ids::tag_editor::V1Title)), QString());

    QTest::keyClicks(page.control(ui::ids::tag_editor::V2Album), QStringLiteral("Singles"));
    QCOMPARE(page.controlAs<QCheckBox>(ui::ids::tag_editor::V2Tag)->checkState(), Qt::Checked);
    ClickExecute(w);
    for (const char* name : {"1.mp3", "2.mp3"}) {
      const Read r = ReadWithMutagen(folder.Path(name));
      QVERIFY2(r.hasV2, name);
      QCOMPARE(r.v2.keys(), QStringList{QStringLiteral("TALB")});
      QCOMPARE(Frame(r, "TALB"), QStringLiteral("Singles"));
      QCOMPARE(V1(r, "TPE1"), QStringLiteral("Band"));
    }
    QCOMPARE(V1(ReadWithMutagen(folder.Path("2.mp3")), "TIT2"), QStringLiteral("Two"));
  }

  // Mixed tags: a tag goes only when its box is unticked and the user says
  // yes to the question that counts the files losing it; a partly ticked
  // box keeps the tag where it is.
  void aTagIsRemovedOnlyWhenItsBoxIsUntickedAndTheRemovalConfirmed() {
    TempHome home;
    Folder folder(home, "mixed",
                  {{"a.mp3", {{"TIT2", "A"}}, V1Fields{"A1", "", "", "", "", 0, 255}},
                   {"b.mp3", {{"TIT2", "B"}}, std::nullopt},
                   {"c.mp3", {}, V1Fields{"C1", "", "", "", "", 0, 255}}});
    const std::string before = ReadFile(folder.Path("a.mp3"));
    Window w(home.Path("Vorel.ini"), folder.path);
    SelectAllByKeyboard(w);
    ui::Page& page = w.page(0);
    auto* v2Box = page.controlAs<QCheckBox>(ui::ids::tag_editor::V2Tag);
    QCOMPARE(v2Box->checkState(), Qt::PartiallyChecked);
    // Partly ticked, then ticked, then unticked.
    QTest::mouseClick(v2Box, Qt::LeftButton);
    QCOMPARE(v2Box->checkState(), Qt::Checked);
    QTest::mouseClick(v2Box, Qt::LeftButton);
    QCOMPARE(v2Box->checkState(), Qt::Unchecked);

    QString question;
    AnswerNextQuestion(QMessageBox::No, &question);
    ClickExecute(w);
    // Only the ID3v2 tag goes, from the two files that have one.
    const config::LanguagePack& pack = w.window.Operations().Pack();
    QCOMPARE(question, QString::fromStdString(ui::StatusText(pack, ui::StatusKey::RemoveV2)).arg(2));
    QVERIFY(ReadFile(folder.Path("a.mp3")) == before);  // "no": nothing ran

    AnswerNextQuestion(QMessageBox::Yes, &question);
    ClickExecute(w);
    const Read a = ReadWithMutagen(folder.Path("a.mp3"));
    const Read b = ReadWithMutagen(folder.Path("b.mp3"));
    const Read c = ReadWithMutagen(folder.Path("c.mp3"));
    QVERIFY(!a.hasV2 && !b.hasV2 && !c.hasV2);
    // The partly ticked ID3v1 box kept the blocks where they were.
    QVERIFY(a.hasV1 && !b.hasV1 && c.hasV1);
    QCOMPARE(V1(a, "TIT2"), QStringLiteral("A1"));
    QCOMPARE(V1(c, "TIT2"), QStringLiteral("C1"));
  }

  // A selection of a hundred files, read a few dozen at a time: a title
  // that only the last four files have differs from the rest, the album
  // all share shows, and the question counts every file with an ID3v1 tag,
  // wherever it stands. After the removal the page shows what the files now
  // hold.
  void aLargeSelectionIsShownAndCountedWhole() {
    TempHome home;
    constexpr int Files = 100;
    std::vector<Folder::File> files;
    int withV1 = 0;
    for (int i = 0; i < Files; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "%03d.mp3", i);
      std::optional<V1Fields> v1;
      if (i % 3 == 0 || i == Files - 1) {
        v1 = V1Fields{"v1 title", "", "", "", "", 0, 255};
        ++withV1;
      }
      files.push_back({name, {{"TIT2", i >= Files - 4 ? "Other" : "Same"}, {"TALB", "LP"}}, v1});
    }
    Folder folder(home, "many", files);
    Window w(home.Path("Vorel.ini"), folder.path);
    for (int i = 0; i < 500 && w.window.Folders().ListingRunning(); ++i) QTest::qWait(10);
    SelectAllByKeyboard(w);
    QCOMPARE(w.window.Folders().SelectedFileCount(), std::size_t{Files});
    ui::Page& page = w.page(0);
    const QString different = QString::fromStdString(
        ui::StatusText(w.window.Operations().Pack(), ui::StatusKey::DifferentValues));
    auto* title = page.controlAs<QLineEdit>(ui::ids::tag_editor::V2Title);
    QCOMPARE(title->text(), QString());
    QCOMPARE(title->placeholderText(), different);
    QCOMPARE(QString::fromStdString(page.text(ui::ids::tag_editor::V2Album)), QStringLiteral("LP"));
    QVERIFY(page.controlAs<QLineEdit>(ui::ids::tag_editor::V2Album)->placeholderText() != different);
    auto* v1Box = page.controlAs<QCheckBox>(ui::ids::tag_editor::V1Tag);
    QCOMPARE(v1Box->checkState(), Qt::PartiallyChecked);
    QCOMPARE(page.controlAs<QCheckBox>(ui::ids::tag_editor::V2Tag)->checkState(), Qt::Checked);

    QTest::mouseClick(v1Box, Qt::LeftButton);
    QTest::mouseClick(v1Box, Qt::LeftButton);
    QCOMPARE(v1Box->checkState(), Qt::Unchecked);
    QString question;
    AnswerNextQuestion(QMessageBox::Yes, &question);
    ClickExecute(w);
    const config::LanguagePack& pack = w.window.Operations().Pack();
    QCOMPARE(question, QString::fromStdString(ui::StatusText(pack, ui::StatusKey::RemoveV1)).arg(withV1));
    for (const char* name : {"000.mp3", "050.mp3", "099.mp3"}) {
      const Read r = ReadWithMutagen(folder.Path(name));
      QVERIFY2(!r.hasV1 && r.hasV2, name);
    }
    QCOMPARE(v1Box->checkState(), Qt::Unchecked);
    QCOMPARE(title->placeholderText(), different);
    QCOMPARE(QString::fromStdString(page.text(ui::ids::tag_editor::V2Album)), QStringLiteral("LP"));
  }

  // The same task with the keyboard alone: Control+A in the list, Tab to
  // the ID3v2 album, type, Control+S.
  void aFieldIsSetForAllFilesWithTheKeyboardAlone() {
    TempHome home;
    Folder folder(home, "keys", {{"a.mp3", {{"TIT2", "A"}}, std::nullopt},
                                 {"b.mp3", {{"TIT2", "B"}}, std::nullopt}});
    Window w(home.Path("Vorel.ini"), folder.path);
    w.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    SelectAllByKeyboard(w);
    QCOMPARE(w.window.Folders().SelectedFileCount(), std::size_t{2});
    ui::Page& page = w.page(0);
    QWidget* album = page.control(ui::ids::tag_editor::V2Album);
    for (int i = 0; i < 60 && QApplication::focusWidget() != album; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(QApplication::focusWidget(), album);
    QTest::keyClicks(album, QStringLiteral("Singles"));
    QTest::keyClick(album, Qt::Key_S, Qt::ControlModifier);
    for (int i = 0; i < 1000 && w.window.Operations().JobRunning(); ++i) QTest::qWait(10);
    QApplication::processEvents();
    for (const char* name : {"a.mp3", "b.mp3"}) {
      const Read r = ReadWithMutagen(folder.Path(name));
      QCOMPARE(Frame(r, "TALB"), QStringLiteral("Singles"));
      QCOMPARE(r.v2.size(), 2);  // the title stays, nothing else is added
    }
    QCOMPARE(Frame(ReadWithMutagen(folder.Path("b.mp3")), "TIT2"), QStringLiteral("B"));
  }

  // A lock set in one folder is released when another folder opens: a
  // title edited there does not carry the artist typed in the first.
  void locksAreReleasedWhenAnotherFolderOpens() {
    TempHome home;
    Folder first(home, "first", {{"x.mp3", {{"TPE1", "X"}}, std::nullopt},
                                 {"y.mp3", {{"TPE1", "Y"}}, std::nullopt}});
    Folder second(home, "second", {{"z.mp3", {{"TPE1", "Zed"}, {"TIT2", "Old"}}, std::nullopt}});
    Window w(home.Path("Vorel.ini"), first.path);
    SelectAllByKeyboard(w);
    ui::Page& page = w.page(0);
    QTest::keyClicks(page.control(ui::ids::tag_editor::V2Artist), QStringLiteral("Someone"));
    QVERIFY(page.isChecked(ui::ids::tag_editor::V2ArtistLock));
    QVERIFY(page.controlAs<QCheckBox>(ui::ids::tag_editor::V2ArtistLock)->font().bold());

    // Another folder typed into the path box.
    QLineEdit* pathBox = w.window.Folders().PathBox();
    pathBox->setFocus();
    pathBox->selectAll();
    QTest::keyClicks(pathBox, QString::fromStdString(second.path));
    QVERIFY(!page.isChecked(ui::ids::tag_editor::V2ArtistLock));
    QVERIFY(!page.controlAs<QCheckBox>(ui::ids::tag_editor::V2ArtistLock)->font().bold());
    w.SelectOnly("z.mp3");
    QCOMPARE(QString::fromStdString(page.text(ui::ids::tag_editor::V2Artist)),
             QStringLiteral("Zed"));
    auto* title = page.controlAs<QLineEdit>(ui::ids::tag_editor::V2Title);
    title->selectAll();
    QTest::keyClicks(title, QStringLiteral("New"));
    ClickExecute(w);
    const Read z = ReadWithMutagen(second.Path("z.mp3"));
    QCOMPARE(Frame(z, "TIT2"), QStringLiteral("New"));
    QCOMPARE(Frame(z, "TPE1"), QStringLiteral("Zed"));
    // The first folder's files were never written.
    QCOMPARE(Frame(ReadWithMutagen(first.Path("x.mp3")), "TPE1"), QStringLiteral("X"));
  }
};

}  // namespace vorel

QTEST_MAIN(vorel::MultiFileEditTest)
#include "multi_file_edit_test.moc"
