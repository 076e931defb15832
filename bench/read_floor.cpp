// SPDX-License-Identifier: GPL-3.0-or-later
// The floor for reading the tags of many files: for each file given, on 8
// threads, what any reader of both tags must at least do: open it, fstat it
// for its size, pread its head (16 KiB, as tags::FileReader reads it) and
// its last 128 bytes (the ID3v1 block), and close it. Nothing is parsed and
// nothing is printed but a count, so a tag reader's time against this one's
// is what it spends beyond the system calls.
//
//     read_floor FILE...
//     read_floor --files-from LIST     (one path a line)

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t HeadSize = 16 * 1024;
constexpr std::size_t BlockSize = 128;
constexpr unsigned Threads = 8;

// The bytes read from one file, or -1 when it cannot be opened or read.
long long ReadOne(const char* path, char* head, char* block) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  long long got = -1;
  if (::fstat(fd, &st) == 0) {
    const ssize_t h = ::pread(fd, head, HeadSize, 0);
    ssize_t b = 0;
    if (st.st_size >= static_cast<off_t>(BlockSize)) {
      b = ::pread(fd, block, BlockSize, st.st_size - static_cast<off_t>(BlockSize));
    }
    if (h >= 0 && b >= 0) got = h + b;
  }
  ::close(fd);
  return got;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> owned;
  std::vector<const char*> paths;
  if (argc == 3 && std::strcmp(argv[1], "--files-from") == 0) {
    std::ifstream list(argv[2]);
    for (std::string line; std::getline(list, line);) {
      if (!line.empty()) owned.push_back(line);
    }
    for (const std::string& p : owned) paths.push_back(p.c_str());
  } else {
    for (int i = 1; i < argc; ++i) paths.push_back(argv[i]);
  }

  std::atomic<std::size_t> next{0};
  std::atomic<long long> bytes{0};
  std::atomic<std::size_t> failed{0};
  auto work = [&] {
    std::vector<char> head(HeadSize);
    char block[BlockSize] = {};
    long long mine = 0;
    std::size_t bad = 0;
    for (std::size_t k; (k = next.fetch_add(1, std::memory_order_relaxed)) < paths.size();) {
      const long long got = ReadOne(paths[k], head.data(), block);
      if (got < 0) {
        ++bad;
      } else {
        mine += got;
      }
    }
    bytes += mine;
    failed += bad;
  };
  std::vector<std::thread> threads;
  for (unsigned t = 1; t < Threads; ++t) threads.emplace_back(work);
  work();
  for (std::thread& t : threads) t.join();
  std::printf("%zu files, %lld bytes read, %zu failed\n", paths.size(), bytes.load(),
              failed.load());
  return failed.load() == 0 ? 0 : 1;
}
