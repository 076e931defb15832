// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace vorel::testsupport {

namespace {

// The child's exit status when it could not give up the superuser's rights.
constexpr int kCannotDrop = 2;

// Reads errno as it stands, so it must be called before another system call can replace the value.
std::string Reason() { return std::strerror(errno); }

// Gives the owner all rights on `folder`, then on each folder below it, so
// the tree can be listed and emptied.
void OpenUp(const std::string& folder) {
  ::chmod(folder.c_str(), S_IRWXU);
  // The rights are given before the folder is opened, because without them listing it and looking
  // at its entries would fail.
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  while (dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = folder + "/" + name;
    struct stat st {};
    // lstat looks at a link itself, so a link to a folder is not entered and nothing outside the
    // tree has its rights changed.
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) OpenUp(path);
  }
  ::closedir(dir);
}

// One write may take only part of the bytes: if 4 of 10 are taken, the loop goes on with the other
// 6.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    // Zero counts as failure too; otherwise a write that makes no progress would loop forever.
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::string TempRoot() {
  for (const char* name : {"TEST_TMPDIR", "TMPDIR"}) {
    const char* value = std::getenv(name);
    // A variable set to an empty string is treated as unset, so the next one is tried.
    if (value != nullptr && *value != '\0') {
      std::string root = value;
      if (root.back() != '/') root += '/';
      return root;
    }
  }
  return "/tmp/";
}

TempFolder::TempFolder(std::string_view prefix) {
  std::string pattern = TempRoot() + std::string(prefix) + "-XXXXXX";
  // mkdtemp replaces the six X in the string itself, so `pattern` holds the real path afterwards.
  if (::mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("cannot make a folder " + pattern + ": " + Reason());
  path_ = pattern;
}

TempFolder::~TempFolder() { RemoveTree(path_); }

bool RemoveTree(const std::string& path) {
  struct stat st {};
  // A path that is already gone counts as removed.
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  if (S_ISDIR(st.st_mode)) OpenUp(path);
  std::error_code ec;
  // The form with an error code doesn't throw on file system errors, which matters because the
  // TempFolder destructor comes through here.
  std::filesystem::remove_all(path, ec);
  return !ec;
}

void WriteFile(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) throw std::runtime_error("cannot write " + path + ": " + Reason());
  const bool written = WriteAll(fd, bytes);
  // Saved now, because the close below may change errno.
  const std::string why = written ? "" : Reason();
  // A failing close is reported only when the writing went well, so the first error is the one
  // named.
  if (::close(fd) != 0 && written) throw std::runtime_error("cannot write " + path + ": " + Reason());
  if (!written) throw std::runtime_error("cannot write " + path + ": " + why);
}

std::string ReadFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // The end of the file and a read error both stop here; after an error the bytes read so far
    // are returned.
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

std::uint64_t FileSize(const std::string& path) {
  struct stat st {};
  // Follows links, unlike Exists: for a dangling link Exists is true and the size is 0.
  if (::stat(path.c_str(), &st) != 0) return 0;
  return static_cast<std::uint64_t>(st.st_size);
}

std::vector<std::string> ListNames(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

bool RunningAsRoot() { return ::geteuid() == 0; }

bool HaveStrace() { return std::system("strace -V >/dev/null 2>&1") == 0; }

std::string ShellQuote(const std::string& s) { return "'" + s + "'"; }

// The group goes first: once the user has changed, the process no longer has the right to change
// its group.
bool BecomeNobody() { return ::setgid(65534) == 0 && ::setuid(65534) == 0; }

std::optional<std::string> RunAsNobodyText(const std::function<std::string()>& check) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return std::nullopt;
  }
  if (child == 0) {
    ::close(fds[0]);
    // _exit skips the exit handlers and the flushing of buffers copied from the parent, which
    // would otherwise happen twice.
    if (RunningAsRoot() && !BecomeNobody()) ::_exit(kCannotDrop);
    const std::string answer = check();
    ::_exit(WriteAll(fds[1], answer) ? 0 : 1);
  }
  ::close(fds[1]);
  std::string answer;
  char buffer[4096];
  // Reads to the end before waiting for the child. In the other order, an answer larger than the
  // pipe's buffer would block both processes.
  for (;;) {
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("cannot wait for the check: " + Reason());
  }
  // This status means that the check never ran, so the caller gets nothing rather than an error.
  if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotDrop) return std::nullopt;
  // A signal or any other nonzero status throws, so a crashed check can't pass for an empty
  // answer.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("the check run as nobody ended without an answer");
  return answer;
}

std::optional<bool> RunAsNobody(const std::function<bool()>& check) {
  // The bool crosses the pipe as the text "1" or "0".
  std::optional<std::string> answer = RunAsNobodyText([&] { return std::string(check() ? "1" : "0"); });
  if (!answer) return std::nullopt;
  return *answer == "1";
}

}  // namespace vorel::testsupport
