// SPDX-License-Identifier: GPL-3.0-or-later
// The window killed during a run of the tag editor over many files, some
// written in place and some rewritten, several in flight on the worker's
// threads: after the recovery that the next start runs, every file holds
// its old or its new content byte for byte, no file is lost or doubled and
// no temporary file is left. The window runs in a child process (this
// program again), which the test kills once it has written a given number
// file.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QLineEdit>
#include <QTabWidget>

#include <chrono>
#include <cstdlib>
#include <map>
#include <string_view>
#include <thread>

#include "tests/ui/pages_fixture.h"

namespace vorel {
namespace {

using namespace pagetest;

constexpr const char* ChildFolder = "VOREL_KILL_CHILD_FOLDER";
constexpr int FileCount = 1000;
const std::string NewTitle = "A new title from the window";

std::string Song(int i) {
  // Every third file has no room for the new title: it is rewritten.
  const std::size_t padding = i % 3 == 0 ? 0 : 512;
  return testsupport::Id3v23Tag({{"TIT2", "old " + std::to_string(i)}, {"TPE1", "Artist"}},
                                padding) +
         MpegFrames(6);
}

std::string NameOf(int i) {
  const std::string n = std::to_string(i);
  return std::string(3 - n.size(), '0') + n + ".mp3";
}

// The child: the window on the folder, every file selected, a title typed
// and Execute clicked; it waits for the end of the run (it is killed first).
int RunChild(const std::string& folder) {
  Window w(folder + "/../Vorel.ini", folder);
  for (int i = 0; i < 2000 && w.window.Folders().ListingRunning(); ++i) QTest::qWait(10);
  w.ShowPage(0);
  w.window.Folders().SelectAll();
  auto* title = w.page(0).controlAs<QLineEdit>(ui::ids::tag_editor::V2Title);
  title->setFocus();
  title->selectAll();
  QTest::keyClicks(title, QString::fromStdString(NewTitle));
  QTest::mouseClick(w.window.Operations().control(ui::ids::operations::Execute), Qt::LeftButton);
  for (int i = 0; i < 6000 && w.window.Operations().JobRunning(); ++i) QTest::qWait(10);
  return 0;
}

bool Written(const std::string& folder, int i) {
  return ReadFile(folder + "/" + NameOf(i)).find(NewTitle) != std::string::npos;
}

}  // namespace

class WindowKillTest : public QObject {
  Q_OBJECT

 private slots:
  void everyFileIsOldOrNewAfterAKillDuringARun_data() {
    // The kill comes once this file is written (the first of a chunk).
    QTest::addColumn<int>("killAfter");
    QTest::newRow("after the first chunk") << 0;
    QTest::newRow("in the middle") << FileCount / 4;
  }

  void everyFileIsOldOrNewAfterAKillDuringARun() {
    QFETCH(int, killAfter);
    TempHome home;
    ::setenv("XDG_STATE_HOME", home.Path("state").c_str(), 1);
    const std::string folder = home.MakeFolder("music");
    std::map<std::string, std::string> old;
    for (int i = 0; i < FileCount; ++i) {
      old[NameOf(i)] = Song(i);
      WriteFile(folder + "/" + NameOf(i), old[NameOf(i)]);
    }
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
      ::setenv(ChildFolder, folder.c_str(), 1);
      const std::string self = QCoreApplication::applicationFilePath().toStdString();
      ::execl(self.c_str(), self.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    bool written = false;
    for (int i = 0; i < 30000 && !(written = Written(folder, killAfter)); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    QVERIFY2(WIFSIGNALED(status), "the window ended before the kill");
    QVERIFY(written);

    const std::string recover = std::string(VOREL_CLI) + " recover >/dev/null 2>&1";
    QCOMPARE(std::system(recover.c_str()), 0);
    std::vector<std::string> names;
    for (const auto& [name, bytes] : old) names.push_back(name);
    QCOMPARE(ListNames(folder), names);
    int changed = 0;
    for (const auto& [name, bytes] : old) {
      const std::string now = ReadFile(folder + "/" + name);
      if (now == bytes) continue;
      // New: the old file with the new title, every other frame and the audio kept.
      QVERIFY2(now.find(NewTitle) != std::string::npos, name.c_str());
      QVERIFY2(now.find("Artist") != std::string::npos, name.c_str());
      QVERIFY2(now.size() >= bytes.size() - 600, name.c_str());
      std::string_view rest(now);
      if (rest.size() >= 128 && rest.substr(rest.size() - 128, 3) == "TAG") rest.remove_suffix(128);
      QVERIFY2(rest.ends_with(MpegFrames(6)), name.c_str());
      ++changed;
    }
    QVERIFY(changed >= 1);
    QVERIFY(changed < FileCount);  // the kill came during the run
  }
};

}  // namespace vorel

int main(int argc, char** argv) {
  if (const char* folder = std::getenv(vorel::ChildFolder)) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return vorel::RunChild(folder);
  }
  QApplication app(argc, argv);
  vorel::WindowKillTest test;
  return QTest::qExec(&test, argc, argv);
}
#include "window_kill_test.moc"
