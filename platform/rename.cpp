// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/rename.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_io.h"
#include "platform/journal.h"
#include "platform/locked_file.h"

namespace vorel::platform {
namespace {

Error Fail(int error) { return Error::FromErrno(error); }

// Whether both paths name one and the same file (a case-insensitive file
// system answers for any spelling of a name).
bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa{}, sb{};
  return ::lstat(a.c_str(), &sa) == 0 && ::lstat(b.c_str(), &sb) == 0 &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Takes the lock that a tag write holds on the regular file named `from`
// (LockedFile), so that a rename never falls between a write's check of the
// file and its swap. A write that replaced the file while we waited gave
// the name a new file, whose lock is then taken instead. `beforeWait` (a
// write batch of the caller's) lets go of its files first, so a rename of a
// file the batch holds does not wait for itself. Nothing is locked
// for a name that is no regular file, one we may not read (its rename needs
// no read permission), or on a file system without flock.
FileHandle LockNamedFile(const std::string& from, LockWaitHook* beforeWait) {
  for (int round = 0; round < 100; ++round) {
    struct stat named {};
    if (::lstat(from.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) return {};
    FileHandle file(
        ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.fd() < 0) return {};
    if (LockExclusively(file.fd(), beforeWait) != 0) return {};
    struct stat locked {};
    if (::fstat(file.fd(), &locked) == 0 && ::lstat(from.c_str(), &named) == 0 &&
        locked.st_dev == named.st_dev && locked.st_ino == named.st_ino)
      return file;
  }
  return {};
}

// `path` from the root: the working folder in front of a relative one;
// empty when that cannot be had.
std::string Absolute(const std::string& path) {
  if (path.front() == '/') return path;
  char* cwd = ::getcwd(nullptr, 0);
  if (cwd == nullptr) return {};
  std::string absolute = std::string(cwd) + "/" + path;
  std::free(cwd);
  return absolute;
}

// Where the new name exists: only a spelling of the same file may be
// "replaced", which renames it.
Result<void> RenameOntoItself(const std::string& from, const std::string& to) {
  if (from != to && SameFile(from, to)) {
    struct stat st{};
    // Two hard links of one file are two names; renaming one onto the
    // other would drop a name, so only a single-link file goes this way.
    if (::lstat(from.c_str(), &st) == 0 && st.st_nlink == 1 && ::rename(from.c_str(), to.c_str()) == 0)
      return {};
  }
  return Fail(EEXIST);
}

// On a file system without a no-replace rename (it failed with
// `renameError`): a second name, then drop the first. link() fails when
// the new name exists, so nothing is replaced. The journal notes the
// rename first, so that a kill between the two steps does not leave the
// file under both names: the recovery at the next start drops the old one.
Result<void> RenameByLink(const std::string& from, const std::string& to, int renameError,
                          Journal* journal) {
  struct stat st{};
  if (::lstat(from.c_str(), &st) != 0) return Fail(errno);
  if (S_ISDIR(st.st_mode)) return Fail(renameError);  // folders have no hard links
  std::uint64_t note = 0;
  if (journal != nullptr && journal->Usable()) {
    const std::string absoluteFrom = Absolute(from), absoluteTo = Absolute(to);
    if (!absoluteFrom.empty() && !absoluteTo.empty())
      note = journal->NoteRename(IdentityOf(st), absoluteFrom, absoluteTo);
  }
  auto done = [&](Result<void> result) {
    if (journal != nullptr) journal->Done(note);
    return result;
  };
  if (::link(from.c_str(), to.c_str()) != 0) return done(Fail(errno));
  if (::unlink(from.c_str()) != 0) {
    int unlinkError = errno;
    ::unlink(to.c_str());  // the file keeps its old name alone
    return done(Fail(unlinkError));
  }
  return done({});
}

}  // namespace

Result<void> RenameNoReplace(const std::string& from, const std::string& to, Journal* journal,
                             LockWaitHook* beforeWait) {
  if (from.empty() || to.empty()) return Fail(ENOENT);
  const FileHandle lock = LockNamedFile(from, beforeWait);
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    return {};
  const int error = errno;
  if (error == EEXIST) return RenameOntoItself(from, to);
  if (error != EINVAL && error != ENOSYS && error != ENOTSUP) return Fail(error);
  return RenameByLink(from, to, error, journal);
}

}  // namespace vorel::platform
