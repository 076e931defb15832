// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/file_reader.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tags/tag_v1.h"
namespace vorel::tags {

// Answers positioned reads of one file from memory where it can: ReadAt tries the head, then the
// last block, then the window of the latest short read, and only then the file. Open comes first
// and empties all three, so no bytes of an earlier file are served. The head and tail are loaded
// on first use, and the size taken at opening fixes where the tail lies.
Result<void> FileReader::Open(const std::string& path) {
  head_.clear();
  tail_.clear();
  window_.clear();
  windowOffset_ = 0;
  headRead_ = tailRead_ = false;
  size_ = 0;
  return platform::OpenRegularFile(path, O_RDONLY, file_, size_);
}

Result<void> FileReader::LoadHead() {
  if (headRead_) return {};
  head_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(HeadSize, size_)));
  std::size_t got = 0;
  if (Result<void> read = platform::ReadAt(file_.fd(), head_.data(), head_.size(), 0, got); !read) {
    head_.clear();
    return read;
  }
  head_.resize(got);  // the file may have shrunk since
  headRead_ = true;
  return {};
}

Result<void> FileReader::LoadTail() {
  if (tailRead_) return {};
  const std::uint64_t count = std::min<std::uint64_t>(TagV1BlockSize, size_);
  tail_.resize(static_cast<std::size_t>(count));
  std::size_t got = 0;
  if (Result<void> read = platform::ReadAt(file_.fd(), tail_.data(), tail_.size(), size_ - count, got);
      !read) {
    tail_.clear();
    return read;
  }
  // Still marked as read, so ReadAt does not try again and goes on to the window or the file.
  if (got < count) tail_.clear();  // shrunk: no tail to keep
  tailRead_ = true;
  return {};
}

Result<void> FileReader::ReadAt(void* data, std::size_t count, std::uint64_t offset,
                                std::size_t& got) {
  got = 0;
  if (count == 0) return {};
  // Within the head: a small file lies in it whole.
  if (offset < HeadSize && offset + count <= HeadSize) {
    if (Result<void> loaded = LoadHead(); !loaded) return loaded;
    // A read starting past the end succeeds with got at 0.
    if (offset >= head_.size()) return {};
    got = std::min<std::size_t>(count, head_.size() - offset);
    std::memcpy(data, head_.data() + offset, got);
    return {};
  }
  // Within the last 128 bytes (the ID3v1 block).
  if (size_ >= TagV1BlockSize && offset >= size_ - TagV1BlockSize && offset + count <= size_) {
    if (Result<void> loaded = LoadTail(); !loaded) return loaded;
    if (tail_.size() == TagV1BlockSize) {
      // In a file of 1000 bytes the tail starts at 872, so offset 875 copies from position 3.
      std::memcpy(data, tail_.data() + (offset - (size_ - TagV1BlockSize)), count);
      got = count;
      return {};
    }
  }
  // The window serves a request only if it holds all of it; a partial overlap goes to the file.
  if (offset >= windowOffset_ && offset + count <= windowOffset_ + window_.size()) {
    std::memcpy(data, window_.data() + (offset - windowOffset_), count);
    got = count;
    return {};
  }
  if (Result<void> read = platform::ReadAt(file_.fd(), data, count, offset, got); !read) return read;
  // Empty and large reads leave the previous window in place. Only the bytes actually got are
  // kept, which may be fewer than count.
  if (got > 0 && count <= WindowSize) {
    window_.assign(static_cast<const char*>(data), got);
    windowOffset_ = offset;
  }
  return {};
}

}  // namespace vorel::tags
