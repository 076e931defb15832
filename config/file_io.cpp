// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_io.h"

namespace vorel::config {

// Creates per-user folders and reads whole files into memory, returning failures as Error values
// rather than throwing them. ReadFileBytes opens first and then checks the open descriptor, so
// type, size and content all come from the same file even if the path is replaced meanwhile.
Result<void> MakeFolders(const std::string& path) {
  if (path.empty()) return Error::FromErrno(ENOENT);
  return platform::MakeFolders(path, 0700);
}

Result<void> ReadFileBytes(const std::string& path, std::size_t maxBytes, std::string& bytes,
                           struct stat* info) {
  bytes.clear();
  // O_NONBLOCK: a FIFO in place of the file must not hang the program.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Error::FromErrno(errno);
  struct stat st {};
  Result<void> result;
  if (::fstat(fd, &st) != 0) {
    result = Error::FromErrno(errno);
  } else if (S_ISDIR(st.st_mode)) {
    result = Error::FromErrno(EISDIR);
  } else if (!S_ISREG(st.st_mode)) {
    result = Error::Of(Error::Code::NotRegularFile);
  } else if (static_cast<std::size_t>(st.st_size) > maxBytes) {
    result = Error::FromErrno(EFBIG);
  } else {
    // The size seen by fstat fixes how much is read; bytes appended to the file later are left
    // out.
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        result = Error::FromErrno(errno);
        break;
      }
      if (n == 0) break;  // the file shrank meanwhile
      done += static_cast<std::size_t>(n);
    }
    // Cuts off the zero bytes that resize put in when the file ended early.
    bytes.resize(done);
  }
  ::close(fd);
  if (!result) bytes.clear();
  // Filled in for a rejected file too, but untouched when open failed.
  if (info != nullptr) *info = st;
  return result;
}

}  // namespace vorel::config
