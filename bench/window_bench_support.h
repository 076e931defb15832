// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the window benchmarks share: the machine's load for the report, the
// page cache dropped for a cold run, the list of sizes of --sizes, and a
// HOME of their own so that the window's settings and undo record stay out
// of the user's folders.

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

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

// A program run from the start of its process to its end, its standard
// output thrown away: the seconds, or -1 (said on standard error) when it
// did not end with status 0.
inline double ProgramSeconds(std::vector<std::string> argv) {
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  std::fflush(stdout);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (std::freopen("/dev/null", "w", stdout) == nullptr) ::_exit(126);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed (status %d)\n", args[0], status);
    return -1;
  }
  return seconds;
}

// A new folder named after `name` in VOREL_BENCH_DIR when that is set (a
// file system made for the bench), else in the temporary folder; the
// program ends when none can be made.
inline std::string MakeTemporaryFolder(const std::string& name) {
  const char* dir = std::getenv("VOREL_BENCH_DIR");
  std::string tmpl = (dir != nullptr && *dir != '\0' ? std::string(dir)
                                                    : std::filesystem::temp_directory_path().string()) +
                     "/vorel-bench-" + name + "-XXXXXX";
  if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
  return tmpl;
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
