// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/file_io.h"

namespace vorel::config {

namespace {

bool Fail(std::string* why, int error) {
  if (why != nullptr) *why = std::strerror(error);
  return false;
}

bool Fail(std::string* why, const char* reason) {
  if (why != nullptr) *why = reason;
  return false;
}

}  // namespace

bool MakeFolders(const std::string& path, std::string* why) {
  if (path.empty()) return Fail(why, ENOENT);
  const Result<void> made = platform::MakeFolders(path, 0700);
  if (!made) return Fail(why, made.error().Text().c_str());
  return true;
}

ReadResult ReadFileBytes(const std::string& path, std::size_t maxBytes, std::string& bytes,
                         struct stat* info, std::string* why) {
  bytes.clear();
  // O_NONBLOCK: a FIFO in place of the file must not hang the program.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return ReadResult::Missing;
    Fail(why, errno);
    return ReadResult::Failed;
  }
  struct stat st {};
  ReadResult result = ReadResult::Read;
  if (::fstat(fd, &st) != 0) {
    Fail(why, errno);
    result = ReadResult::Failed;
  } else if (S_ISDIR(st.st_mode)) {
    Fail(why, EISDIR);
    result = ReadResult::Failed;
  } else if (!S_ISREG(st.st_mode)) {
    Fail(why, "Not a regular file");
    result = ReadResult::Failed;
  } else if (static_cast<std::size_t>(st.st_size) > maxBytes) {
    Fail(why, EFBIG);
    result = ReadResult::Failed;
  } else {
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        Fail(why, errno);
        result = ReadResult::Failed;
        break;
      }
      if (n == 0) break;  // the file shrank meanwhile
      done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
  }
  ::close(fd);
  if (result != ReadResult::Read) bytes.clear();
  if (info != nullptr) *info = st;
  return result;
}

}  // namespace vorel::config
