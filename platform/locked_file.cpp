// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/locked_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace vorel::platform {

FileIdentity IdentityOf(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
          static_cast<std::uint64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec),
          static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
}

namespace {

Result<void> RealPath(const std::string& path, std::string& real) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return Error::FromErrno(errno);
  real = resolved;
  std::free(resolved);
  return {};
}

// Opens the file to write it, or to read it where it may not be written;
// `writable` and `notWritableWhy` say which, and why.
Result<void> OpenToWriteOrRead(const std::string& path, FileHandle& file, bool& writable,
                               Error& notWritableWhy) {
  std::uint64_t size = 0;
  unsigned mode = 0;
  writable = true;
  notWritableWhy = {};
  if (Result<void> opened = OpenRegularFile(path, O_RDWR, file, size, &mode); !opened) {
    const int error = opened.error().System();
    if (file.fd() >= 0 || (error != EACCES && error != EROFS && error != EPERM)) return opened;
    writable = false;
    notWritableWhy = opened.error();
    if (Result<void> read = OpenRegularFile(path, O_RDONLY, file, size, &mode); !read) {
      return read;
    }
  }
  // Permission bits that let nobody write make a file read-only even for
  // the superuser, who could open it all the same.
  if (writable && (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    writable = false;
    notWritableWhy = Error::FromErrno(EACCES);
  }
  return {};
}

}  // namespace

int LockExclusively(int fd, LockWaitHook* beforeWait) {
  LockWaitHook* hook = beforeWait;
  while (::flock(fd, hook != nullptr ? LOCK_EX | LOCK_NB : LOCK_EX) != 0) {
    if (errno == EWOULDBLOCK && hook != nullptr) {
      // Held by someone else: what the caller holds goes first.
      hook->BeforeLockWait();
      hook = nullptr;
      continue;
    }
    if (errno != EINTR) return errno;
  }
  return 0;
}

Result<void> LockedFile::Open(const std::string& path, LockWaitHook* beforeWait) {
  file_.reset(-1);
  if (path.empty()) return Error::FromErrno(ENOENT);
  // A writer that replaces the file gives its name a new inode; whoever
  // waited for the lock of the old one opens the name again. A few rounds
  // are plenty: each means that another run finished a write meanwhile.
  for (int round = 0; round < 100; ++round) {
    if (Result<void> real = RealPath(path, path_); !real) return real;
    if (Result<void> opened = OpenToWriteOrRead(path_, file_, writable_, notWritableWhy_);
        !opened) {
      return opened;
    }
    if (const int error = LockExclusively(file_.fd(), beforeWait); error != 0) {
      // A file system without flock (some network shares) still gets the
      // identity check before anything is replaced.
      if (error != ENOLCK && error != EOPNOTSUPP && error != EINVAL) {
        file_.reset(-1);
        return Error::FromErrno(error);
      }
    }
    struct stat locked {}, named {};
    if (::fstat(file_.fd(), &locked) != 0) {
      const Error error = Error::FromErrno(errno);
      file_.reset(-1);
      return error;
    }
    if (::stat(path_.c_str(), &named) == 0 &&
        IdentityOf(named).SameFile(IdentityOf(locked))) {
      identity_ = IdentityOf(locked);
      mode_ = locked.st_mode;
      uid_ = locked.st_uid;
      gid_ = locked.st_gid;
      links_ = static_cast<std::uint64_t>(locked.st_nlink);
      changed_ = locked.st_ctim;
      return {};
    }
    file_.reset(-1);
  }
  return Error::Of(Error::Code::ChangedByAnotherProgram);
}

Result<void> LockedFile::StillAsRead() const {
  struct stat now {}, named {};
  if (::fstat(file_.fd(), &now) != 0 || ::stat(path_.c_str(), &named) != 0 ||
      !(IdentityOf(now) == identity_) || !IdentityOf(named).SameFile(identity_) ||
      now.st_ctim.tv_sec != changed_.tv_sec || now.st_ctim.tv_nsec != changed_.tv_nsec) {
    return Error::Of(Error::Code::ChangedByAnotherProgram);
  }
  return {};
}

Result<void> LockedFile::ContentAsRead() const {
  struct stat now {};
  if (::fstat(file_.fd(), &now) != 0 || !(IdentityOf(now) == identity_)) {
    return Error::Of(Error::Code::ChangedByAnotherProgram);
  }
  return {};
}

Result<void> LockedFile::Refresh() {
  struct stat now {};
  if (::fstat(file_.fd(), &now) != 0) return Error::FromErrno(errno);
  identity_ = IdentityOf(now);
  links_ = static_cast<std::uint64_t>(now.st_nlink);
  changed_ = now.st_ctim;
  return {};
}

}  // namespace vorel::platform
