// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vorel::platform {

void SetWhy(std::string* why, std::string_view reason) {
  if (why != nullptr) why->assign(reason);
}

void SetWhyErrno(std::string* why, int error) { SetWhy(why, std::strerror(error)); }

bool MakeFolders(const std::string& path, unsigned mode, std::string* why) {
  std::size_t pos = 0;
  while (pos <= path.size()) {
    std::size_t slash = path.find('/', pos);
    if (slash == std::string::npos) slash = path.size();
    const std::string partial = path.substr(0, slash);
    pos = slash + 1;
    if (partial.empty()) continue;  // the root
    if (::mkdir(partial.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) {
      SetWhyErrno(why, errno);
      return false;
    }
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    SetWhyErrno(why, errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    SetWhyErrno(why, ENOTDIR);
    return false;
  }
  return true;
}

FileHandle::~FileHandle() {
  if (fd_ >= 0) ::close(fd_);
}

void FileHandle::reset(int fd) {
  if (fd_ >= 0 && fd_ != fd) ::close(fd_);
  fd_ = fd;
}

bool FileHandle::Close(std::string* why) {
  const int fd = fd_;
  fd_ = -1;
  if (fd >= 0 && ::close(fd) != 0) {
    SetWhyErrno(why, errno);
    return false;
  }
  return true;
}

bool OpenRegularFile(const std::string& path, int flags, FileHandle& file, std::uint64_t& size,
                     std::string* why, unsigned* mode) {
  // O_NONBLOCK keeps a FIFO named *.mp3 from hanging the open; it has no
  // effect on regular files.
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    SetWhyErrno(why, errno);
    return false;
  }
  file.reset(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    SetWhyErrno(why, errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) {
      SetWhyErrno(why, EISDIR);
    } else {
      SetWhy(why, "Not a regular file");
    }
    return false;
  }
  size = static_cast<std::uint64_t>(st.st_size);
  if (mode != nullptr) *mode = st.st_mode;
  return true;
}

long long ReadAt(int fd, void* data, std::size_t count, std::uint64_t offset) {
  auto* bytes = static_cast<unsigned char*>(data);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::pread(fd, bytes + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long long>(done);
}

bool ReadAt(int fd, void* data, std::size_t count, std::uint64_t offset, std::size_t& got,
            std::string* why) {
  const long long n = ReadAt(fd, data, count, offset);
  got = n < 0 ? 0 : static_cast<std::size_t>(n);
  if (n < 0) SetWhyErrno(why, errno);
  return n >= 0;
}

}  // namespace vorel::platform
