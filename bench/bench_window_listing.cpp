// SPDX-License-Identifier: GPL-3.0-or-later
// Opening a large folder in the window: from Enter pressed on the folder's
// entry in the file list to the first paint of the list that shows the
// folder's files, and to the end of its listing (every row in the list);
// and from the making of the main window with that folder to be opened (as
// at start-up) to its first painted rows. With --tree N, also a tree of N
// files in album folders of 100 entries (nine in ten MP3 files) listed in
// the "all files" mode: from a click on "Все файлы" to the first painted
// rows, and the longest time the window thread did not answer meanwhile
// (a timer of one millisecond; the gaps between its ticks).
// The folder holds --files empty MP3 files (100,000 unless told) with
// numbered names in no order; the window shows its parent, whose list has
// the up entry and the folder. Each run goes up again (Enter on the up
// entry) and opens the folder again. With --cold the page cache is dropped
// before each opening (root only); under xvfb-run with QT_QPA_PLATFORM=xcb
// the paints are those of a real X server.
//
//   bench_window_listing [--files 100000] [--runs 3] [--cold] [--tree 1000000]
//
// With --benchmark_min_time (the short run of CI) it makes one run over
// 2,000 files. The load average is printed before and after.

#include <fcntl.h>
#include <unistd.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench/window_bench_support.h"
#include "config/settings_store.h"
#include "ui/folder_panel.h"
#include "ui/control_ids.h"
#include "ui/main_window.h"
#include "ui/operations_panel.h"

namespace {

namespace fs = std::filesystem;
using namespace vorel;
using bench::DropCaches;
using bench::LoadAverage;
using Clock = std::chrono::steady_clock;

struct Library {
  explicit Library(int count) {
    root = bench::MakeTemporaryFolder("listing-window");
    folder = root + "/big";
    fs::create_directories(folder);
    fs::create_directories(root + "/other");
    // Names made in a shuffled order, so the folder's order on disk is not
    // the list's.
    std::vector<int> order(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) order[static_cast<std::size_t>(i)] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(28));
    for (int i : order) {
      const std::string path = folder + "/" + std::to_string(i % 97) + " Track " + std::to_string(i) +
                               (i % 5 ? ".mp3" : ".OGG");
      const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
      if (fd >= 0) ::close(fd);
    }
  }
  ~Library() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  std::string root, folder;
};

// Album folders three levels down (a/b/c by the last digits of the album's
// number), 100 entries each, every tenth a picture.
struct Tree {
  explicit Tree(int files) {
    root = bench::MakeTemporaryFolder("listing-tree");
    for (int d = 0; d < std::max(1, files / 100); ++d) {
      std::string folder = root;
      for (int level = 0, n = d; level < 3; ++level, n /= 10) folder += "/d" + std::to_string(n % 10);
      folder += "/album " + std::to_string(d);
      fs::create_directories(folder);
      for (int f = 0; f < 100; ++f) {
        const std::string path = folder + "/" + std::to_string(f) + (f % 10 == 9 ? " cover.jpg" : " song.mp3");
        const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd >= 0) ::close(fd);
      }
    }
  }
  ~Tree() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  std::string root;
};

void Click(QWidget* widget) {
  QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(8, widget->height() / 2));
}

// Enter as the user presses it in the file list.
void PressEnter(QWidget* view) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
  QCoreApplication::sendEvent(view, &press);
  QCoreApplication::sendEvent(view, &release);
}

// Notes the first paint of the list's viewport once the list shows files
// (its first entry after the up entry is a file).
class FirstPaint : public QObject {
 public:
  explicit FirstPaint(ui::FolderPanel& folders) : folders_(folders) {
    folders.FileListView()->viewport()->installEventFilter(this);
  }
  void Arm() { painted_.reset(); }
  const std::optional<Clock::time_point>& Painted() const { return painted_; }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    const auto& entries = folders_.Files().entries;
    if (event->type() == QEvent::Paint && !painted_ && entries.size() > 1 &&
        entries[1].kind == jobs::KindFile) {
      painted_ = Clock::now();
    }
    return false;
  }

 private:
  ui::FolderPanel& folders_;
  std::optional<Clock::time_point> painted_;
};

void WaitFor(const std::function<bool()>& done) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 2);
}

// Selects the entry `row` of the list as a click on it would, without
// opening it.
void MakeCurrent(ui::FolderPanel& folders, int row) {
  folders.DeselectAll();
  folders.DeselectEntry(0);
  folders.SelectEntry(row);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int files = 100000;
  int runs = 3;
  bool cold = false;
  int treeFiles = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--files" && i + 1 < argc) {
      files = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--tree" && i + 1 < argc) {
      treeFiles = std::max(0, std::atoi(argv[++i]));
    } else if (arg == "--cold") {
      cold = true;
    } else if (arg.rfind("--benchmark_min_time", 0) == 0) {
      files = 2000;
      runs = 1;
    }
  }
  const bench::TemporaryHome home("listing");
  int status = 0;
  {
    int qargc = 1;
    QApplication app(qargc, argv);
    std::printf("load average before: %s\n", LoadAverage().c_str());
    Library library(files);
    config::SettingsStore settings(library.root + "/Vorel.ini");
    ui::MainWindow window(settings, QCoreApplication::applicationDirPath().toStdString() + "/Language");
    window.Initialise(library.root);
    window.show();
    ui::FolderPanel& folders = window.Folders();
    QTreeView* view = folders.FileListView();
    FirstPaint paint(folders);
    WaitFor([&] { return !folders.ListingRunning() && view->model()->rowCount() == 3; });
    std::vector<double> first, all;
    for (int run = 0; run < runs; ++run) {
      // The parent's list: the up entry, "big", "other".
      MakeCurrent(folders, 1);
      QApplication::processEvents();
      if (cold && !DropCaches()) {
        std::fprintf(stderr, "cannot drop the page cache (root only)\n");
        return 1;
      }
      view->setFocus();
      paint.Arm();
      const Clock::time_point start = Clock::now();
      PressEnter(view);
      WaitFor([&] { return paint.Painted().has_value() && !folders.ListingRunning(); });
      const Clock::time_point end = Clock::now();
      first.push_back(std::chrono::duration<double>(*paint.Painted() - start).count());
      all.push_back(std::chrono::duration<double>(end - start).count());
      if (folders.Files().entries.size() != static_cast<std::size_t>(files) + 1) {
        std::fprintf(stderr, "the window lists %zu entries of %d files\n",
                     folders.Files().entries.size(), files);
        status = 1;
      }
      // Back up to the parent.
      MakeCurrent(folders, 0);
      PressEnter(view);
      WaitFor([&] { return !folders.ListingRunning() && view->model()->rowCount() == 3; });
    }
    // The window made anew with the folder to open, as at start-up.
    std::vector<double> started;
    for (int run = 0; run < runs; ++run) {
      if (cold && !DropCaches()) return 1;
      const Clock::time_point start = Clock::now();
      ui::MainWindow another(settings, QCoreApplication::applicationDirPath().toStdString() + "/Language");
      FirstPaint anotherPaint(another.Folders());
      another.Initialise(library.folder);
      another.show();
      WaitFor([&] { return anotherPaint.Painted().has_value(); });
      started.push_back(std::chrono::duration<double>(*anotherPaint.Painted() - start).count());
      WaitFor([&] { return !another.Folders().ListingRunning(); });
    }
    auto [sMin, sMax] = std::minmax_element(started.begin(), started.end());
    auto [fMin, fMax] = std::minmax_element(first.begin(), first.end());
    auto [aMin, aMax] = std::minmax_element(all.begin(), all.end());
    std::printf("%8s  %-22s %8s %8s\n", "files", cold ? "what (cold)" : "what (warm)", "min s", "max s");
    std::printf("%8d  %-22s %8.3f %8.3f\n", files, "first rows painted", *fMin, *fMax);
    std::printf("%8d  %-22s %8.3f %8.3f\n", files, "every row listed", *aMin, *aMax);
    std::printf("%8d  %-22s %8.3f %8.3f\n", files, "window made to rows", *sMin, *sMax);
    if (treeFiles > 0) {
      Tree tree(treeFiles);
      window.Folders().OpenPath(tree.root);
      WaitFor([&] { return !folders.ListingRunning(); });
      QWidget* allFiles = window.Operations().control(ui::ids::operations::AllFiles);
      std::vector<double> treeFirst, stalls;
      for (int run = 0; run < runs; ++run) {
        if (cold && !DropCaches()) return 1;
        Clock::time_point lastTick = Clock::now();
        double longest = 0;
        QTimer ticks;
        QObject::connect(&ticks, &QTimer::timeout, [&] {
          const Clock::time_point now = Clock::now();
          longest = std::max(longest, std::chrono::duration<double>(now - lastTick).count());
          lastTick = now;
        });
        ticks.start(1);
        paint.Arm();
        const Clock::time_point start = Clock::now();
        lastTick = start;
        Click(allFiles);
        WaitFor([&] { return paint.Painted().has_value() && !folders.ListingRunning(); });
        QCoreApplication::processEvents();
        ticks.stop();
        treeFirst.push_back(std::chrono::duration<double>(*paint.Painted() - start).count());
        stalls.push_back(longest);
        const std::size_t listed = folders.Files().entries.size() - 1;
        if (listed != static_cast<std::size_t>(treeFiles / 100 * 90)) {
          std::fprintf(stderr, "the window lists %zu files of the tree\n", listed);
          status = 1;
        }
        Click(allFiles);  // off again: the tree's top folder
        WaitFor([&] { return !folders.ListingRunning(); });
      }
      auto [tMin, tMax] = std::minmax_element(treeFirst.begin(), treeFirst.end());
      auto [gMin, gMax] = std::minmax_element(stalls.begin(), stalls.end());
      std::printf("%8d  %-22s %8.3f %8.3f\n", treeFiles, "tree: rows painted", *tMin, *tMax);
      std::printf("%8d  %-22s %8.3f %8.3f\n", treeFiles, "tree: longest stall", *gMin, *gMax);
    }
    std::printf("load average after: %s\n", LoadAverage().c_str());
  }
  return status;
}
