// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/file_reader.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tags/tag_v1.h"
namespace vorel::tags {

Result<void> FileReader::Open(const std::string& path) {
  head_.clear();
  tail_.clear();
  window_.clear();
  windowOffset_ = 0;
  headRead_ = tailRead_ = false;
  size_ = 0;
  return platform::OpenRegularFile(path, O_RDONLY, file_, size_);
}

bool FileReader::LoadHead() {
  if (headRead_) return true;
  head_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(HeadSize, size_)));
  const long long got = platform::ReadAt(file_.fd(), head_.data(), head_.size(), 0);
  if (got < 0) {
    head_.clear();
    return false;
  }
  head_.resize(static_cast<std::size_t>(got));  // the file may have shrunk since
  headRead_ = true;
  return true;
}

bool FileReader::LoadTail() {
  if (tailRead_) return true;
  const std::uint64_t count = std::min<std::uint64_t>(TagV1BlockSize, size_);
  tail_.resize(static_cast<std::size_t>(count));
  const long long got = platform::ReadAt(file_.fd(), tail_.data(), tail_.size(), size_ - count);
  if (got < 0) {
    tail_.clear();
    return false;
  }
  if (static_cast<std::uint64_t>(got) < count) tail_.clear();  // shrunk: no tail to keep
  tailRead_ = true;
  return true;
}

long long FileReader::ReadAt(void* data, std::size_t count, std::uint64_t offset) {
  if (count == 0) return 0;
  // Within the head: a small file lies in it whole.
  if (offset < HeadSize && offset + count <= HeadSize) {
    if (!LoadHead()) return -1;
    if (offset >= head_.size()) return 0;
    const std::size_t n = std::min<std::size_t>(count, head_.size() - offset);
    std::memcpy(data, head_.data() + offset, n);
    return static_cast<long long>(n);
  }
  // Within the last 128 bytes (the ID3v1 block).
  if (size_ >= TagV1BlockSize && offset >= size_ - TagV1BlockSize && offset + count <= size_) {
    if (!LoadTail()) return -1;
    if (tail_.size() == TagV1BlockSize) {
      std::memcpy(data, tail_.data() + (offset - (size_ - TagV1BlockSize)), count);
      return static_cast<long long>(count);
    }
  }
  if (offset >= windowOffset_ && offset + count <= windowOffset_ + window_.size()) {
    std::memcpy(data, window_.data() + (offset - windowOffset_), count);
    return static_cast<long long>(count);
  }
  const long long got = platform::ReadAt(file_.fd(), data, count, offset);
  if (got > 0 && count <= WindowSize) {
    window_.assign(static_cast<const char*>(data), static_cast<std::size_t>(got));
    windowOffset_ = offset;
  }
  return got;
}

Result<void> FileReader::ReadAt(void* data, std::size_t count, std::uint64_t offset,
                                std::size_t& got) {
  const long long n = ReadAt(data, count, offset);
  got = n < 0 ? 0 : static_cast<std::size_t>(n);
  if (n < 0) return Error::FromErrno(errno);
  return {};
}

}  // namespace vorel::tags
