#pragma once

// Small file helpers for the ID3v1 and MPEG tests: a temporary folder per
// test, files written from bytes, and a way to run a check as an ordinary
// user when the tests run as the superuser.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

namespace vorel::tags::testing {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = ::testing::TempDir() + "vorel_v1_XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Grows (or cuts) the file to `size` bytes; the new bytes are zeros and take
// no disk space, so files of many megabytes cost nothing.
inline void ResizeFile(const std::string& path, std::uint64_t size) {
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0) << path;
}

inline std::uint64_t FileSize(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  return static_cast<std::uint64_t>(st.st_size);
}

// Runs `check` in a child process that, when the tests run as the superuser,
// first becomes the unprivileged user 65534, so that permission bits apply.
// The check's result, or nothing when the privileges could not be dropped.
inline std::optional<bool> RunAsUnprivileged(const std::function<bool()>& check) {
  pid_t pid = ::fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
    ::_exit(check() ? 0 : 1);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return false;
  if (WEXITSTATUS(status) == 2) return std::nullopt;
  return WEXITSTATUS(status) == 0;
}

// Expects `check` to hold for an unprivileged user; skips the test where no
// such user can be had.
#define EXPECT_AS_UNPRIVILEGED(check)                                              \
  do {                                                                             \
    std::optional<bool> result = ::vorel::tags::testing::RunAsUnprivileged(check); \
    if (!result) GTEST_SKIP() << "cannot run as an unprivileged user";             \
    EXPECT_TRUE(*result);                                                          \
  } while (false)

}  // namespace vorel::tags::testing
