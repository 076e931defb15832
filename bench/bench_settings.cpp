// At start-up the window reads every key of the settings file. Measured on a
// file as the program writes it: the store that keeps the parsed file and only
// checks the file's status per read, beside the reference that goes to the
// file for every key (a fresh store per read: open, read, parse).

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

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
    for (const IntKey& key : kIntKeys) store.WriteInt(key, key.fallback + 1);
    for (const TextKey& key : kTextKeys) store.WriteText(key, "Сборник / Collection 2020");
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

}  // namespace

BENCHMARK_MAIN();
