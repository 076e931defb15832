// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file_io.h"

namespace vorel::tags {

// One file opened for reading its tags and its MPEG information: one open,
// one fstat, the head of the file read once and its last 128 bytes read
// once, so that the readers that take their bytes from here together cost a
// handful of system calls. A part outside the head and the tail (a tag
// larger than the head, audio searched behind it) is read when asked for.
class FileReader {
 public:
  // The bytes read at once from the start of the file: a tag without
  // pictures and the first frame behind it. A head of 64 KiB spent most of
  // the reading time copying bytes that nothing looked at.
  static constexpr std::size_t HeadSize = 16 * 1024;
  // The largest part kept of a read outside them.
  static constexpr std::size_t WindowSize = 256 * 1024;

  // Opens an existing regular file (platform::OpenRegularFile).
  Result<void> Open(const std::string& path);

  std::uint64_t Size() const { return size_; }
  int Fd() const { return file_.fd(); }

  // Up to `count` bytes at `offset`, fewer only at the end of the file:
  // `got` receives the number read; the error number on a read error.
  Result<void> ReadAt(void* data, std::size_t count, std::uint64_t offset, std::size_t& got);

 private:
  Result<void> LoadHead();
  Result<void> LoadTail();

  platform::FileHandle file_;
  std::uint64_t size_ = 0;
  std::string head_;  // bytes 0 .. head_.size() once headRead_
  std::string tail_;  // the last tail_.size() bytes once tailRead_
  // The last part read outside the head and the tail (the audio searched
  // behind a large tag), for the reads that follow inside it.
  std::string window_;
  std::uint64_t windowOffset_ = 0;
  bool headRead_ = false;
  bool tailRead_ = false;
};

}  // namespace vorel::tags
