// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"

namespace vorel::platform {

// Makes the folder `path` and the folders above it that are missing, each
// new one with `mode` (less the umask); the error when one cannot be made or
// `path` ends up being no folder. `path` must not be empty.
Result<void> MakeFolders(const std::string& path, unsigned mode);

// Owns a file descriptor and closes it when it leaves, whatever path the
// operation takes.
class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(int fd) : fd_(fd) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  FileHandle(FileHandle&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FileHandle& operator=(FileHandle&& other) noexcept {
    if (this != &other) {
      reset(other.fd_);
      other.fd_ = -1;
    }
    return *this;
  }
  ~FileHandle();

  int fd() const { return fd_; }
  void reset(int fd);
  // Closes now and tells whether the close reported an error (NFS reports
  // failed writes only here).
  Result<void> Close();

 private:
  int fd_ = -1;
};

// Opens an existing regular file with `flags` (O_RDONLY, O_RDWR...). The
// open does not block on a FIFO or device passed as a path; those, and
// folders, are refused (EISDIR, Error::Code::NotRegularFile). `size`
// receives the file's length and `mode`, when given, its permission bits and
// type.
Result<void> OpenRegularFile(const std::string& path, int flags, FileHandle& file,
                             std::uint64_t& size, unsigned* mode = nullptr);

// Reads up to `count` bytes at `offset`, retrying after signals; fewer only
// where the file ends. `got` receives the number read (0 at the end of the
// file); the error number on a read error.
Result<void> ReadAt(int fd, void* data, std::size_t count, std::uint64_t offset, std::size_t& got);

}  // namespace vorel::platform
