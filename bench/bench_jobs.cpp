// SPDX-License-Identifier: GPL-3.0-or-later
// The rename preview over 5,000 generated files, as it runs on every
// keystroke in the mask, measured side by side with a plain stat() of the
// same files in the same run:
//  - BM_StatFiles: one stat() per file, the least any check for changed
//    files must do;
//  - BM_PreviewFirstRun: PreviewRename with an empty tag cache (every file's
//    tags are read);
//  - BM_PreviewRepeated: PreviewRename again over the unchanged files (the
//    cache answers; target: at most 3 times the stat pass).
// The closing lines give the figures and their ratios.
//
// VOREL_BENCH_DIR chooses the folder for the generated files (default /tmp);
// they are removed at the end.

#include <benchmark/benchmark.h>

#include "bench/bench_checks.h"
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "jobs/job_options.h"
#include "jobs/tag_cache.h"

namespace {

using namespace vorel::jobs;

constexpr int FileCount = 5000;

// The rename preview over a list, as the window makes it without its page.
struct PreviewOfList {
  FileList files;
  RenameOptions rename;
  RenamePreviewList preview;
  TagCache cache;

  void Refresh() {
    BatchProgress none;
    (void)RefreshRenamePreview(files, rename, static_cast<std::uint32_t>(std::time(nullptr)),
                               preview, none, TagReading{{}, cache});
  }
};

void AppendBigEndian32(std::string& out, std::uint32_t v) {
  for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

void AppendFrame(std::string& out, const char* id, const std::string& text) {
  out.append(id, 4);
  AppendBigEndian32(out, static_cast<std::uint32_t>(text.size() + 1));
  out.append(2, '\0');
  out.push_back('\0');  // encoding 0
  out += text;
}

// An ID3v2.3 tag with track, title, artist and album, 4 KB of MPEG frames
// and an ID3v1 block.
std::string FileBytes(int i) {
  std::string frames;
  AppendFrame(frames, "TRCK", std::to_string(i % 20 + 1));
  AppendFrame(frames, "TIT2", "Title number " + std::to_string(i));
  AppendFrame(frames, "TPE1", "Artist " + std::to_string(i % 37));
  AppendFrame(frames, "TALB", "Album " + std::to_string(i % 11));
  std::string out = "ID3";
  out += {'\x03', '\0', '\0'};
  std::uint32_t size = static_cast<std::uint32_t>(frames.size());
  for (int shift : {21, 14, 7, 0}) out.push_back(static_cast<char>((size >> shift) & 0x7F));
  out += frames;
  for (int f = 0; f < 10; ++f) {
    out += {'\xFF', '\xFB', '\x90', '\x64'};
    out.append(413, static_cast<char>(f));
  }
  std::string v1 = "TAG";
  v1.resize(128, '\0');
  v1.replace(3, 10, "v1 title  ");
  v1[126] = static_cast<char>(i % 20 + 1);
  v1[127] = static_cast<char>(17);
  return out + v1;
}

class Corpus {
 public:
  Corpus() {
    const char* base = std::getenv("VOREL_BENCH_DIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/vorel-bench-jobs-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
      std::perror("mkdtemp");
      std::exit(1);
    }
    dir_ = pattern;
    host_.files.currentFolder = dir_;
    for (int i = 0; i < FileCount; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "file%05d.mp3", i);
      std::ofstream(dir_ + "/" + name, std::ios::binary) << FileBytes(i);
      paths_.push_back(dir_ + "/" + name);
      host_.files.entries.push_back({name, KindFile, true});
    }
    host_.rename.mask = "%0. %1 - %2 (%3)";
    host_.rename.tagSource = TagSource::V2AndV1;
    // The cache keeps no file changed within the last two seconds (a later
    // change in the same clock tick could keep its time stamps); let the
    // new files age past that, as files on a user's disk have.
    std::this_thread::sleep_for(std::chrono::milliseconds(2200));
  }
  ~Corpus() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  const std::vector<std::string>& paths() const { return paths_; }
  PreviewOfList& host() { return host_; }

 private:
  std::string dir_;
  std::vector<std::string> paths_;
  PreviewOfList host_;
};

Corpus& Files() {
  static Corpus corpus;
  return corpus;
}

void BM_StatFiles(benchmark::State& state) {
  const auto& paths = Files().paths();
  for (auto _ : state) {
    std::int64_t bytes = 0;
    for (const std::string& p : paths) {
      struct stat st{};
      if (::stat(p.c_str(), &st) == 0) bytes += st.st_size;
    }
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * FileCount);
}

void BM_PreviewFirstRun(benchmark::State& state) {
  PreviewOfList& host = Files().host();
  for (auto _ : state) {
    state.PauseTiming();
    host.cache.Clear();
    state.ResumeTiming();
    host.Refresh();
    benchmark::DoNotOptimize(host.preview.data());
  }
  if (host.preview.size() != static_cast<std::size_t>(FileCount))
    state.SkipWithError("the preview lost rows");
  state.SetItemsProcessed(state.iterations() * FileCount);
}

void BM_PreviewRepeated(benchmark::State& state) {
  PreviewOfList& host = Files().host();
  host.cache.Clear();
  host.Refresh();  // fills the cache
  const std::uint64_t reads = host.cache.FileReads();
  for (auto _ : state) {
    host.Refresh();
    benchmark::DoNotOptimize(host.preview.data());
  }
  if (host.cache.FileReads() != reads) state.SkipWithError("a repeated run read files again");
  state.SetItemsProcessed(state.iterations() * FileCount);
}

BENCHMARK(BM_StatFiles)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PreviewFirstRun)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PreviewRepeated)->Unit(benchmark::kMillisecond)->UseRealTime();

// Remembers the real time per iteration of every benchmark for the summary.
class SummaryReporter : public vorel::bench::CheckedReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !run.error_occurred)
        seconds_[run.run_name.function_name] =
            run.real_accumulated_time / static_cast<double>(run.iterations);
    }
    CheckedReporter::ReportRuns(runs);
  }

  void Summary() const {
    auto find = [&](const char* name) {
      auto it = seconds_.find(name);
      return it == seconds_.end() ? 0.0 : it->second;
    };
    const double stat = find("BM_StatFiles");
    const double first = find("BM_PreviewFirstRun");
    const double repeated = find("BM_PreviewRepeated");
    std::printf("\nSummary (%d files)\n", FileCount);
    if (stat > 0) std::printf("stat pass:          %8.2f ms\n", stat * 1e3);
    if (first > 0 && stat > 0)
      std::printf("preview, first run: %8.2f ms  (%.1fx the stat pass)\n", first * 1e3, first / stat);
    if (repeated > 0 && stat > 0)
      std::printf("preview, repeated:  %8.2f ms  (%.2fx the stat pass, target <= 3x)\n",
                  repeated * 1e3, repeated / stat);
  }

 private:
  std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Files();  // generate before the first measurement
  SummaryReporter reporter;
  const int status = vorel::bench::RunChecked(reporter);
  reporter.Summary();
  benchmark::Shutdown();
  return status;
}
