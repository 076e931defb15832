// SPDX-License-Identifier: GPL-3.0-or-later
// Listing a folder of 20,000 audio files and a tree of 100,000 files in the
// "all files" mode, side by side with find(1) walking the same folders in
// the same run (its output read through a pipe, as a listing must be read).
// VOREL_BENCH_TREE_FILES sets another size of the tree (1000000: ten
// thousand folders), VOREL_BENCH_DIR the folder it is made in (/dev/shm
// keeps a million empty files off the disk); VOREL_BENCH_TREE names a tree
// made before (bench/listing_compare.py makes one and lists it with two
// builds and find(1) in turn).

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "bench/bench_checks.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int EnvNumber(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && std::atoi(value) > 0 ? std::atoi(value) : fallback;
}

const int TreeFolders = EnvNumber("VOREL_BENCH_TREE_FILES", 100000) / 100;

}  // namespace

#include "platform/folder_listing.h"

namespace {

struct Fixture {
  std::string root;
  std::string flat;  // 20,000 audio files and 100 folders
  std::string tree;  // 100,000 files in 1,000 album folders, three levels down

  Fixture() {
    const char* dir = std::getenv("VOREL_BENCH_DIR");
    std::string tmpl = std::string(dir != nullptr && *dir ? dir : "/tmp") + "/vorel-bench-listing-XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr) std::abort();
    root = tmpl;
    flat = root + "/flat";
    tree = root + "/tree";
    mkdir(flat.c_str(), 0755);
    for (int i = 0; i < 20000; ++i) Touch(flat + "/Track " + std::to_string(i) + (i % 3 ? ".mp3" : ".OGG"));
    for (int i = 0; i < 100; ++i) mkdir((flat + "/Folder " + std::to_string(i)).c_str(), 0755);
    if (const char* made = std::getenv("VOREL_BENCH_TREE"); made != nullptr && *made) {
      tree = made;
      return;
    }
    mkdir(tree.c_str(), 0755);
    for (int d = 0; d < TreeFolders; ++d) {
      // Album folders three levels down: a/b/c by the last digits of d.
      std::string folder = tree;
      for (int level = 0, n = d; level < 3; ++level, n /= 10) {
        folder += "/d" + std::to_string(n % 10);
        mkdir(folder.c_str(), 0755);
      }
      folder += "/album " + std::to_string(d);
      mkdir(folder.c_str(), 0755);
      for (int f = 0; f < 100; ++f) {
        Touch(folder + "/" + std::to_string(f) + (f % 10 == 9 ? " cover.jpg" : " song.mp3"));
      }
    }
  }
  ~Fixture() { std::system(("rm -rf '" + root + "'").c_str()); }

  static void Touch(const std::string& path) {
    int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd >= 0) close(fd);
  }
};

Fixture& Files() {
  static Fixture fixture;
  return fixture;
}

std::size_t RunFind(const std::string& args) {
  std::FILE* pipe = popen(("find " + args).c_str(), "r");
  if (!pipe) return 0;
  char buffer[1 << 16];
  std::size_t lines = 0;
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) {
    for (std::size_t i = 0; i < n; ++i) lines += buffer[i] == '\n';
  }
  pclose(pipe);
  return lines;
}

void BM_ListFolder20k(benchmark::State& state) {
  vorel::platform::FolderListing listing;
  for (auto _ : state) {
    if (!vorel::platform::ListFolder(Files().flat, listing)) state.SkipWithError("the listing failed");
    benchmark::DoNotOptimize(listing.files.data());
  }
  if (listing.files.empty()) state.SkipWithError("the listing found no file");
  state.counters["files"] = static_cast<double>(listing.files.size());
}

void BM_Find20k(benchmark::State& state) {
  std::size_t lines = 0;
  for (auto _ : state) lines = RunFind("'" + Files().flat + "' -maxdepth 1");
  if (lines == 0) state.SkipWithError("find listed nothing");
  state.counters["lines"] = static_cast<double>(lines);
}

void BM_ListTree(benchmark::State& state) {
  vorel::platform::FolderListing listing;
  for (auto _ : state) {
    if (!vorel::platform::ListAudioTree(Files().tree, listing)) state.SkipWithError("the listing failed");
    benchmark::DoNotOptimize(listing.files.data());
  }
  if (listing.files.empty()) state.SkipWithError("the listing found no file");
  state.counters["files"] = static_cast<double>(listing.files.size());
}

void BM_FindTree(benchmark::State& state) {
  std::size_t lines = 0;
  for (auto _ : state) lines = RunFind("'" + Files().tree + "' -type f");
  if (lines == 0) state.SkipWithError("find listed nothing");
  state.counters["lines"] = static_cast<double>(lines);
}

BENCHMARK(BM_ListFolder20k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Find20k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindTree)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Files();  // made before any timing starts
  vorel::bench::CheckedReporter reporter;
  const int status = vorel::bench::RunChecked(reporter);
  benchmark::Shutdown();
  return status;
}
