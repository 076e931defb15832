// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Files for tests: a temporary folder removed at the end, whole files
// written and read as bytes, and checks run as an ordinary user when the
// tests run as the superuser (for whom permission bits do not hold).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorel::testsupport {

// The folder for temporary files, as the test framework chooses it:
// $TEST_TMPDIR, else $TMPDIR, else /tmp; it ends in '/'.
std::string TempRoot();

// A fresh folder "<prefix>-XXXXXX" below TempRoot(), removed with all it
// holds at the end, also where a test took away the permissions of a folder
// in it. Throws std::runtime_error when the folder cannot be made.
class TempFolder {
 public:
  explicit TempFolder(std::string_view prefix = "vorel-test");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  // The path of `name` inside the folder.
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

// Gives the owner read, write and enter rights on `path` and every folder
// below it (links are not followed) and removes it all; false when something
// stayed.
bool RemoveTree(const std::string& path);

// Writes `bytes` as the whole file (made or cut); throws std::runtime_error
// with the reason when that fails.
void WriteFile(const std::string& path, std::string_view bytes);
// The whole file; empty when it cannot be read.
std::string ReadFile(const std::string& path);
// Whether anything (a dangling link too) stands at `path`.
bool Exists(const std::string& path);
// The size of the file; 0 when it cannot be read.
std::uint64_t FileSize(const std::string& path);
// The names in a folder without "." and "..", sorted by bytes; empty when it
// cannot be read.
std::vector<std::string> ListNames(const std::string& folder);

// Permission bits do not hold for the superuser.
bool RunningAsRoot();

// Whether strace, which the kill and fault tests run the programs under, is
// installed.
bool HaveStrace();

// `s` in single quotes for sh (a path or argument without single quotes).
std::string ShellQuote(const std::string& s);

// Becomes the ordinary user "nobody" (user and group 65534); false when the
// process may not. Only for a child process: there is no way back.
bool BecomeNobody();

// Runs `check` in a child process that, when the tests run as the superuser,
// first becomes "nobody", so that permission bits apply. What `check`
// returned, or nothing when no such child could be had (fork failed, the
// privileges could not be dropped, or the child ended without an answer).
std::optional<std::string> RunAsNobodyText(const std::function<std::string()>& check);
std::optional<bool> RunAsNobody(const std::function<bool()>& check);

}  // namespace vorel::testsupport
