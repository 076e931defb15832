// SPDX-License-Identifier: GPL-3.0-or-later
// At start-up the window reads every key of the settings file. Measured on a
// file as the program writes it: the store that keeps the parsed file and only
// checks the file's status per read, beside the reference that goes to the
// file for every key (a fresh store per read: open, read, parse).

#include <benchmark/benchmark.h>

#include "bench/bench_checks.h"
#include <malloc.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "config/ini_document.h"
#include "config/settings_store.h"

namespace {

using namespace vorel::config;

const IntKey kIntKeys[] = {
    keys::MainWidth,     keys::MainHeight,    keys::ExecAll,        keys::TagInfoTranslit,
    keys::TagInfoRegistr, keys::GrRenTag,     keys::GrRenTranslit,  keys::GrRenRegistr,
    keys::GrRenTrim,     keys::GrRenRandom,   keys::GrRenStart,     keys::GrRenStep,
    keys::GrRenCol,      keys::GrTagTag,      keys::GrTagTranslit,  keys::GrTagRegistr,
    keys::GrTagMetod,    keys::GrTagUsePath,  keys::NameTxtStart,   keys::NameTxtStep,
    keys::NameTxtCol,
};
const TextKey kTextKeys[] = {keys::MainIni, keys::FileFolder, keys::GrRenMask, keys::GrTagMask,
                             keys::NameTxtTextAfter, keys::IntegrEdFile, keys::IntegrEdDir};

// A settings file with every key, made once in a temporary folder (removed at
// exit) and left old enough that its status alone tells whether it changed.
struct TempFolder {
  TempFolder() : path((std::filesystem::temp_directory_path() / "vorel-bench-XXXXXX").string()) {
    if (::mkdtemp(path.data()) == nullptr) std::abort();
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::string path;
};

const std::string& SettingsFile() {
  static const TempFolder folder;
  static const std::string path = [] {
    const std::string file = folder.path + "/Vorel.ini";
    SettingsStore store(file);
    for (const IntKey& key : kIntKeys) (void)store.WriteInt(key, key.fallback + 1);
    for (const TextKey& key : kTextKeys) (void)store.WriteText(key, "Сборник / Collection 2020");
    std::filesystem::last_write_time(
        file, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    return file;
  }();
  return path;
}

template <typename Store>
int ReadAll(Store&& storeFor) {
  int sum = 0;
  for (const IntKey& key : kIntKeys) sum += storeFor().ReadInt(key);
  for (const TextKey& key : kTextKeys) sum += static_cast<int>(storeFor().ReadText(key).size());
  return sum;
}

void BM_StartupReadsCached(benchmark::State& state) {
  SettingsStore store(SettingsFile());
  for (auto _ : state) {
    benchmark::DoNotOptimize(ReadAll([&]() -> const SettingsStore& { return store; }));
  }
}
BENCHMARK(BM_StartupReadsCached);

void BM_StartupReadsFromFileEachTime(benchmark::State& state) {
  const std::string& path = SettingsFile();
  for (auto _ : state) {
    benchmark::DoNotOptimize(ReadAll([&] { return SettingsStore(path); }));
  }
}
BENCHMARK(BM_StartupReadsFromFileEachTime);

// A large settings file or pack: the heap the parsed document holds, per
// byte of the file (the counter "heap_per_file_byte"), and the time to parse
// it. Arguments: the line (0 empty LF lines, 1 empty CR LF lines, 2 "k=v"
// keys of one section) and the file's size in MiB.
void BM_LargeFileParse(benchmark::State& state) {
  const std::size_t size = static_cast<std::size_t>(state.range(1)) << 20;
  std::string bytes;
  switch (state.range(0)) {
    case 0: bytes.assign(size, '\n'); break;
    case 1:
      for (std::size_t i = 0; bytes.size() < size; ++i) bytes += "\r\n";
      break;
    default:
      bytes = "[Main]\r\n";
      for (std::size_t i = 0; bytes.size() < size; ++i) bytes += "k" + std::to_string(i) + "=v\r\n";
      break;
  }
  double perByte = 0;
  for (auto _ : state) {
    const std::size_t before = mallinfo2().uordblks;
    IniDocument doc = IniDocument::Parse(bytes);
    perByte = static_cast<double>(mallinfo2().uordblks - before) / static_cast<double>(bytes.size());
    benchmark::DoNotOptimize(doc.Value("Main", "k1"));
  }
  state.counters["heap_per_file_byte"] = perByte;
}
BENCHMARK(BM_LargeFileParse)
    ->Args({0, 60})
    ->Args({1, 60})
    ->Args({2, 60})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return vorel::bench::RunCheckedMain(argc, argv); }
