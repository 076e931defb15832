// SPDX-License-Identifier: GPL-3.0-or-later
// The window's reads of a selection, side by side in one run with the
// floor for reading the same files (bench/read_floor: open, fstat, pread of
// the head and of the last 128 bytes, close, on 8 threads, timed from the
// start of its process to its end) and `vorel-cli show --json` over them:
// every file of a folder selected at once with the tag editor in front,
// which then reads both tags of every selected file, timed from the select
// until the window takes input again. The same select with another page in
// front (whose fields do not depend on the tags of the selection) is timed
// too: the difference is the tag editor's reads.
//
//   bench_window_reads [--sizes 1000,10000] [--runs 3] [--cold]
//
// Warm, every file is read once before the timed runs; with --cold the page
// cache (pages, inodes and names) is dropped before each timed run by
// writing 3 to /proc/sys/vm/drop_caches (root), so every read starts from
// the disk.
//
// The files are those of bench/cli_compare.py: an ID3v2.3 tag of seven
// frames with padding, 8 KiB of MPEG frames, an ID3v1 block. With
// --benchmark_min_time (the short run of CI) it makes one run over 100
// files. The load average is printed before and after.

#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QTabWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/window_bench_support.h"
#include "config/settings_store.h"
#include "ui/folder_panel.h"
#include "ui/main_window.h"
#include "ui/operations_panel.h"

namespace {

namespace fs = std::filesystem;
using namespace vorel;
using bench::DropCaches;
using bench::LoadAverage;
using Clock = std::chrono::steady_clock;

std::string Syncsafe(std::size_t n) {
  return {static_cast<char>((n >> 21) & 0x7F), static_cast<char>((n >> 14) & 0x7F),
          static_cast<char>((n >> 7) & 0x7F), static_cast<char>(n & 0x7F)};
}

std::string Frame(const std::string& id, const std::string& body) {
  std::string frame = id;
  for (int shift = 24; shift >= 0; shift -= 8) {
    frame += static_cast<char>((body.size() >> shift) & 0xFF);
  }
  return frame + std::string(2, '\0') + body;
}

std::string Fixed(const std::string& text, std::size_t width) {
  std::string out = text.substr(0, width);
  out.resize(width, '\0');
  return out;
}

// As bench/cli_compare.py makes them.
std::string LibraryFile(int i) {
  const std::string n = std::to_string(i);
  std::string frames = Frame("TIT2", std::string(1, '\0') + "Title " + n) +
                       Frame("TPE1", std::string(1, '\0') + "Artist " + std::to_string(i % 37)) +
                       Frame("TALB", std::string(1, '\0') + "Album " + std::to_string(i % 11)) +
                       Frame("TRCK", std::string(1, '\0') + std::to_string(i % 20 + 1)) +
                       Frame("TYER", std::string(1, '\0') + "2001") +
                       Frame("TCON", std::string(1, '\0') + "(17)Rock") +
                       Frame("COMM", std::string("\0eng\0", 5) + "generated file");
  frames += std::string(256, '\0');
  std::string bytes = std::string("ID3\x03\x00\x00", 6) + Syncsafe(frames.size()) + frames;
  std::string audio(417, '\0');
  audio[0] = static_cast<char>(0xFF);
  audio[1] = static_cast<char>(0xFB);
  audio[2] = static_cast<char>(0x90);
  for (int k = 0; k < 8 * 1024 / 417; ++k) bytes += audio;
  bytes += "TAG" + Fixed("Title " + n, 30) + Fixed("Artist", 30) + Fixed("Album", 30) +
           Fixed("2001", 4) + Fixed("generated", 28) + '\0' + static_cast<char>(i % 256) +
           static_cast<char>(17);
  return bytes;
}

struct Library {
  explicit Library(int count) {
    root = bench::MakeTemporaryFolder("reads");
    folder = root + "/music";
    fs::create_directories(folder);
    for (int i = 0; i < count; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "/track%05d.mp3", i);
      paths.push_back(folder + name);
      std::ofstream(paths.back(), std::ios::binary) << LibraryFile(i);
    }
  }
  ~Library() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  std::string root, folder;
  std::vector<std::string> paths;
};

// Every file selected, until the window takes input again.
double SelectAllRun(ui::MainWindow& window) {
  window.Folders().DeselectAll();
  QApplication::processEvents();
  const Clock::time_point start = Clock::now();
  window.Folders().SelectAll();
  QApplication::processEvents();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A program over every file, from the start of its process to its end.
double ProgramRun(const std::vector<std::string>& argv, const Library& library) {
  std::vector<std::string> all = argv;
  all.insert(all.end(), library.paths.begin(), library.paths.end());
  return bench::ProgramSeconds(std::move(all));
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  std::vector<int> sizes{1000, 10000};
  int runs = 3;
  bool cold = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--sizes" && i + 1 < argc) {
      sizes = bench::ParseSizes(argv[++i]);
    } else if (arg == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--cold") {
      cold = true;
    } else if (arg.rfind("--benchmark_min_time", 0) == 0) {
      sizes = {100};
      runs = 1;
    }
  }
  // HOME (the settings) stays out of the user's folders.
  const bench::TemporaryHome home("reads");
  int status = 0;
  {
    int qargc = 1;
    QApplication app(qargc, argv);
    const std::string bin = QCoreApplication::applicationDirPath().toStdString();
    std::printf("load average before: %s; %s cache\n", LoadAverage().c_str(), cold ? "cold" : "warm");
    std::printf("%8s  %-34s %8s %8s\n", "files", "what", "min s", "max s");
    for (int size : sizes) {
      Library library(size);
      config::SettingsStore settings(library.root + "/Vorel.ini");
      ui::MainWindow window(settings, bin + "/Language");
      window.Initialise(library.folder);
      window.show();
      while (window.Folders().ListingRunning()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
      }
      auto* tabs = window.Operations().controlAs<QTabWidget>(ui::ids::operations::Tabs);
      struct Row {
        const char* what;
        std::vector<double> times;
      };
      Row editor{"select all, tag editor in front", {}};
      Row other{"select all, last page in front", {}};
      Row floor{"floor (read_floor)", {}};
      Row cli{"vorel-cli show --json", {}};
      // Warm: every file read once before the timed runs.
      ProgramRun({bin + "/read_floor"}, library);
      auto drop = [&] {
        if (cold && !DropCaches()) {
          std::fprintf(stderr, "cannot drop the page cache (root only)\n");
          std::exit(1);
        }
      };
      for (int run = 0; run < runs; ++run) {
        tabs->setCurrentIndex(0);
        drop();
        editor.times.push_back(SelectAllRun(window));
        if (window.Folders().SelectedFileCount() != static_cast<std::size_t>(size)) {
          std::fprintf(stderr, "the window selected %zu of %d files\n",
                       window.Folders().SelectedFileCount(), size);
          status = 1;
        }
        tabs->setCurrentIndex(tabs->count() - 1);
        drop();
        other.times.push_back(SelectAllRun(window));
        drop();
        floor.times.push_back(ProgramRun({bin + "/read_floor"}, library));
        drop();
        cli.times.push_back(ProgramRun({bin + "/vorel-cli", "show", "--json"}, library));
      }
      for (const Row* row : {&floor, &cli, &editor, &other}) {
        auto [low, high] = std::minmax_element(row->times.begin(), row->times.end());
        std::printf("%8d  %-34s %8.4f %8.4f\n", size, row->what, *low, *high);
      }
      const double reads = *std::min_element(editor.times.begin(), editor.times.end()) -
                           *std::min_element(other.times.begin(), other.times.end());
      const double floorMin = *std::min_element(floor.times.begin(), floor.times.end());
      std::printf("%8d  %-34s %8.4f %7.2fx\n", size, "tag editor's reads (difference)", reads,
                  reads / floorMin);
      std::fflush(stdout);
    }
    std::printf("load average after: %s\n", LoadAverage().c_str());
  }
  return status;
}
