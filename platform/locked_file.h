// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"
#include "platform/file_io.h"

namespace vorel::platform {

// What tells one state of one file from another: which file it is (device,
// inode) and whether its content may have changed (size, modification time).
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t mtimeSec = 0;
  std::int64_t mtimeNsec = 0;

  bool SameFile(const FileIdentity& other) const {
    return device == other.device && inode == other.inode;
  }
  bool operator==(const FileIdentity&) const = default;
};

FileIdentity IdentityOf(const struct stat& st);

// The words of the reason a step fails when someone else changed or
// replaced the file between its read and its write
// (Error::Code::ChangedByAnotherProgram).
inline constexpr std::string_view ChangedByAnotherProgram =
    Error::TextOf(Error::Code::ChangedByAnotherProgram);

// What a caller does before it waits for the lock of a file that someone
// else holds. A write batch (platform/journal.h) that holds the locks of its
// files is handed to the opening of the next file and carries out its
// writes first, letting go of those locks: so no thread ever waits for a
// lock while it holds one, and two runs that lock the same files in
// different orders cannot wait for each other for ever.
class LockWaitHook {
 public:
  virtual void BeforeLockWait() = 0;

 protected:
  ~LockWaitHook() = default;
};

// Takes the exclusive lock of `fd` as LockedFile::Open does: `beforeWait`,
// when given, runs before a wait for another's lock. The error number when
// the lock cannot be had (ENOLCK, EOPNOTSUPP and EINVAL: the file system
// has no locks).
int LockExclusively(int fd, LockWaitHook* beforeWait = nullptr);

// A regular file opened for its read-modify-write and held under an
// exclusive advisory lock (flock) until it is closed. Another run of this
// program that wants the same file waits for the lock.
class LockedFile {
 public:
  // Opens the real file behind `path` (symbolic links followed) for reading
  // and writing, or for reading only when it may not be written (the write
  // then fails with that reason), waits for the lock, and makes sure that
  // the name still leads to the locked file: a run that replaced the file
  // while we waited gave the name a new file, which is then opened instead.
  // FIFOs, devices and folders are refused. `beforeWait`, when given, runs
  // before a wait for the lock.
  Result<void> Open(const std::string& path, LockWaitHook* beforeWait = nullptr);

  int fd() const { return file_.fd(); }
  bool writable() const { return writable_; }
  // Why the file cannot be written (when !writable()).
  const Error& notWritableWhy() const { return notWritableWhy_; }
  // The real path of the file (symbolic links resolved).
  const std::string& path() const { return path_; }
  // The file as it was when the lock was taken.
  const FileIdentity& identity() const { return identity_; }
  unsigned mode() const { return mode_; }
  unsigned uid() const { return uid_; }
  unsigned gid() const { return gid_; }
  // How many names (hard links) the file had when the lock was taken.
  std::uint64_t links() const { return links_; }

  // Whether the file is still the one that was read, unchanged: its name
  // leads to the same device and inode, and it has the same size,
  // modification time and status change time (which, unlike the
  // modification time, no program can set back). Error::Code::
  // ChangedByAnotherProgram otherwise.
  Result<void> StillAsRead() const;
  // The same for the content alone (size and modification time of the
  // locked file), whatever its name leads to: what a rename of our own does
  // not change.
  Result<void> ContentAsRead() const;

  // Records the file's present state as the state read (after this process
  // changed it in place).
  Result<void> Refresh();

  void Close() { file_.reset(-1); }

 private:
  FileHandle file_;
  std::string path_;
  FileIdentity identity_;
  unsigned mode_ = 0, uid_ = 0, gid_ = 0;
  std::uint64_t links_ = 0;
  struct timespec changed_ {};
  bool writable_ = false;
  Error notWritableWhy_;
};

}  // namespace vorel::platform
