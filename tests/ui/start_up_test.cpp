// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up of the window program: its arguments, a start without a display,
// the stored window size, and the smaller faults of the window found in a
// full run (the About dialog's keys, the comment's line ends).

#include <unistd.h>

#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QScreen>

#include "tags/tag_v2.h"
#include "tests/ui/pages_fixture.h"
#include "ui/about_dialog.h"
#include "ui/start_up.h"
#include "vorel_version.h"

using namespace vorel;
using namespace vorel::pagetest;

namespace {

// getcwd with a null buffer allocates one of the right size, which the caller must free. On
// failure it returns null, which gives an empty string here, and free accepts the null.
std::string Cwd() {
  char* cwd = getcwd(nullptr, 0);
  std::string s = cwd ? cwd : "";
  std::free(cwd);
  return s;
}

// The status stays -1 when the program did not start or did not end in time, and is -2 when it
// crashed. Otherwise it is the exit code, so neither can be taken for success.
struct Run {
  int status = -1;
  QString out, err;
};

// Runs the built program with `args` and the environment changed by `env`.
Run RunProgram(const QStringList& args, const std::function<void(QProcessEnvironment&)>& env) {
  QProcess process;
  QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
  env(e);
  process.setProcessEnvironment(e);
  process.start(QStringLiteral(VOREL_PROGRAM), args);
  Run run;
  // False after 30 seconds or when the program could not be started. The result then has no
  // output, and a process still running is killed when the QProcess goes out of scope.
  if (!process.waitForFinished(30000)) return run;
  run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
  run.out = QString::fromUtf8(process.readAllStandardOutput());
  run.err = QString::fromUtf8(process.readAllStandardError());
  return run;
}

// The platform variable goes too: with "offscreen" inherited from the test run, the program would
// open its window without a display.
void NoDisplay(QProcessEnvironment& e) {
  e.remove(QStringLiteral("DISPLAY"));
  e.remove(QStringLiteral("WAYLAND_DISPLAY"));
  e.remove(QStringLiteral("QT_QPA_PLATFORM"));
}

}  // namespace

// Tests in two ways: ReadArguments and Window are called inside this process, while what depends
// on exit codes, output or the environment runs the built program through RunProgram.
class StartUpTest : public QObject {
  Q_OBJECT

 private slots:
  void argumentsAreReadBeforeAnythingElse() {
    using R = ui::StartRequest;
    struct Row {
      const char* name;
      std::vector<std::string> args;
      R::Action action;
      std::string tail;
    };
    // Relative paths are put behind the start folder but not tidied, so "../other" keeps its dots.
    // In a quoted argument the folder goes inside the quotes, and several arguments are joined
    // with blanks into one path. For an unknown option the tail is the option itself.
    const Row rows[] = {
        {"none", {}, R::Open, ""},
        {"dot is the start folder", {"."}, R::Open, "/start/music"},
        {"relative file", {"song.mp3"}, R::Open, "/start/music/song.mp3"},
        {"leading ./", {"./a/b.mp3"}, R::Open, "/start/music/a/b.mp3"},
        {"parent", {"../other"}, R::Open, "/start/music/../other"},
        {"absolute stays", {"/x/y.mp3"}, R::Open, "/x/y.mp3"},
        {"home stays", {"~/m"}, R::Open, "~/m"},
        {"blanks inside a name", {"my", "songs"}, R::Open, "/start/music/my songs"},
        {"quoted relative", {"\"a b\""}, R::Open, "\"/start/music/a b\""},
        {"help", {"--help"}, R::Help, ""},
        {"short help after a path", {"x", "-h"}, R::Help, ""},
        {"version", {"--version"}, R::Version, ""},
        {"a path that begins with -", {"--", "--help"}, R::Open, "/start/music/--help"},
        {"a lone - is a path", {"-"}, R::Open, "/start/music/-"},
        {"unknown option", {"--nope"}, R::BadOption, "--nope"},
    };
    for (const Row& row : rows) {
      // The first entry stands for the program's name, as in main(). The pointers refer to the
      // strings in row.args, which outlive the call.
      std::vector<const char*> argv{"vorel"};
      for (const std::string& a : row.args) argv.push_back(a.c_str());
      const R request = ui::ReadArguments(static_cast<int>(argv.size()), argv.data(), "/start/music");
      QVERIFY2(request.action == row.action, row.name);
      QVERIFY2(request.tail == row.tail, (std::string(row.name) + ": " + request.tail).c_str());
    }
  }

  void aRelativeArgumentOpensWhatItNamesInTheStartFolder() {
    TempHome home;
    const std::string music = home.MakeFolder("music");
    WriteFile(music + "/song.mp3", MpegFrames(4));
    WriteFile(music + "/other.mp3", MpegFrames(4));
    QVERIFY(chdir(music.c_str()) == 0);
    const char* file[] = {"vorel", "song.mp3"};
    const char* dot[] = {"vorel", "."};
    for (auto* argv : {file, dot}) {
      // The argument is turned into a full path before the window exists, so what opens no longer
      // depends on the working folder.
      const ui::StartRequest request = ui::ReadArguments(2, argv, Cwd());
      QVERIFY(chdir(music.c_str()) == 0);
      // Start-up enters the language folder before it opens the argument.
      Window w(home.Path("Vorel.ini"), request.tail);
      QCOMPARE(w.window.Folders().Files().currentFolder, music);
      QCOMPARE(w.EntryIndex("song.mp3") > 0, true);
      // Both arguments open the same folder, but only the file argument also names a file to
      // focus. The comparison is of array addresses, which is enough to tell the two passes apart.
      if (argv == file) QCOMPARE(w.window.Folders().FocusedFile().value(), music + "/song.mp3");
    }
    // The working folder belongs to the whole process, so the test leaves the temporary one and
    // later tests do not start inside it.
    QVERIFY(chdir("/") == 0);
  }

  void versionAndHelpNeedNoDisplay() {
    // Run with no display to open, so an exit code of 0 shows that the option is answered before a
    // window is tried.
    const Run version = RunProgram({QStringLiteral("--version")}, NoDisplay);
    QCOMPARE(version.status, 0);
    QCOMPARE(version.out, QStringLiteral("vorel " VOREL_VERSION "\n"));
    const Run help = RunProgram({QStringLiteral("--help")}, NoDisplay);
    QCOMPARE(help.status, 0);
    QVERIFY(help.out.startsWith(QStringLiteral("Usage: vorel ")));
    QVERIFY(help.out.contains(QStringLiteral("--version")));
  }

  void withoutADisplayTheProgramSaysSoInOneLine_data() {
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("says");
    QTest::newRow("nothing set") << QString()
                                 << QStringLiteral("neither DISPLAY nor WAYLAND_DISPLAY is set");
    QTest::newRow("no server there") << QStringLiteral(":97") << QStringLiteral("(DISPLAY=:97)");
  }
  void withoutADisplayTheProgramSaysSoInOneLine() {
    QFETCH(QString, display);
    QFETCH(QString, says);
    const Run run = RunProgram({}, [&](QProcessEnvironment& e) {
      // Clears the variables first and then sets DISPLAY; the other way round the value under test
      // would be removed again.
      NoDisplay(e);
      if (!display.isEmpty()) e.insert(QStringLiteral("DISPLAY"), display);
    });
    QCOMPARE(run.status, ui::ExitNoDisplay);
    QVERIFY2(run.err.startsWith(QStringLiteral("vorel: cannot open the window: ")),
             qPrintable(run.err));
    QVERIFY2(run.err.contains(says), qPrintable(run.err));
    // Exactly one line end, so further messages on the error output, from Qt for example, would
    // fail the test.
    QCOMPARE(run.err.count(QLatin1Char('\n')), 1);
  }

  void anUnknownOptionIsRefused() {
    const Run run = RunProgram({QStringLiteral("--nope")}, [](QProcessEnvironment& e) {
      // Gives the program a platform that works without a display, so the refusal can come from
      // the option alone and not from a missing screen.
      e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    });
    QCOMPARE(run.status, ui::ExitBadOption);
    QCOMPARE(run.err, QStringLiteral("vorel: unknown option --nope (see vorel --help)\n"));
  }

  void aStoredSizeIsCutToTheScreen_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // The largest 32-bit integers: adding a frame or a position to such a size before cutting it
    // would overflow.
    QTest::newRow("largest integers") << 2147483647 << 2147483647;
    QTest::newRow("too wide") << 100000 << 300;
    QTest::newRow("too high") << 300 << 100000;
  }
  void aStoredSizeIsCutToTheScreen() {
    QFETCH(int, width);
    QFETCH(int, height);
    TempHome home;
    const std::string music = home.MakeFolder("music");
    {
      // The inner block ends the store's life before the window opens the same settings file.
      config::SettingsStore settings(home.Path("Vorel.ini"));
      (void)settings.WriteText("Main", "Width", std::to_string(width));
      (void)settings.WriteText("Main", "Height", std::to_string(height));
    }
    Window w(home.Path("Vorel.ini"), music);
    const QRect screen = w.window.screen()->availableGeometry();
    QVERIFY(w.window.width() <= screen.width());
    QVERIFY(w.window.height() <= screen.height());
    // With its frame.
    QVERIFY(screen.contains(w.window.frameGeometry()));
    // A size that fits stays as it was stored, but not below the smallest
    // usable one.
    const QSize minimum = w.window.minimumSize();
    // Applies where the stored width is well below the screen's, which leaves room for the frame.
    // In the "too high" row, on a screen 1000 wide, 300 is less than 500, so the width must be the
    // larger of 300 and the minimum.
    if (width < screen.width() / 2) QCOMPARE(w.window.width(), std::max(width, minimum.width()));
    if (height < screen.height() / 2) QCOMPARE(w.window.height(), std::max(height, minimum.height()));
  }

  // Sizes that are no numbers, or too small, give the smallest usable
  // window, never one a pixel wide.
  void aStoredSizeBelowTheSmallestGivesTheSmallest_data() {
    // Text columns, unlike the integer ones of the test above, so that values such as "abc" can be
    // stored just as they stand.
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::newRow("not numbers") << QStringLiteral("abc") << QStringLiteral("x1");
    QTest::newRow("one pixel") << QStringLiteral("1") << QStringLiteral("1");
    QTest::newRow("negative") << QStringLiteral("-500") << QStringLiteral("-1");
  }
  void aStoredSizeBelowTheSmallestGivesTheSmallest() {
    QFETCH(QString, width);
    QFETCH(QString, height);
    TempHome home;
    const std::string music = home.MakeFolder("music");
    {
      config::SettingsStore settings(home.Path("Vorel.ini"));
      (void)settings.WriteText("Main", "Width", width.toStdString());
      (void)settings.WriteText("Main", "Height", height.toStdString());
    }
    Window w(home.Path("Vorel.ini"), music);
    const QSize minimum = w.window.minimumSize();
    // The smallest usable size holds the operations panel's template (380 x
    // 251 dialog units, at least a pixel each) and the file list above it.
    QVERIFY(minimum.width() >= 380 && minimum.height() >= 251 + 100);
    QCOMPARE(w.window.size(), minimum);
  }

  void escapeClosesTheAboutDialog() {
    TempHome home;
    const std::string music = home.MakeFolder("music");
    Window w(home.Path("Vorel.ini"), music);
    QTest::mouseClick(w.window.Folders().control(ui::ids::folder::About), Qt::LeftButton);
    // A QPointer turns null when the dialog is deleted, so the check after the key may find it
    // either hidden or gone without touching freed memory.
    QPointer<ui::AboutDialog> about = w.window.About();
    QVERIFY(about && about->isVisible());
    // A caption bar only: no buttons to minimise or maximise.
    QVERIFY(!(about->windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(about->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(about->windowFlags() & Qt::WindowSystemMenuHint));
    // Sends the key to the child that has the focus, as a real key press would go, and to the
    // dialog itself when no child has it.
    QTest::keyClick(about->focusWidget() ? about->focusWidget() : about.data(), Qt::Key_Escape);
    // Retries for a while, since closing or deleting the dialog may wait for the event loop.
    QTRY_VERIFY(!about || !about->isVisible());
  }

  void aTypedMultiLineCommentIsStoredWithCrLf() {
    TempHome home;
    const std::string music = home.MakeFolder("music");
    WriteFile(music + "/song.mp3", V2Tag({{"TIT2", "t"}}) + MpegFrames(4));
    Window w(home.Path("Vorel.ini"), music);
    w.SelectOnly("song.mp3");
    auto* comment = w.page(0).controlAs<QPlainTextEdit>(ui::ids::tag_editor::V2Comm);
    QVERIFY(comment != nullptr);
    comment->setFocus();
    QTest::keyClicks(comment, QStringLiteral("line one"));
    // Return starts a new line in the edit field, which toPlainText() reports as a single line
    // feed. The tag must hold CR LF in its place, so the text is converted on the way out and back
    // again when shown.
    QTest::keyClick(comment, Qt::Key_Return);
    QTest::keyClicks(comment, QStringLiteral("line two"));
    QVERIFY(w.Execute());
    tags::TagV2 tag;
    QVERIFY(tags::ReadTagV2(tag, music + "/song.mp3", {}));
    QCOMPARE(tag.text[tags::SlotComment], std::optional<std::string>("line one\r\nline two"));
    // Shown again, the comment has two lines, not an extra empty one.
    QCOMPARE(comment->toPlainText(), QStringLiteral("line one\nline two"));
  }
};

QTEST_MAIN(StartUpTest)
#include "start_up_test.moc"
