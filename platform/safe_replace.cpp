#include "platform/safe_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/file_io.h"

namespace vorel::platform {

namespace {


// The folder part of a path, for the fsync that makes a rename durable.
std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The process umask, read without changing it (Linux 4.7 and later show it
// in /proc/self/status); 022 when it cannot be read.
mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) {
      return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    }
  }
  return 022;
}

// The real file behind `path` (symbolic links resolved). When `path` does
// not exist yet, the path itself.
bool ResolveTarget(const std::string& path, bool mustExist, std::string& target,
                   struct stat& st, bool& exists, std::string* why) {
  exists = false;
  if (path.empty()) {
    SetWhyErrno(why, ENOENT);
    return false;
  }
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT && !mustExist) {
      // A dangling symbolic link would make us write beside it under a
      // different name than its target; refuse it.
      struct stat lst;
      if (::lstat(path.c_str(), &lst) == 0) {
        SetWhyErrno(why, ENOENT);
        return false;
      }
      target = path;
      return true;
    }
    SetWhyErrno(why, errno);
    return false;
  }
  exists = true;
  if (S_ISDIR(st.st_mode)) {
    SetWhyErrno(why, EISDIR);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    SetWhy(why, "Not a regular file");
    return false;
  }
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) {
    SetWhyErrno(why, errno);
    return false;
  }
  target = real;
  std::free(real);
  return true;
}

// Whether this process may replace the existing file: it must be allowed to
// write it, and a file whose permission bits let nobody write it counts as
// read-only even for root.
bool MayWrite(const std::string& target, const struct stat& st, std::string* why) {
  if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
    SetWhyErrno(why, errno);
    return false;
  }
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    SetWhyErrno(why, EACCES);
    return false;
  }
  return true;
}

// Creates the temporary file exclusively; a file already there under that
// name (a leftover of an earlier run) is removed first, but never followed.
int CreateTemporary(const std::string& tempPath, std::string* why) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd >= 0) return fd;
    if (errno != EEXIST || attempt > 0) break;
    struct stat lst;
    if (::lstat(tempPath.c_str(), &lst) == 0 && S_ISDIR(lst.st_mode)) {
      SetWhy(why, "cannot replace the folder " + tempPath);
      return -1;
    }
    if (::unlink(tempPath.c_str()) != 0 && errno != ENOENT) {
      SetWhyErrno(why, errno);
      return -1;
    }
  }
  SetWhyErrno(why, errno);
  return -1;
}

bool Replace(const std::string& path, bool mustExist, const ContentWriter& write,
             std::string* why) {
  std::string target;
  struct stat st {};
  bool exists = false;
  if (!ResolveTarget(path, mustExist, target, st, exists, why)) return false;
  if (exists && !MayWrite(target, st, why)) return false;

  const std::string tempPath = TemporaryPathFor(target);
  const int fd = CreateTemporary(tempPath, why);
  if (fd < 0) return false;

  auto fail = [&](int openFd) {
    if (openFd >= 0) ::close(openFd);
    ::unlink(tempPath.c_str());
    return false;
  };

  const mode_t mode = exists ? (st.st_mode & 07777) : (0666 & ~CurrentUmask());
  if (exists && (st.st_uid != ::geteuid() || st.st_gid != ::getegid())) {
    // Keep the owner when we may (root editing someone's file); an ordinary
    // user cannot give a file away, and then the new file is simply theirs.
    if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
      if (::fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
        // Not a failure: the content is what matters.
      }
    }
  }
  // After fchown, which may clear the set-user-ID bits.
  if (::fchmod(fd, mode) != 0) {
    SetWhyErrno(why, errno);
    return fail(fd);
  }

  FileSink sink(fd);
  std::string reason;
  if (!write(sink, &reason)) {
    SetWhy(why, reason.empty() ? std::string("writing the new content failed") : reason);
    return fail(fd);
  }
  if (::fsync(fd) != 0) {
    SetWhyErrno(why, errno);
    return fail(fd);
  }
  if (::close(fd) != 0) {
    SetWhyErrno(why, errno);
    return fail(-1);
  }
  if (::rename(tempPath.c_str(), target.c_str()) != 0) {
    SetWhyErrno(why, errno);
    return fail(-1);
  }
  // Make the rename itself durable. The file already has its new content
  // under its name, so a folder that cannot be synced is no failure.
  const int dirFd = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return true;
}

}  // namespace

bool FileSink::Write(std::string_view bytes, std::string* why) {
  if (failed_) {
    SetWhy(why, "an earlier write failed");
    return false;
  }
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const std::size_t chunk = left < static_cast<std::size_t>(SSIZE_MAX) ? left : SSIZE_MAX;
    const ssize_t n = ::write(fd_, p, chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      failed_ = true;
      SetWhyErrno(why, errno);
      return false;
    }
    if (n == 0) {
      failed_ = true;
      SetWhyErrno(why, ENOSPC);
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
    written_ += static_cast<std::uint64_t>(n);
  }
  return true;
}

std::string TemporaryPathFor(const std::string& path) { return path + "~"; }

bool ReplaceFileContents(const std::string& path, const ContentWriter& write, std::string* why) {
  return Replace(path, true, write, why);
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* why) {
  return Replace(
      path, false, [bytes](FileSink& out, std::string* reason) { return out.Write(bytes, reason); },
      why);
}

}  // namespace vorel::platform
