// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vorel::platform {

// Turns POSIX file calls into Results, with errno taken right after the call that failed.
// OpenRegularFile puts the descriptor into a FileHandle, which closes it in the end, and ReadAt
// reads from a descriptor at explicit offsets without moving its file position. MakeFolders works
// on paths alone.
Result<void> MakeFolders(const std::string& path, unsigned mode) {
  std::size_t pos = 0;
  // Each round takes the path up to the next slash: "/a/b" gives "" (skipped), "/a", then "/a/b".
  while (pos <= path.size()) {
    std::size_t slash = path.find('/', pos);
    if (slash == std::string::npos) slash = path.size();
    const std::string partial = path.substr(0, slash);
    pos = slash + 1;
    if (partial.empty()) continue;  // the root
    if (::mkdir(partial.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) {
      return Error::FromErrno(errno);
    }
  }
  // mkdir also reports EEXIST for a plain file of that name, so this check is what proves a
  // folder.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return Error::FromErrno(errno);
  if (!S_ISDIR(st.st_mode)) return Error::FromErrno(ENOTDIR);
  return {};
}

FileHandle::~FileHandle() {
  if (fd_ >= 0) ::close(fd_);
}

void FileHandle::reset(int fd) {
  if (fd_ >= 0 && fd_ != fd) ::close(fd_);
  fd_ = fd;
}

Result<void> FileHandle::Close() {
  const int fd = fd_;
  // Given up before the close, so that the destructor cannot close the same number again, even
  // after an error.
  fd_ = -1;
  if (fd >= 0 && ::close(fd) != 0) return Error::FromErrno(errno);
  return {};
}

Result<void> OpenRegularFile(const std::string& path, int flags, FileHandle& file,
                             std::uint64_t& size, unsigned* mode) {
  // O_NONBLOCK keeps a FIFO named *.mp3 from hanging the open; it has no
  // effect on regular files.
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return Error::FromErrno(errno);
  // Owned from here on: a refusal below leaves the descriptor open in `file` until that is reset
  // or destroyed.
  file.reset(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) return Error::FromErrno(errno);
  if (S_ISDIR(st.st_mode)) return Error::FromErrno(EISDIR);
  if (!S_ISREG(st.st_mode)) return Error::Of(Error::Code::NotRegularFile);
  size = static_cast<std::uint64_t>(st.st_size);
  if (mode != nullptr) *mode = st.st_mode;
  return {};
}

Result<void> ReadAt(int fd, void* data, std::size_t count, std::uint64_t offset,
                    std::size_t& got) {
  auto* bytes = static_cast<unsigned char*>(data);
  got = 0;
  while (got < count) {
    const ssize_t n = ::pread(fd, bytes + got, count - got, static_cast<off_t>(offset + got));
    if (n < 0) {
      if (errno == EINTR) continue;
      // An error after a partial read discards the count.
      got = 0;
      return Error::FromErrno(errno);
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace vorel::platform
