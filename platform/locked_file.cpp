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

bool RealPath(const std::string& path, std::string& real, std::string* why) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) {
    SetWhyErrno(why, errno);
    return false;
  }
  real = resolved;
  std::free(resolved);
  return true;
}

thread_local LockWaitHook* lockWaitHook = nullptr;

}  // namespace

LockWaitHook* SetLockWaitHook(LockWaitHook* hook) {
  LockWaitHook* previous = lockWaitHook;
  lockWaitHook = hook;
  return previous;
}

bool LockedFile::Open(const std::string& path, std::string* why) {
  file_.reset(-1);
  if (path.empty()) {
    SetWhyErrno(why, ENOENT);
    return false;
  }
  // A writer that replaces the file gives its name a new inode; whoever
  // waited for the lock of the old one opens the name again. A few rounds
  // are plenty: each means that another run finished a write meanwhile.
  for (int round = 0; round < 100; ++round) {
    if (!RealPath(path, path_, why)) return false;
    std::uint64_t size = 0;
    unsigned mode = 0;
    writable_ = true;
    notWritableWhy_.clear();
    if (const Result<void> opened = OpenRegularFile(path_, O_RDWR, file_, size, &mode); !opened) {
      const int error = opened.error().System();
      if (file_.fd() >= 0 || (error != EACCES && error != EROFS && error != EPERM)) {
        SetWhy(why, opened.error().Text());
        return false;
      }
      writable_ = false;
      SetWhyErrno(&notWritableWhy_, error);
      if (const Result<void> read = OpenRegularFile(path_, O_RDONLY, file_, size, &mode); !read) {
        SetWhy(why, read.error().Text());
        return false;
      }
    }
    // Permission bits that let nobody write make a file read-only even for
    // the superuser, who could open it all the same.
    if (writable_ && (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
      writable_ = false;
      SetWhyErrno(&notWritableWhy_, EACCES);
    }
    LockWaitHook* hook = lockWaitHook;
    while (::flock(file_.fd(), hook != nullptr ? LOCK_EX | LOCK_NB : LOCK_EX) != 0) {
      if (errno == EWOULDBLOCK && hook != nullptr) {
        // Held by someone else: what this thread holds goes first.
        hook->BeforeLockWait();
        hook = nullptr;
        continue;
      }
      if (errno != EINTR) {
        // A file system without flock (some network shares) still gets the
        // identity check before anything is replaced.
        if (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL) break;
        SetWhyErrno(why, errno);
        file_.reset(-1);
        return false;
      }
    }
    struct stat locked {}, named {};
    if (::fstat(file_.fd(), &locked) != 0) {
      SetWhyErrno(why, errno);
      file_.reset(-1);
      return false;
    }
    if (::stat(path_.c_str(), &named) == 0 &&
        IdentityOf(named).SameFile(IdentityOf(locked))) {
      identity_ = IdentityOf(locked);
      mode_ = locked.st_mode;
      uid_ = locked.st_uid;
      gid_ = locked.st_gid;
      return true;
    }
    file_.reset(-1);
  }
  SetWhy(why, ChangedByAnotherProgram);
  return false;
}

bool LockedFile::StillAsRead(std::string* why) const {
  struct stat now {}, named {};
  if (::fstat(file_.fd(), &now) != 0 || ::stat(path_.c_str(), &named) != 0 ||
      !(IdentityOf(now) == identity_) || !IdentityOf(named).SameFile(identity_)) {
    SetWhy(why, ChangedByAnotherProgram);
    return false;
  }
  return true;
}

bool LockedFile::Refresh(std::string* why) {
  struct stat now {};
  if (::fstat(file_.fd(), &now) != 0) {
    SetWhyErrno(why, errno);
    return false;
  }
  identity_ = IdentityOf(now);
  return true;
}

}  // namespace vorel::platform
