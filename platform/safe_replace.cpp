// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/safe_replace.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/file_io.h"

namespace vorel::platform {

namespace {

constexpr std::string_view TempPrefix = ".vorel-";
constexpr std::string_view TempSuffix = ".tmp";
constexpr std::size_t TempDigits = 16;

std::string BaseNameOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The process umask, read without changing it (Linux 4.7 and later show it
// in /proc/self/status); 022 when it cannot be read.
mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) {
      return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    }
  }
  return 022;
}

// A temporary file in a folder: unnamed until it is linked (O_TMPFILE), or
// created exclusively under a unique name where the file system lacks that.
class Temporary {
 public:
  Temporary(int folderFd, std::string folder) : folderFd_(folderFd), folder_(std::move(folder)) {}
  ~Temporary() { Discard(); }

  bool Create(mode_t mode, const ReplaceOptions& options, std::string* why) {
    // The name under /proc/self/fd is how an unnamed file gets a name
    // without privileges; without /proc, use a named file.
    if (::access("/proc/self/fd", X_OK) == 0) {
      const int fd = ::openat(folderFd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
      if (fd >= 0) {
        file_.reset(fd);
        return true;
      }
      if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) {
        SetWhyErrno(why, errno);
        return false;
      }
    }
    for (int attempt = 0; attempt < 16; ++attempt) {
      const std::string name = NewTemporaryName();
      if (options.naming) options.naming(folder_, name);
      const int fd = ::openat(folderFd_, name.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
      if (fd >= 0) {
        file_.reset(fd);
        name_ = name;
        return true;
      }
      if (errno != EEXIST) break;  // a name taken by anything is left alone
    }
    SetWhyErrno(why, errno);
    return false;
  }

  int fd() const { return file_.fd(); }

  // Gives an unnamed temporary a unique name in the folder.
  bool Name(const ReplaceOptions& options, std::string* why) {
    if (!name_.empty()) return true;
    const std::string source = "/proc/self/fd/" + std::to_string(file_.fd());
    for (int attempt = 0; attempt < 16; ++attempt) {
      const std::string name = NewTemporaryName();
      if (options.naming) options.naming(folder_, name);
      if (::linkat(AT_FDCWD, source.c_str(), folderFd_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        name_ = name;
        return true;
      }
      if (errno != EEXIST) break;
    }
    SetWhyErrno(why, errno);
    return false;
  }

  // Renames the named temporary over `target` (a name in the folder).
  bool RenameOver(const std::string& target, std::string* why) {
    if (::renameat(folderFd_, name_.c_str(), folderFd_, target.c_str()) != 0) {
      SetWhyErrno(why, errno);
      return false;
    }
    name_.clear();
    return true;
  }

  // Links the temporary under `target`, which must not exist.
  bool LinkAsNew(const std::string& target, std::string* why) {
    if (::renameat2(folderFd_, name_.c_str(), folderFd_, target.c_str(), RENAME_NOREPLACE) == 0) {
      name_.clear();
      return true;
    }
    if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) {
      // No no-replace rename here: a second name fails as well when the
      // target exists, then the temporary name goes.
      if (::linkat(folderFd_, name_.c_str(), folderFd_, target.c_str(), 0) == 0) {
        Discard();
        return true;
      }
    }
    SetWhyErrno(why, errno);
    return false;
  }

  bool CloseFile(std::string* why) {
    const Result<void> closed = file_.Close();
    if (!closed) SetWhy(why, closed.error().Text());
    return closed.ok();
  }

  // Removes the temporary's name, which only this run created.
  void Discard() {
    file_.reset(-1);
    if (!name_.empty()) {
      ::unlinkat(folderFd_, name_.c_str(), 0);
      name_.clear();
    }
  }

 private:
  int folderFd_;
  std::string folder_;
  FileHandle file_;
  std::string name_;
};

bool MayWrite(const LockedFile& file, std::string* why) {
  if (!file.writable()) {
    SetWhy(why, file.notWritableWhy());
    return false;
  }
  if (::faccessat(AT_FDCWD, file.path().c_str(), W_OK, AT_EACCESS) != 0) {
    SetWhyErrno(why, errno);
    return false;
  }
  return true;
}

struct Target {
  std::string folder;
  std::string name;
  bool exists = false;
  mode_t mode = 0;
  uid_t uid = 0;
  gid_t gid = 0;
  struct timespec mtime {};
};

bool WriteAndReplace(const Target& target, const LockedFile* locked, const ContentWriter& write,
                     const ReplaceOptions& options, std::string* why) {
  FileHandle folder(::open(target.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.fd() < 0) {
    SetWhyErrno(why, errno);
    return false;
  }
  Temporary temp(folder.fd(), target.folder);
  const bool journaled = static_cast<bool>(options.naming);
  auto fail = [&] {
    temp.Discard();
    if (journaled && options.named_done) options.named_done();
    return false;
  };
  if (!temp.Create(S_IRUSR | S_IWUSR, options, why)) return fail();

  if (target.exists && (target.uid != ::geteuid() || target.gid != ::getegid())) {
    // Keep the owner when we may (root editing someone's file); an ordinary
    // user cannot give a file away, and then the new file is simply theirs.
    if (::fchown(temp.fd(), target.uid, target.gid) != 0 &&
        ::fchown(temp.fd(), static_cast<uid_t>(-1), target.gid) != 0) {
      // Not a failure: the content is what matters.
    }
  }
  // After fchown, which may clear the set-user-ID bits.
  if (::fchmod(temp.fd(), target.mode) != 0) {
    SetWhyErrno(why, errno);
    return fail();
  }

  FileSink sink(temp.fd());
  std::string reason;
  if (!write(sink, &reason)) {
    SetWhy(why, reason.empty() ? std::string("writing the new content failed") : reason);
    return fail();
  }
  if (options.keepMtime && target.exists) {
    const struct timespec times[2] = {{0, UTIME_OMIT}, target.mtime};
    if (::futimens(temp.fd(), times) != 0) {
      SetWhyErrno(why, errno);
      return fail();
    }
  }
  if (::fsync(temp.fd()) != 0) {
    SetWhyErrno(why, errno);
    return fail();
  }
  if (!temp.Name(options, why)) return fail();
  if (!temp.CloseFile(why)) return fail();
  if (locked) {
    // The lock keeps other runs of this program out; another program may
    // still have changed or replaced the file since it was read.
    if (!locked->StillAsRead(why)) return fail();
    if (!temp.RenameOver(target.name, why)) return fail();
  } else if (!temp.LinkAsNew(target.name, why)) {
    return fail();
  }
  if (journaled && options.named_done) options.named_done();
  // Make the rename itself durable. The file already has its new content
  // under its name, so a folder that cannot be synced is no failure.
  ::fsync(folder.fd());
  return true;
}

}  // namespace

bool FileSink::Write(std::string_view bytes, std::string* why) {
  if (failed_) {
    SetWhy(why, "an earlier write failed");
    return false;
  }
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const std::size_t chunk = left < static_cast<std::size_t>(SSIZE_MAX) ? left : SSIZE_MAX;
    const ssize_t n = ::write(fd_, p, chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      failed_ = true;
      SetWhyErrno(why, errno);
      return false;
    }
    if (n == 0) {
      failed_ = true;
      SetWhyErrno(why, ENOSPC);
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
    written_ += static_cast<std::uint64_t>(n);
  }
  return true;
}

bool FileSink::WriteZeros(std::uint64_t count, std::string* why) {
  static const std::string zeros(64 * 1024, '\0');
  while (count > 0) {
    const std::size_t n = count < zeros.size() ? static_cast<std::size_t>(count) : zeros.size();
    if (!Write(std::string_view(zeros.data(), n), why)) return false;
    count -= n;
  }
  return true;
}

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool IsTemporaryName(std::string_view name) {
  if (name.size() != TempPrefix.size() + TempDigits + TempSuffix.size()) return false;
  if (name.substr(0, TempPrefix.size()) != TempPrefix) return false;
  if (name.substr(name.size() - TempSuffix.size()) != TempSuffix) return false;
  for (char c : name.substr(TempPrefix.size(), TempDigits)) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::string NewTemporaryName() {
  unsigned char random[TempDigits / 2] = {};
  std::size_t got = 0;
  while (got < sizeof random) {
    const ssize_t n = ::getrandom(random + got, sizeof random - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  if (got < sizeof random) {
    // No entropy source: the clock and the process still make the name
    // unlikely to be taken; a taken name is skipped anyway.
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::uint64_t v = static_cast<std::uint64_t>(now.tv_nsec) ^
                      (static_cast<std::uint64_t>(now.tv_sec) << 20) ^
                      (static_cast<std::uint64_t>(::getpid()) << 40);
    std::memcpy(random, &v, sizeof random);
  }
  static constexpr char Hex[] = "0123456789abcdef";
  std::string name(TempPrefix);
  for (unsigned char b : random) {
    name.push_back(Hex[b >> 4]);
    name.push_back(Hex[b & 0xF]);
  }
  name += TempSuffix;
  return name;
}

bool ReplaceLockedFile(const LockedFile& file, const ContentWriter& write,
                       const ReplaceOptions& options, std::string* why) {
  if (!MayWrite(file, why)) return false;
  Target target;
  target.folder = FolderOf(file.path());
  target.name = file.path().substr(file.path().rfind('/') + 1);
  target.exists = true;
  target.mode = file.mode() & 07777;
  target.uid = file.uid();
  target.gid = file.gid();
  target.mtime = {static_cast<time_t>(file.identity().mtimeSec),
                  static_cast<long>(file.identity().mtimeNsec)};
  return WriteAndReplace(target, &file, write, options, why);
}

bool ReplaceFileContents(const std::string& path, const ContentWriter& write, std::string* why) {
  LockedFile file;
  if (!file.Open(path, why)) return false;
  return ReplaceLockedFile(file, write, ReplaceOptions{}, why);
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* why) {
  const ContentWriter write = [bytes](FileSink& out, std::string* reason) {
    return out.Write(bytes, reason);
  };
  struct stat lst {};
  if (path.empty()) {
    SetWhyErrno(why, ENOENT);
    return false;
  }
  if (::lstat(path.c_str(), &lst) == 0) {
    // An existing file, or a link to one: replace the real file, keep the link.
    LockedFile file;
    if (!file.Open(path, why)) return false;
    return ReplaceLockedFile(file, write, ReplaceOptions{}, why);
  }
  if (errno != ENOENT) {
    SetWhyErrno(why, errno);
    return false;
  }
  Target target;
  target.folder = FolderOf(path);
  target.name = BaseNameOf(path);
  target.mode = 0666 & ~CurrentUmask();
  return WriteAndReplace(target, nullptr, write, ReplaceOptions{}, why);
}

}  // namespace vorel::platform
