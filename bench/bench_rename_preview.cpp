// SPDX-License-Identifier: GPL-3.0-or-later
// The rename page rebuilds its preview on every keystroke in the mask. With
// 5,000 files selected in the window this is measured as the user meets it:
// a key typed into the mask box (settings write, preview job through the
// window, model reset, the view painting its visible rows), first with the
// tag cache empty (every file read) and then repeated (answers from the
// cache); one iteration is two keys. Beside them, in the same run: the core's preview job alone over
// the same files, and a plain stat of every file as the floor.

#include <benchmark/benchmark.h>

#include "bench/bench_checks.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "config/settings_store.h"
#include "jobs/job_options.h"
#include "jobs/tag_cache.h"
#include "ui/folder_panel.h"
#include "ui/main_window.h"
#include "ui/operations_panel.h"
#include "ui/page_rename.h"
#include "ui/page_tags_from_names.h"
#include "ui/rename_controller.h"
#include "ui/rename_preview_model.h"

namespace {

namespace fs = std::filesystem;
using namespace vorel;

// VOREL_BENCH_FILES sets another number of files (100000 or 1000000 for a
// large library). VOREL_BENCH_EMPTY=1 makes them empty files in /dev/shm,
// so a million takes no disk: the list and the previews need only names,
// and the tags of the few rows on the screen read as none.
const int FileCount = [] {
  const char* n = std::getenv("VOREL_BENCH_FILES");
  return n != nullptr && std::atoi(n) > 0 ? std::atoi(n) : 5000;
}();
const bool EmptyFiles = [] {
  const char* e = std::getenv("VOREL_BENCH_EMPTY");
  return e != nullptr && std::atoi(e) == 1;
}();

std::string Field(const std::string& text, std::size_t width) {
  std::string out = text.substr(0, width);
  out.resize(width, '\0');
  return out;
}

// Generated files: a few MPEG frames and an ID3v1 tag, dated an hour back
// so the tag cache may keep them.
struct Library {
  Library() {
    const std::string base = EmptyFiles ? std::string("/dev/shm") : fs::temp_directory_path().string();
    std::string tmpl = base + "/vorel-bench-preview-XXXXXX";
    if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
    root = tmpl;
    folder = root + "/music";
    fs::create_directories(folder);
    std::string frame(417, '\0');
    frame[0] = static_cast<char>(0xFF);
    frame[1] = static_cast<char>(0xFB);
    frame[2] = static_cast<char>(0x90);
    std::string audio;
    for (int i = 0; i < 8; ++i) audio += frame;
    struct timeval past[2];
    ::gettimeofday(&past[0], nullptr);
    past[0].tv_sec -= 3600;
    past[1] = past[0];
    const std::size_t width = std::max<std::size_t>(5, std::to_string(FileCount - 1).size());
    for (int i = 0; i < FileCount; ++i) {
      const std::string n = std::to_string(i);
      const std::string path = folder + "/" + std::string(width - n.size(), '0') + n + " - track.mp3";
      if (EmptyFiles) {
        const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0) std::abort();
        ::close(fd);
        paths.push_back(path);
        continue;
      }
      std::string tag = "TAG" + Field("Title number " + n, 30) + Field("Artist " + n, 30) +
                        Field("Album", 30) + Field("2004", 4) + Field("", 28);
      tag += '\0';
      tag += static_cast<char>(i % 200 + 1);
      tag += static_cast<char>(17);
      std::ofstream(path, std::ios::binary) << audio << tag;
      ::utimes(path.c_str(), past);
      paths.push_back(path);
    }
  }
  ~Library() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  std::string root, folder;
  std::vector<std::string> paths;
};

// Made in main before the application and removed after it, with the window
// that the benchmarks share, which must go before the application does.
Library* files = nullptr;
Library& Files() { return *files; }

// A folder of more than 10,000 entries is listed on after its first rows
// are shown: until the whole list is in.
void WaitForListing(ui::MainWindow& window) {
  while (window.Folders().ListingRunning()) QApplication::processEvents(QEventLoop::AllEvents, 5);
  QApplication::processEvents();
}

// The window on the rename page with every file selected.
struct WindowOnFiles {
  WindowOnFiles()
      : settings(Files().root + "/Vorel.ini"),
        window(settings, QCoreApplication::applicationDirPath().toStdString() + "/Language") {
    window.Initialise(Files().folder);
    WaitForListing(window);
    // Shown, so that every key is painted as the user sees it.
    window.show();
    window.Operations().controlAs<QTabWidget>(ui::ids::operations::Tabs)->setCurrentIndex(1);
    window.Folders().SelectAll();
    auto& page = static_cast<ui::RenamePage&>(window.Operations().PageAt(1));
    mask = page.controlAs<QComboBox>(ui::ids::shared::Mask);
    mask->setEditText(QStringLiteral("%7. %2 - %1"));
    mask->setFocus();
    mask->lineEdit()->end(false);
    model = &page.Controller().PreviewModel();
    QApplication::processEvents();
  }

  // One key into the mask's edit part: a rebuild, painted.
  void Key(int key) {
    const QString text = key == Qt::Key_X ? QStringLiteral("x") : QString();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(mask->lineEdit(), &press);
    QCoreApplication::sendEvent(mask->lineEdit(), &release);
    QApplication::processEvents();
  }

  // A typed character and then Backspace, so the mask stays as it was.
  void TypeAndErase() {
    Key(Qt::Key_X);
    Key(Qt::Key_Backspace);
  }

  config::SettingsStore settings;
  ui::MainWindow window;
  QComboBox* mask = nullptr;
  ui::RenamePreviewModel* model = nullptr;
};

std::unique_ptr<WindowOnFiles> window;

// The resident memory of the process in MB, and its size before the
// application and the window were made (the library's own paths kept for
// the benchmarks are not the window's).
double ResidentMB() {
  long pages = 0, resident = 0;
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1048576.0;
}
double residentBeforeWindowMB = 0;

// The peak memory so far, and the part of it above what the process held
// before the window.
void CountMemory(benchmark::State& state) {
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  const double peak = static_cast<double>(usage.ru_maxrss) / 1024.0;
  state.counters["peak_MB"] = peak;
  state.counters["window_MB"] = peak - residentBeforeWindowMB;
}

WindowOnFiles& Window() {
  if (!window) window = std::make_unique<WindowOnFiles>();
  return *window;
}

void BM_WindowKeystrokeFirst(benchmark::State& state) {
  WindowOnFiles& w = Window();
  for (auto _ : state) {
    for (int key : {int(Qt::Key_X), int(Qt::Key_Backspace)}) {
      state.PauseTiming();
      w.window.Reading().Cache().Clear();
      state.ResumeTiming();
      w.Key(key);
    }
  }
  if (w.model->rowCount() != FileCount) state.SkipWithError("preview rows missing");
  state.SetItemsProcessed(state.iterations() * 2 * FileCount);
}

void BM_WindowKeystrokeRepeated(benchmark::State& state) {
  WindowOnFiles& w = Window();
  w.TypeAndErase();  // fills the cache
  for (auto _ : state) w.TypeAndErase();
  if (w.model->rowCount() != FileCount) state.SkipWithError("preview rows missing");
  // The table painted its rows: they were made for it after the last key.
  if (w.model->MadeRowCount() == 0) state.SkipWithError("the table painted no row");
  state.SetItemsProcessed(state.iterations() * 2 * FileCount);
}

// The core's part alone: the preview job over the same selection, no window.
void BM_CorePreviewRepeated(benchmark::State& state) {
  jobs::FileList files;
  files.currentFolder = Files().folder;
  for (const std::string& path : Files().paths) {
    files.entries.push_back({path.substr(Files().folder.size() + 1), jobs::KindFile, true});
  }
  jobs::RenameOptions options;
  options.mask = "%7. %2 - %1";
  jobs::RenamePreviewList preview;
  jobs::BatchProgress none;
  jobs::TagCache cache;
  const jobs::TagReading reading{{}, cache};
  const auto seed = static_cast<std::uint32_t>(std::time(nullptr));
  (void)jobs::RefreshRenamePreview(files, options, seed, preview, none, reading);
  for (auto _ : state) {
    (void)jobs::RefreshRenamePreview(files, options, seed, preview, none, reading);
    benchmark::DoNotOptimize(preview.data());
  }
  state.SetItemsProcessed(state.iterations() * FileCount);
}

// Selecting every file of the list with the rename page shown, from nothing
// selected and an empty tag cache (with VOREL_BENCH_COLD=1 and root, the page
// cache is dropped too): the time until the window answers again. The peak
// memory of the process so far is reported beside it.
void BM_SelectAllFirst(benchmark::State& state) {
  WindowOnFiles& w = Window();
  const bool cold = qEnvironmentVariableIntValue("VOREL_BENCH_COLD") == 1;
  for (auto _ : state) {
    state.PauseTiming();
    w.window.Folders().DeselectAll();
    QApplication::processEvents();
    w.window.Reading().Cache().Clear();
    if (cold) {
      ::sync();
      std::ofstream("/proc/sys/vm/drop_caches") << "3\n";
    }
    state.ResumeTiming();
    w.window.Folders().SelectAll();
    QApplication::processEvents();
  }
  if (w.model->rowCount() != FileCount) state.SkipWithError("preview rows missing");
  CountMemory(state);
}

// With every file selected, one entry deselected and selected again (what a
// Control+click does twice), each change painted: the page's reaction to a
// small change of a large selection.
void BM_ToggleOneOfAll(benchmark::State& state) {
  WindowOnFiles& w = Window();
  w.window.Folders().SelectAll();
  QApplication::processEvents();
  for (auto _ : state) {
    w.window.Folders().DeselectEntry(FileCount / 2);
    QApplication::processEvents();
    w.window.Folders().SelectEntry(FileCount / 2);
    QApplication::processEvents();
  }
  if (w.model->rowCount() != FileCount) state.SkipWithError("preview rows missing");
}

// Control+A typed into the file list, from nothing selected: the window's
// own key path, the selection, the page's reaction and the paint after it.
void BM_SelectAllKey(benchmark::State& state) {
  WindowOnFiles& w = Window();
  QTreeView* list = w.window.Folders().FileListView();
  for (auto _ : state) {
    state.PauseTiming();
    w.window.Folders().DeselectAll();
    list->setFocus();
    QApplication::processEvents();
    state.ResumeTiming();
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    QApplication::processEvents();
  }
  if (w.window.Folders().SelectedFileCount() != static_cast<std::size_t>(FileCount))
    state.SkipWithError("Control+A selected another count");
  if (w.model->rowCount() != FileCount) state.SkipWithError("preview rows missing");
  CountMemory(state);
  w.mask->setFocus();
  QApplication::processEvents();
}

// A key typed into the mask of the tags-from-names page with every file
// selected (a typed character and Backspace per iteration), each painted.
void BM_TagsFromNamesKeystroke(benchmark::State& state) {
  WindowOnFiles& w = Window();
  auto* tabs = w.window.Operations().controlAs<QTabWidget>(ui::ids::operations::Tabs);
  tabs->setCurrentIndex(2);
  w.window.Folders().SelectAll();
  auto& page = static_cast<ui::TagsFromNamesPage&>(w.window.Operations().PageAt(2));
  QLineEdit* edit = page.controlAs<QComboBox>(ui::ids::shared::Mask)->lineEdit();
  edit->setFocus();
  edit->end(false);
  QApplication::processEvents();
  for (auto _ : state) {
    QTest::keyClick(edit, Qt::Key_X);
    QApplication::processEvents();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QApplication::processEvents();
  }
  if (page.Preview().rowCount() != FileCount) state.SkipWithError("preview rows missing");
  if (page.Preview().MadeRowCount() == 0) state.SkipWithError("the table painted no row");
  state.SetItemsProcessed(state.iterations() * 2);
  CountMemory(state);
  tabs->setCurrentIndex(1);
  w.mask->setFocus();
  QApplication::processEvents();
}

// A key typed into the rename mask through QTest, with every file selected.
void BM_RenameKeyClick(benchmark::State& state) {
  WindowOnFiles& w = Window();
  w.window.Folders().SelectAll();
  w.mask->setFocus();
  QApplication::processEvents();
  for (auto _ : state) {
    QTest::keyClick(w.mask->lineEdit(), Qt::Key_X);
    QApplication::processEvents();
    QTest::keyClick(w.mask->lineEdit(), Qt::Key_Backspace);
    QApplication::processEvents();
  }
  if (w.model->rowCount() != FileCount) state.SkipWithError("preview rows missing");
  state.SetItemsProcessed(state.iterations() * 2);
}

// A second window made, started on the folder and shown: the time until the
// file list has painted its first rows (manual time).
class FirstPaint : public QObject {
 public:
  bool painted = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted = true;
    return QObject::eventFilter(watched, event);
  }
};

// Started on the folder (argument 0) or on its last file (1), which the
// list then finds and selects among all of its entries.
void BM_StartToFirstPaint(benchmark::State& state) {
  const std::string opened = state.range(0) == 1 ? Files().paths.back() : Files().folder;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    {
      config::SettingsStore settings(Files().root + "/Vorel-start.ini");
      ui::MainWindow second(settings,
                            QCoreApplication::applicationDirPath().toStdString() + "/Language");
      second.Initialise(opened);
      FirstPaint watch;
      second.Folders().FileListView()->viewport()->installEventFilter(&watch);
      second.show();
      while (!watch.painted) QApplication::processEvents(QEventLoop::AllEvents, 5);
      const auto painted = std::chrono::steady_clock::now();
      state.SetIterationTime(std::chrono::duration<double>(painted - start).count());
      WaitForListing(second);
      if (second.Folders().Files().entries.size() < static_cast<std::size_t>(FileCount))
        state.SkipWithError("the list lacks files");
      second.Folders().FileListView()->viewport()->removeEventFilter(&watch);
    }
    QApplication::processEvents();
  }
}

// The floor: one stat of every file, as the cache's check does.
void BM_StatEveryFile(benchmark::State& state) {
  struct stat st {};
  for (auto _ : state) {
    for (const std::string& path : Files().paths) benchmark::DoNotOptimize(::stat(path.c_str(), &st));
  }
  state.SetItemsProcessed(state.iterations() * FileCount);
}

BENCHMARK(BM_WindowKeystrokeFirst)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_WindowKeystrokeRepeated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectAllFirst)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ToggleOneOfAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectAllKey)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RenameKeyClick)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_TagsFromNamesKeystroke)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_StartToFirstPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_CorePreviewRepeated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatEveryFile)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  Library library;
  files = &library;
  // Keep HOME and the settings out of the user's folders.
  ::setenv("HOME", library.root.c_str(), 1);
  residentBeforeWindowMB = ResidentMB();
  int status = 0;
  {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
      status = 1;
    } else {
      vorel::bench::CheckedReporter reporter;
      status = vorel::bench::RunChecked(reporter);
    }
    benchmark::Shutdown();
    window.reset();
  }
  files = nullptr;
  return status;
}
