// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/program_paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vorel::platform {

namespace {

// The kernel appends this to the link of an executable whose file was
// replaced or removed while it runs (an upgrade, a rebuild).
constexpr std::string_view kDeletedSuffix = " (deleted)";

// Gives the variable's value only when it begins with "/". Unset, empty and relative values all
// come back as an empty string, which makes XdgConfigHome and XdgDataHome fall back to the home
// folder.
std::string AbsoluteFromEnv(const char* name) {
  const char* value = std::getenv(name);
  // The base directory rules ignore relative values.
  if (value != nullptr && value[0] == '/') return value;
  return {};
}

// An empty `folder` also gets the slash, so the result would be a path in the root. The XDG
// functions therefore test for an empty home before they call this.
std::string JoinPath(std::string_view folder, std::string_view tail) {
  std::string out(folder);
  if (out.empty() || out.back() != '/') out += '/';
  out += tail;
  return out;
}

}  // namespace

Result<std::string> ExecutablePath() {
  std::vector<char> buffer(4096);
  for (;;) {
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return Error::FromErrno(errno);
    // readlink adds no terminating zero and cuts a long link without an error, so a count equal to
    // the buffer size may be a cut path. With 4096 bytes a result of 4095 is accepted, while 4096
    // leads to another round with 8192.
    if (static_cast<std::size_t>(n) < buffer.size()) {
      std::string path(buffer.data(), static_cast<std::size_t>(n));
      // The suffix goes only when nothing exists under the full name, so a program whose real name
      // ends in " (deleted)" keeps it.
      if (path.size() > kDeletedSuffix.size() &&
          path.compare(path.size() - kDeletedSuffix.size(), kDeletedSuffix.size(),
                       kDeletedSuffix) == 0 &&
          ::access(path.c_str(), F_OK) != 0) {
        path.resize(path.size() - kDeletedSuffix.size());
      }
      return path;
    }
    buffer.resize(buffer.size() * 2);  // the link was cut; try a bigger buffer
  }
}

std::string PathBeside(std::string_view programPath, std::string_view name) {
  std::size_t slash = programPath.rfind('/');
  if (slash == std::string_view::npos) return std::string(programPath);
  std::string out(programPath.substr(0, slash + 1));
  out += name;
  return out;
}

std::string PathBesideProgram(std::string_view name) {
  const Result<std::string> program = ExecutablePath();
  // When the program's path is unknown, PathBeside gets an empty path and returns it unchanged, so
  // `name` is never taken relative to the current folder.
  return PathBeside(program ? std::string_view(*program) : std::string_view(), name);
}

std::string ExecutableFolder() {
  const Result<std::string> program = ExecutablePath();
  std::string path = program ? *program : std::string();
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  // For "/vorel" the cut at position 0 would leave an empty string, which here means unknown.
  if (slash == 0) return "/";
  path.resize(slash);
  return path;
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') return home;
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf returns -1 when the system names no size; 16384 bytes are used then.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  // getpwuid_r also returns 0 when the user has no entry, and only `found` tells that case apart.
  // pw_dir points into `buffer`, so it is copied into the returned string before the buffer goes.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr && found->pw_dir != nullptr) {
    return found->pw_dir;
  }
  return {};
}

std::string XdgConfigHome() {
  std::string dir = AbsoluteFromEnv("XDG_CONFIG_HOME");
  if (!dir.empty()) return dir;
  std::string home = HomeFolder();
  return home.empty() ? std::string() : JoinPath(home, ".config");
}

std::string XdgDataHome() {
  std::string dir = AbsoluteFromEnv("XDG_DATA_HOME");
  if (!dir.empty()) return dir;
  std::string home = HomeFolder();
  return home.empty() ? std::string() : JoinPath(home, ".local/share");
}

std::string InstalledLanguageFolder(std::string_view dataDir) {
  return JoinPath(dataDir, "vorel/Language");
}

std::string ResolveBeside(std::string_view folder, std::string_view tail) {
  if (!tail.empty() && tail.front() == '/') return std::string(tail);
  // Without a folder a relative tail has no meaning, so the result is empty rather than a path
  // seen from the current folder.
  if (folder.empty()) return {};
  // The names kept so far, as views into `folder` and `tail`. For "/usr/bin" and "../lib/./x" the
  // walk collects usr, bin, drops bin, then adds lib and x, giving "/usr/lib/x".
  std::vector<std::string_view> parts;
  auto walk = [&parts](std::string_view path) {
    while (!path.empty()) {
      std::size_t slash = path.find('/');
      std::string_view part = path.substr(0, slash);
      path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
      if (part.empty() || part == ".") continue;
      if (part == "..") {
        if (!parts.empty()) parts.pop_back();  // ".." of the root is the root
        continue;
      }
      parts.push_back(part);
    }
  };
  const bool absolute = folder.front() == '/';
  walk(folder);
  walk(tail);
  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '/';
    out += parts[i];
  }
  // A relative folder that cancels out, such as "bin" with "..", becomes "." because an empty
  // result means failure.
  return out.empty() ? std::string(".") : out;
}

}  // namespace vorel::platform
