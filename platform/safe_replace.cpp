// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/safe_replace.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "platform/file_io.h"
#include "platform/mounts.h"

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

  Result<void> Create(mode_t mode, const ReplaceOptions& options) {
    // The name under /proc/self/fd is how an unnamed file gets a name
    // without privileges; without /proc, use a named file.
    if (::access("/proc/self/fd", X_OK) == 0) {
      const int fd = ::openat(folderFd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
      if (fd >= 0) {
        file_.reset(fd);
        return {};
      }
      if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) {
        return Error::FromErrno(errno);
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
        return {};
      }
      if (errno != EEXIST) break;  // a name taken by anything is left alone
    }
    return Error::FromErrno(errno);
  }

  int fd() const { return file_.fd(); }

  // Gives an unnamed temporary a unique name in the folder.
  Result<void> Name(const ReplaceOptions& options) {
    if (!name_.empty()) return {};
    const std::string source = "/proc/self/fd/" + std::to_string(file_.fd());
    for (int attempt = 0; attempt < 16; ++attempt) {
      const std::string name = NewTemporaryName();
      if (options.naming) options.naming(folder_, name);
      if (::linkat(AT_FDCWD, source.c_str(), folderFd_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        name_ = name;
        return {};
      }
      if (errno != EEXIST) break;
    }
    return Error::FromErrno(errno);
  }

  // Puts the temporary in the place of `target` (a name in the folder) if
  // that name still leads to the locked file, unchanged:
  //  - where the file system can swap two names (RENAME_EXCHANGE), the two
  //    are swapped and then what came out from under the name is looked at;
  //    if it is not the locked file as read (another program renamed
  //    something over the name, or changed the file), the names are swapped
  //    back, and nothing was lost;
  //  - elsewhere the file is checked and then renamed over at once, which
  //    leaves a window of a few system calls in which another program's
  //    rename would be missed: a file it put under the name is replaced, and
  //    a file it renamed away keeps its old content there (the link count
  //    of the locked file tells that afterwards, and the step fails).
  Result<void> PutInPlaceOf(const std::string& target, const LockedFile& locked) {
    if (Result<void> same = locked.StillAsRead(); !same) return same;
    if (::renameat2(folderFd_, name_.c_str(), folderFd_, target.c_str(), RENAME_EXCHANGE) == 0) {
      struct stat out {};
      const bool swappedOutOurs =
          ::fstatat(folderFd_, name_.c_str(), &out, AT_SYMLINK_NOFOLLOW) == 0 &&
          IdentityOf(out).SameFile(locked.identity()) &&
          static_cast<std::uint64_t>(out.st_nlink) == locked.links() &&
          locked.ContentAsRead().ok();
      if (swappedOutOurs) {
        // The old content goes; the file has its new content under its
        // name. A name that cannot be removed now is left to the journal's
        // recovery at the next start (see leftBehind()).
        leftBehind_ = ::unlinkat(folderFd_, name_.c_str(), 0) != 0;
        name_.clear();
        return {};
      }
      if (::renameat2(folderFd_, name_.c_str(), folderFd_, target.c_str(), RENAME_EXCHANGE) != 0) {
        // The name keeps the new content; what another program had put
        // there stays under the temporary name, which is not removed.
        const std::string kept = folder_ + "/" + name_;
        name_.clear();
        return Error::Of(Error::Code::ChangedByAnotherProgram,
                         "another program's file is kept as " + kept);
      }
      return Error::Of(Error::Code::ChangedByAnotherProgram);
    }
    if (errno == ENOENT) return Error::Of(Error::Code::ChangedByAnotherProgram);
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return Error::FromErrno(errno);
    if (Result<void> same = locked.StillAsRead(); !same) return same;
    if (::renameat(folderFd_, name_.c_str(), folderFd_, target.c_str()) != 0) {
      return Error::FromErrno(errno);
    }
    name_.clear();
    struct stat old {};
    if (::fstat(locked.fd(), &old) == 0 && old.st_nlink + 1 != locked.links()) {
      // The locked file kept a name: another program had renamed it away
      // (and maybe put another file under its name, which is gone now).
      return Error::Of(Error::Code::ChangedByAnotherProgram,
                       "it was renamed while it was written, and its old content stays "
                       "under the other name");
    }
    return {};
  }

  // Links the temporary under `target`, which must not exist.
  Result<void> LinkAsNew(const std::string& target) {
    if (::renameat2(folderFd_, name_.c_str(), folderFd_, target.c_str(), RENAME_NOREPLACE) == 0) {
      name_.clear();
      return {};
    }
    if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) {
      // No no-replace rename here: a second name fails as well when the
      // target exists, then the temporary name goes.
      if (::linkat(folderFd_, name_.c_str(), folderFd_, target.c_str(), 0) == 0) {
        Discard();
        return {};
      }
    }
    return Error::FromErrno(errno);
  }

  Result<void> CloseFile() { return file_.Close(); }

  // Whether the old content is still under the temporary's name after it
  // took the file's place.
  bool leftBehind() const { return leftBehind_; }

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
  bool leftBehind_ = false;
};

Result<void> MayWrite(const LockedFile& file) {
  if (!file.writable()) return file.notWritableWhy();
  if (::faccessat(AT_FDCWD, file.path().c_str(), W_OK, AT_EACCESS) != 0) {
    return Error::FromErrno(errno);
  }
  return {};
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

// The names of a file's extended attributes (none where the file system has
// none).
Result<std::vector<std::string>> AttributeNames(int fd) {
  std::vector<char> list;
  for (;;) {
    const ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size < 0) {
      if (errno == ENOTSUP) return std::vector<std::string>{};
      return Error::FromErrno(errno);
    }
    list.resize(static_cast<std::size_t>(size));
    const ssize_t got = size == 0 ? 0 : ::flistxattr(fd, list.data(), list.size());
    if (got < 0) {
      if (errno == ERANGE) continue;  // one was added meanwhile
      return Error::FromErrno(errno);
    }
    list.resize(static_cast<std::size_t>(got));
    break;
  }
  std::vector<std::string> names;
  for (std::size_t at = 0; at < list.size();) {
    const std::string name(list.data() + at);
    at += name.size() + 1;
    if (!name.empty()) names.push_back(name);
  }
  return names;
}

Result<void> CopyAttribute(int from, int to, const std::string& name) {
  std::vector<char> value;
  for (;;) {
    const ssize_t size = ::fgetxattr(from, name.c_str(), nullptr, 0);
    if (size < 0) {
      if (errno == ENODATA) return {};  // removed meanwhile
      return Error::FromErrno(errno);
    }
    value.resize(static_cast<std::size_t>(size));
    const ssize_t got = size == 0 ? 0 : ::fgetxattr(from, name.c_str(), value.data(), value.size());
    if (got < 0) {
      if (errno == ERANGE) continue;
      return Error::FromErrno(errno);
    }
    value.resize(static_cast<std::size_t>(got));
    break;
  }
  if (::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0) {
    return Error::FromErrno(errno);
  }
  return {};
}

constexpr const char* AccessAcl = "system.posix_acl_access";

// Gives the new file `temp` what the locked file has besides its content:
// owner and group, extended attributes (its POSIX ACL among them) and the
// permission bits exactly. The error says what a new file cannot get.
Result<void> KeepIdentity(int temp, const LockedFile& file) {
  const auto uid = static_cast<uid_t>(file.uid());
  const auto gid = static_cast<gid_t>(file.gid());
  struct stat st {};
  if (::fstat(temp, &st) != 0) return Error::FromErrno(errno);
  if (st.st_uid != uid || st.st_gid != gid) {
    // The owner when we may (root editing someone's file), else the group
    // when we belong to it.
    if (::fchown(temp, uid, gid) != 0) (void)::fchown(temp, static_cast<uid_t>(-1), gid);
    if (::fstat(temp, &st) != 0) return Error::FromErrno(errno);
    if (st.st_uid != uid || st.st_gid != gid) return Error::Message("its owner cannot be kept");
  }
  const Result<std::vector<std::string>> names = AttributeNames(file.fd());
  if (!names) return names.error().In("its extended attributes cannot be read");
  bool hasAcl = false;
  for (const std::string& name : *names) {
    if (name == AccessAcl) hasAcl = true;
    if (Result<void> copied = CopyAttribute(file.fd(), temp, name); !copied) {
      return copied.error().In("its extended attribute " + name + " cannot be kept");
    }
  }
  // An ACL the folder's default ACL gave the new file, which the old one
  // does not have.
  if (!hasAcl && ::fremovexattr(temp, AccessAcl) != 0 && errno != ENODATA && errno != ENOTSUP) {
    return Error::FromErrno(errno).In("its permissions cannot be kept");
  }
  // Last: with an ACL, the group bits are its mask, which the copy set and
  // this sets again to the same.
  const mode_t mode = file.mode() & 07777;
  if (::fchmod(temp, mode) != 0 || ::fstat(temp, &st) != 0 || (st.st_mode & 07777) != mode) {
    return Error::Message("its permission bits cannot be kept");
  }
  return {};
}

// The temporary gets what the file has (owner, group, attributes, exactly
// its permission bits), or a new file's mode. Where it cannot and the caller
// can change the file itself (identityLost), that is told before any
// content is written; without a way to change the file itself, the new
// file keeps what it could get: the content is what matters.
Result<void> GiveIdentity(int temp, const Target& target, const LockedFile* locked,
                          const ReplaceOptions& options) {
  if (locked) {
    if (Result<void> kept = KeepIdentity(temp, *locked); !kept && options.identityLost) {
      *options.identityLost = kept.error();
      return kept.error();
    }
    return {};
  }
  if (::fchmod(temp, target.mode) != 0) return Error::FromErrno(errno);
  return {};
}

// The new content into the temporary, with the old modification time when
// asked, made durable.
Result<void> WriteContent(int temp, const Target& target, const ContentWriter& write,
                          const ReplaceOptions& options) {
  FileSink sink(temp);
  if (const Result<void> written = write(sink); !written) {
    return written.error().empty() ? Error::Message("writing the new content failed") : written.error();
  }
  if (options.keepMtime && target.exists) {
    const struct timespec times[2] = {{0, UTIME_OMIT}, target.mtime};
    if (::futimens(temp, times) != 0) return Error::FromErrno(errno);
  }
  if (::fsync(temp) != 0) return Error::FromErrno(errno);
  return {};
}

// The named temporary in the place of the file, or under the new name.
Result<void> PutInPlace(Temporary& temp, const Target& target, const LockedFile* locked) {
  // The lock keeps other runs of this program out; another program may
  // still have changed or replaced the file since it was read.
  if (locked) return temp.PutInPlaceOf(target.name, *locked);
  return temp.LinkAsNew(target.name);
}

Result<void> WriteAndReplace(const Target& target, const LockedFile* locked,
                             const ContentWriter& write, const ReplaceOptions& options) {
  FileHandle folder(::open(target.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.fd() < 0) {
    return Error::FromErrno(errno);
  }
  Temporary temp(folder.fd(), target.folder);
  const bool journaled = static_cast<bool>(options.naming);
  auto fail = [&](Error error) -> Result<void> {
    temp.Discard();
    if (journaled && options.named_done) options.named_done();
    return NameFullDisk(std::move(error), target.folder);
  };
  if (locked && options.identityLost && locked->links() > 1) {
    *options.identityLost = Error::Of(Error::Code::HardLinks).With(std::to_string(locked->links()));
    return *options.identityLost;
  }
  if (Result<void> made = temp.Create(S_IRUSR | S_IWUSR, options); !made) {
    return fail(made.error());
  }
  if (Result<void> given = GiveIdentity(temp.fd(), target, locked, options); !given) {
    return fail(given.error());
  }
  if (Result<void> written = WriteContent(temp.fd(), target, write, options); !written) {
    return fail(written.error());
  }
  if (Result<void> named = temp.Name(options); !named) return fail(named.error());
  if (struct stat made {}; options.named_file && ::fstat(temp.fd(), &made) == 0) {
    options.named_file(IdentityOf(made));
  }
  if (Result<void> closed = temp.CloseFile(); !closed) return fail(closed.error());
  if (Result<void> placed = PutInPlace(temp, target, locked); !placed) return fail(placed.error());
  if (journaled && options.named_done && !temp.leftBehind()) options.named_done();
  // Make the rename itself durable. The file already has its new content
  // under its name, so a folder that cannot be synced is no failure.
  ::fsync(folder.fd());
  return {};
}

}  // namespace

Result<void> FileSink::Write(std::string_view bytes) {
  if (failed_) return Error::Message("an earlier write failed");
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const std::size_t chunk = left < static_cast<std::size_t>(SSIZE_MAX) ? left : SSIZE_MAX;
    const ssize_t n = ::write(fd_, p, chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      failed_ = true;
      return Error::FromErrno(errno);
    }
    if (n == 0) {
      failed_ = true;
      return Error::FromErrno(ENOSPC);
    }
    p += n;
    left -= static_cast<std::size_t>(n);
    written_ += static_cast<std::uint64_t>(n);
  }
  return {};
}

Error NameFullDisk(Error error, const std::string& path) {
  if (error.System() != ENOSPC) return error;
  return std::move(error).In("the disk at " + MountPointOf(path) + " is full");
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

Result<void> ReplaceLockedFile(const LockedFile& file, const ContentWriter& write,
                               const ReplaceOptions& options) {
  if (Result<void> may = MayWrite(file); !may) return may;
  Target target;
  target.folder = FolderOf(file.path());
  target.name = file.path().substr(file.path().rfind('/') + 1);
  target.exists = true;
  target.mode = file.mode() & 07777;
  target.uid = file.uid();
  target.gid = file.gid();
  target.mtime = {static_cast<time_t>(file.identity().mtimeSec),
                  static_cast<long>(file.identity().mtimeNsec)};
  return WriteAndReplace(target, &file, write, options);
}

Result<void> ReplaceFileContents(const std::string& path, const ContentWriter& write) {
  LockedFile file;
  if (Result<void> opened = file.Open(path); !opened) return opened;
  return ReplaceLockedFile(file, write, ReplaceOptions{});
}

Result<void> WriteFileAtomically(const std::string& path, std::string_view bytes) {
  const ContentWriter write = [bytes](FileSink& out) { return out.Write(bytes); };
  struct stat lst {};
  if (path.empty()) return Error::FromErrno(ENOENT);
  if (::lstat(path.c_str(), &lst) == 0) {
    // An existing file, or a link to one: replace the real file, keep the link.
    LockedFile file;
    if (Result<void> opened = file.Open(path); !opened) return opened;
    return ReplaceLockedFile(file, write, ReplaceOptions{});
  }
  if (errno != ENOENT) return Error::FromErrno(errno);
  Target target;
  target.folder = FolderOf(path);
  target.name = BaseNameOf(path);
  target.mode = 0666 & ~CurrentUmask();
  return WriteAndReplace(target, nullptr, write, ReplaceOptions{});
}

}  // namespace vorel::platform
