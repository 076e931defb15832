// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the window benchmarks share: the machine's load for the report, the
// page cache dropped for a cold run, the list of sizes of --sizes, and a
// HOME of their own so that the window's settings and undo record stay out
// of the user's folders.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace vorel::bench {

// The load averages of the last 1, 5 and 15 minutes ("12.1 9.8 16.7").
inline std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string a, b, c;
  in >> a >> b >> c;
  return a + " " + b + " " + c;
}

// Every cached page, inode and name of the machine dropped (root only):
// false when the kernel refused.
inline bool DropCaches() {
  ::sync();
  std::ofstream drop("/proc/sys/vm/drop_caches");
  drop << "3\n";
  drop.flush();
  return static_cast<bool>(drop);
}

// The numbers of a comma-separated list ("1000,10000").
inline std::vector<int> ParseSizes(const std::string& list) {
  std::vector<int> sizes;
  std::stringstream in(list);
  for (std::string n; std::getline(in, n, ',');) sizes.push_back(std::atoi(n.c_str()));
  return sizes;
}

// A fresh HOME under the temporary folder for as long as it lives, removed
// with what the window wrote into it.
class TemporaryHome {
 public:
  explicit TemporaryHome(const std::string& name)
      : path_(std::filesystem::temp_directory_path().string() + "/vorel-bench-" + name + "-home-" +
              std::to_string(::getpid())) {
    std::filesystem::create_directories(path_);
    ::setenv("HOME", path_.c_str(), 1);
  }
  ~TemporaryHome() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TemporaryHome(const TemporaryHome&) = delete;
  TemporaryHome& operator=(const TemporaryHome&) = delete;

 private:
  std::string path_;
};

}  // namespace vorel::bench
