#include "config/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>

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

// The file that a write of `path` must replace: the target of a symbolic link,
// so that the link itself stays.
std::string ResolveTarget(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;  // a dangling link is replaced like a file
  std::string out(real);
  std::free(real);
  return out;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

bool ReplaceFileContents(const std::string& path, std::string_view bytes, std::string* why) {
  const std::string target = ResolveTarget(path);
  struct stat old {};
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) return Fail(why, errno);
  if (exists) {
    if (S_ISDIR(old.st_mode)) return Fail(why, EISDIR);
    if (!S_ISREG(old.st_mode)) return Fail(why, "not a regular file");
    if (::access(target.c_str(), W_OK) != 0) return Fail(why, errno);
  }

  std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);

  static std::atomic<unsigned> counter{0};
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = folder + "." + base + "." + std::to_string(::getpid()) + "-" +
           std::to_string(++counter) + ".tmp";
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return Fail(why, errno);
  }
  if (fd < 0) return Fail(why, EEXIST);

  int error = 0;
  if (!WriteAll(fd, bytes)) error = errno;
  if (error == 0 && exists) {
    if (::fchmod(fd, old.st_mode & 07777) != 0) error = errno;
    // Only a privileged process can (and needs to) give the file back its owner.
    if (error == 0 && ::geteuid() == 0 && (old.st_uid != 0 || old.st_gid != 0)) {
      (void)::fchown(fd, old.st_uid, old.st_gid);
    }
  }
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temp.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp.c_str());
    return Fail(why, error);
  }
  // Make the rename itself durable; the content is already in place.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    (void)::fsync(dir);
    ::close(dir);
  }
  return true;
}

bool MakeFolders(const std::string& path, std::string* why) {
  if (path.empty()) return Fail(why, ENOENT);
  std::string partial;
  std::size_t pos = 0;
  while (pos <= path.size()) {
    std::size_t slash = path.find('/', pos);
    if (slash == std::string::npos) slash = path.size();
    partial = path.substr(0, slash);
    pos = slash + 1;
    if (partial.empty()) continue;  // the root
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return Fail(why, errno);
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return Fail(why, errno);
  if (!S_ISDIR(st.st_mode)) return Fail(why, ENOTDIR);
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
    Fail(why, "not a regular file");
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
