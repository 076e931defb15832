// SPDX-License-Identifier: GPL-3.0-or-later
// One field set in every file of a folder of padded files, side by side in
// one run: the window's Execute (a title typed into the tag editor with
// every file selected, then a click on the execute button, timed from the
// click until the window takes input again after its end action) and
// `vorel-cli write --v2-set title=...` over the same files (timed from the
// start of the process to its end). Both make every file durable. The tools
// take turns, a run each per round, each run writing a new title into every
// file's ID3v2 tag (the files have no ID3v1 block, which the window's form
// then leaves alone; the tags have room for the title: every write is in
// place).
//
//   bench_window_execute [--sizes 1000,10000] [--runs 3]
//
// With --benchmark_min_time (the short run of CI) it makes one run over 100
// files. The load average is printed before and after.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench/window_bench_support.h"
#include "config/settings_store.h"
#include "ui/folder_panel.h"
#include "ui/main_window.h"
#include "ui/operations_panel.h"
#include "ui/page.h"

namespace {

namespace fs = std::filesystem;
using namespace vorel;
using bench::LoadAverage;
using Clock = std::chrono::steady_clock;

std::string SyncSafe(std::size_t n) {
  std::string out(4, '\0');
  for (int i = 3; i >= 0; --i) {
    out[static_cast<std::size_t>(i)] = static_cast<char>(n & 0x7F);
    n >>= 7;
  }
  return out;
}

std::string TextFrame(const std::string& id, const std::string& text) {
  const std::size_t size = text.size() + 1;
  std::string frame = id;
  for (int shift = 24; shift >= 0; shift -= 8) frame += static_cast<char>((size >> shift) & 0xFF);
  frame += std::string(2, '\0');
  frame += '\0';  // ISO-8859-1
  return frame + text;
}

// An ID3v2.3 tag (title, artist, album) with 4096 bytes of padding, a few
// MPEG frames.
std::string PaddedFile(int n) {
  std::string frames = TextFrame("TIT2", "Title " + std::to_string(n)) +
                       TextFrame("TPE1", "Artist " + std::to_string(n % 50)) +
                       TextFrame("TALB", "Album");
  frames += std::string(4096, '\0');
  std::string bytes = std::string("ID3\x03\x00\x00", 6) + SyncSafe(frames.size()) + frames;
  std::string frame(417, '\0');
  frame[0] = static_cast<char>(0xFF);
  frame[1] = static_cast<char>(0xFB);
  frame[2] = static_cast<char>(0x90);
  for (int i = 0; i < 6; ++i) bytes += frame;
  return bytes;
}

struct Library {
  explicit Library(int count) {
    root = bench::MakeTemporaryFolder("execute");
    folder = root + "/music";
    fs::create_directories(folder);
    std::ofstream list(root + "/files.txt");
    for (int i = 0; i < count; ++i) {
      const std::string n = std::to_string(i);
      const std::string path = folder + "/" + std::string(5 - std::min<std::size_t>(5, n.size()), '0') + n + ".mp3";
      std::ofstream(path, std::ios::binary) << PaddedFile(i);
      paths.push_back(path);
      list << path << '\n';
    }
    list.close();
    // The new files reach the disk before the first run: otherwise that run's
    // syncs carry the files' whole first write-back, and only the tool that
    // happens to run first pays it.
    const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::syncfs(fd) != 0) std::abort();
    ::close(fd);
  }
  ~Library() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  // Whether every file holds `title`.
  bool AllHold(const std::string& title) const {
    for (const std::string& path : paths) {
      std::ifstream in(path, std::ios::binary);
      std::string head(8192, '\0');
      in.read(head.data(), static_cast<std::streamsize>(head.size()));
      if (head.find(title) == std::string::npos) return false;
    }
    return true;
  }
  std::string root, folder;
  std::vector<std::string> paths;
};

// A click as the user makes it: press and release in the button's middle.
void Click(QWidget* button) {
  const QPointF at(button->width() / 2.0, button->height() / 2.0);
  const QPointF global = button->mapToGlobal(at);
  QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(button, &press);
  QCoreApplication::sendEvent(button, &release);
}

double WindowRun(ui::MainWindow& window, const std::string& title) {
  ui::Page& page = window.Operations().PageAt(0);
  auto* field = page.controlAs<QLineEdit>(ui::ids::tag_editor::V2Title);
  field->setFocus();
  field->selectAll();
  // Typed: the field's lock is ticked as the user's typing ticks it.
  for (QChar c : QString::fromStdString(title)) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(field, &press);
    QCoreApplication::sendEvent(field, &release);
  }
  QApplication::processEvents();
  // A question would stop the run: it is named and the program ends.
  QTimer::singleShot(0, [] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      std::fprintf(stderr, "the window asked: %s\n", box ? box->text().toUtf8().constData() : "?");
      std::_Exit(1);
    }
  });
  const Clock::time_point start = Clock::now();
  Click(window.Operations().control(ui::ids::operations::Execute));
  while (window.Busy() || window.Operations().JobRunning()) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double CliRun(const std::string& cli, const Library& library, const std::string& title) {
  return bench::ProgramSeconds(
      {cli, "write", "-q", "--v2-set", "title=" + title, "--files-from", library.root + "/files.txt"});
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  std::vector<int> sizes{1000, 10000};
  int runs = 3;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--sizes" && i + 1 < argc) {
      sizes = bench::ParseSizes(argv[++i]);
    } else if (arg == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (arg.rfind("--benchmark_min_time", 0) == 0) {
      sizes = {100};
      runs = 1;
    }
  }
  // HOME (the settings, the undo record) stays out of the user's folders.
  const bench::TemporaryHome home("execute");
  int status = 0;
  {
    int qargc = 1;
    QApplication app(qargc, argv);
    const std::string cli = QCoreApplication::applicationDirPath().toStdString() + "/vorel-cli";
    std::printf("load average before: %s\n", LoadAverage().c_str());
    std::printf("%8s  %-16s %8s %8s\n", "files", "what", "min s", "max s");
    for (int size : sizes) {
      Library library(size);
      config::SettingsStore settings(library.root + "/Vorel.ini");
      ui::MainWindow window(settings, QCoreApplication::applicationDirPath().toStdString() + "/Language");
      window.Initialise(library.folder);
      window.show();
      while (window.Folders().ListingRunning()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
      }
      window.Operations().controlAs<QTabWidget>(ui::ids::operations::Tabs)->setCurrentIndex(0);
      window.Folders().SelectAll();
      QApplication::processEvents();
      if (window.Folders().SelectedFileCount() != static_cast<std::size_t>(size)) {
        std::fprintf(stderr, "the window lists %zu of %d files\n", window.Folders().SelectedFileCount(), size);
        return 1;
      }
      std::vector<double> inWindow, byCli;
      for (int run = 0; run < runs; ++run) {
        const std::string windowTitle = "Window title " + std::to_string(run);
        inWindow.push_back(WindowRun(window, windowTitle));
        if (!library.AllHold(windowTitle)) {
          std::fprintf(stderr, "the window's run left a file without its title\n");
          status = 1;
        }
        const std::string cliTitle = "Command title " + std::to_string(run);
        byCli.push_back(CliRun(cli, library, cliTitle));
        if (byCli.back() < 0 || !library.AllHold(cliTitle)) {
          std::fprintf(stderr, "vorel-cli's run left a file without its title\n");
          status = 1;
        }
      }
      auto [wMin, wMax] = std::minmax_element(inWindow.begin(), inWindow.end());
      auto [cMin, cMax] = std::minmax_element(byCli.begin(), byCli.end());
      std::printf("%8d  %-16s %8.3f %8.3f\n", size, "window Execute", *wMin, *wMax);
      std::printf("%8d  %-16s %8.3f %8.3f\n", size, "vorel-cli write", *cMin, *cMax);
      std::printf("%8d  %-16s %8.2f %8.2f\n", size, "window / cli", *wMin / *cMin, *wMax / *cMax);
      std::fflush(stdout);
    }
    std::printf("load average after: %s\n", LoadAverage().c_str());
  }
  return status;
}
