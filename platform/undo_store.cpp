// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/undo_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/journal.h"
#include "platform/safe_replace.h"

namespace vorel::platform {

namespace {

// Keeps undo runs as numbered files in one folder and does all later work through the descriptor
// that Open leaves in folder_, which also carries the lock. Open has to succeed first; until then
// the other operations refuse or, in Prune, remove nothing. New content takes one path:
// WriteTemporary stores and syncs it under a temporary name, then Add or Replace moves it to a run
// name and syncs the folder. List turns file names back into sorted numbers, and both Add and
// Prune build on that order.
constexpr std::string_view RunPrefix = "run-";
constexpr std::string_view RunSuffix = ".vu";
// The largest 64-bit number, 18446744073709551615, has 20 digits, so zero padding gives each name
// the same length: run 7 is "run-00000000000000000007.vu".
constexpr std::size_t RunDigits = 20;

std::string RunName(std::uint64_t number) {
  char digits[RunDigits + 1];
  std::snprintf(digits, sizeof digits, "%020llu", static_cast<unsigned long long>(number));
  return std::string(RunPrefix) + digits + std::string(RunSuffix);
}

bool ParseRunName(std::string_view name, std::uint64_t& number) {
  // Only names of exactly 4 + 20 + 3 = 27 characters go on, which also keeps the substr calls
  // below within the name.
  if (name.size() != RunPrefix.size() + RunDigits + RunSuffix.size()) return false;
  if (name.substr(0, RunPrefix.size()) != RunPrefix) return false;
  if (name.substr(name.size() - RunSuffix.size()) != RunSuffix) return false;
  number = 0;
  for (char c : name.substr(RunPrefix.size(), RunDigits)) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return true;
}

// A folder that only this user may change.
Result<void> Trusted(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return Error::FromErrno(errno);
  if (!S_ISDIR(st.st_mode)) return Error::FromErrno(ENOTDIR);
  // Mode 0755 passes, while 0775 is refused because the group may write. The owner is compared
  // with the effective user, the one whose rights the file calls use.
  if (st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return Error::Of(Error::Code::UntrustedUndoFolder);
  }
  return {};
}

// Opens `name` in the folder `parent` as a folder (never through a link),
// making it with 0700 first where it is missing.
Result<FileHandle> OpenFolderIn(int parent, const char* name) {
  // A folder that already exists is fine here; its type and owner are checked below on the opened
  // descriptor, so the folder checked is the very one used.
  if (::mkdirat(parent, name, 0700) != 0 && errno != EEXIST) return Error::FromErrno(errno);
  FileHandle fd(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.fd() < 0) return Error::FromErrno(errno == ELOOP ? ENOTDIR : errno);
  if (Result<void> trusted = Trusted(fd.fd()); !trusted) return trusted.error();
  return fd;
}

// Syncing a file does not cover its directory entry, so a new name, a rename or a removal needs
// the folder synced as well.
void SyncFolder(int fd) { ::fsync(fd); }

}  // namespace

// An empty journal folder stays empty instead of turning into "/undo"; Open then refuses it.
std::string UndoFolder() {
  const std::string state = OwnJournalFolder();
  return state.empty() ? std::string() : state + "/undo";
}

Result<void> UndoStore::Open(const std::string& folder) {
  // From here until the lock is held, each early return leaves folder_ at -1, which the other
  // methods report as not open.
  folder_.reset(-1);
  if (folder.empty() || folder[0] != '/') return Error::Message("no folder for the undo record");
  const std::size_t slash = folder.rfind('/');
  // "/home/a/undo" splits into "/home/a" and "undo"; for "/undo" the slash is at 0 and the parent
  // has to be "/" rather than an empty string.
  const std::string parent = slash == 0 ? "/" : folder.substr(0, slash);
  const std::string name = folder.substr(slash + 1);
  if (Result<void> made = MakeFolders(parent, 0700); !made) return made;
  FileHandle top(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (top.fd() < 0) return Error::FromErrno(errno);
  if (Result<void> trusted = Trusted(top.fd()); !trusted) return trusted;
  Result<FileHandle> opened = OpenFolderIn(top.fd(), name.c_str());
  if (!opened) return opened.error();
  // Waits until another holder lets go of the lock. A signal can interrupt the wait with EINTR,
  // which only means trying again.
  while (::flock(opened->fd(), LOCK_EX) != 0) {
    if (errno != EINTR) return Error::FromErrno(errno);
  }
  folder_ = std::move(*opened);
  // Under the lock, a temporary is what an Add that was killed left.
  if (Result<std::vector<std::string>> names = Names(); names) {
    for (const std::string& name : *names) {
      if (IsTemporaryName(name)) ::unlinkat(folder_.fd(), name.c_str(), 0);
    }
  }
  return {};
}

Result<std::vector<std::string>> UndoStore::Names() const {
  // Opens the folder anew because closedir closes the descriptor it was given and reading moves
  // its position; folder_ keeps its own descriptor and the lock.
  const int fd = ::openat(folder_.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Error::FromErrno(errno);
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    // fdopendir takes over the descriptor only on success, so it is closed here, with errno saved
    // before close can change it.
    const int error = errno;
    ::close(fd);
    return Error::FromErrno(error);
  }
  std::vector<std::string> names;
  while (const struct dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
  ::closedir(dir);
  return names;
}

Result<std::vector<UndoRunFile>> UndoStore::List() const {
  if (folder_.fd() < 0) return Error::Message("the undo record is not open");
  Result<std::vector<std::string>> names = Names();
  if (!names) return names.error();
  std::vector<UndoRunFile> runs;
  for (const std::string& name : *names) {
    UndoRunFile run;
    // Passes over ".", "..", temporary names and files set aside as damaged.
    if (!ParseRunName(name, run.number)) continue;
    struct stat st {};
    // Links are not followed, and an entry that is no regular file or cannot be examined is left
    // out without failing the whole list.
    if (::fstatat(folder_.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode))
      continue;
    run.size = static_cast<std::uint64_t>(st.st_size);
    runs.push_back(run);
  }
  // readdir promises no order. Add takes the last element as the highest number and Prune starts
  // at the first as the oldest.
  std::sort(runs.begin(), runs.end(),
            [](const UndoRunFile& a, const UndoRunFile& b) { return a.number < b.number; });
  return runs;
}

Result<std::string> UndoStore::Read(std::uint64_t number, std::uint64_t limit, bool prefix) const {
  if (folder_.fd() < 0) return Error::Message("the undo record is not open");
  FileHandle file(
      ::openat(folder_.fd(), RunName(number).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (file.fd() < 0) return Error::FromErrno(errno);
  struct stat st {};
  if (::fstat(file.fd(), &st) != 0) return Error::FromErrno(errno);
  if (!S_ISREG(st.st_mode)) return Error::Of(Error::Code::NotRegularFile);
  if (st.st_uid != ::geteuid()) return Error::Of(Error::Code::UntrustedUndoFolder);
  // With a limit of 100, a file of 250 bytes is an error, or yields its first 100 bytes when a
  // prefix is asked for.
  if (static_cast<std::uint64_t>(st.st_size) > limit && !prefix) {
    return Error::Message("the undo record is too large");
  }
  std::string bytes(static_cast<std::size_t>(std::min<std::uint64_t>(
                        static_cast<std::uint64_t>(st.st_size), limit)),
                    '\0');
  std::size_t got = 0;
  if (Result<void> read = ReadAt(file.fd(), bytes.data(), bytes.size(), 0, got); !read) {
    return read.error();
  }
  // The read may deliver less than the size seen by fstat; the cut drops the zero bytes left at
  // the end.
  bytes.resize(got);
  return bytes;
}

Result<std::uint64_t> UndoStore::Add(std::string_view bytes) {
  if (folder_.fd() < 0) return Error::Message("the undo record is not open");
  Result<std::vector<UndoRunFile>> runs = List();
  if (!runs) return runs.error();
  // Runs 3, 4 and 7 give 8: gaps are not filled, since a lower number would place the new run
  // before older ones.
  std::uint64_t number = runs->empty() ? 1 : runs->back().number + 1;

  // Written whole under a temporary name, synced, then given its name
  // without replacing anything: a run's file is complete or absent.
  Result<std::string> written = WriteTemporary(bytes);
  if (!written) return written.error();
  const std::string temporary = *written;
  auto fail = [&](Error why) -> Result<std::uint64_t> {
    ::unlinkat(folder_.fd(), temporary.c_str(), 0);
    return why;
  };
  // A number can be taken although List did not show it, for instance by a link or a folder of
  // that name; up to 64 numbers in a row are tried.
  for (int attempt = 0; attempt < 64; ++attempt, ++number) {
    if (::renameat2(folder_.fd(), temporary.c_str(), folder_.fd(), RunName(number).c_str(),
                    RENAME_NOREPLACE) == 0) {
      SyncFolder(folder_.fd());
      return number;
    }
    if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) {
      // No no-replace rename on this file system: a second name, then the
      // temporary one goes.
      if (::linkat(folder_.fd(), temporary.c_str(), folder_.fd(), RunName(number).c_str(), 0) ==
          0) {
        ::unlinkat(folder_.fd(), temporary.c_str(), 0);
        SyncFolder(folder_.fd());
        return number;
      }
    }
    // errno comes from linkat if that was tried, otherwise from renameat2. Both report a taken
    // name as EEXIST, the one error that moves on to the next number.
    if (errno != EEXIST) return fail(Error::FromErrno(errno));
  }
  return fail(Error::FromErrno(EEXIST));
}

Result<std::string> UndoStore::WriteTemporary(std::string_view bytes) {
  const std::string temporary = NewTemporaryName();
  FileHandle file(::openat(folder_.fd(), temporary.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (file.fd() < 0) return Error::FromErrno(errno);
  FileSink sink(file.fd());
  Result<void> done = sink.Write(bytes);
  // Each step runs only if the one before succeeded, and a failed sync or close counts as a failed
  // write, so no caller gives a run name to content that may be incomplete.
  if (done && ::fsync(file.fd()) != 0) done = Error::FromErrno(errno);
  if (done) done = file.Close();
  if (!done) {
    ::unlinkat(folder_.fd(), temporary.c_str(), 0);
    return done.error();
  }
  return temporary;
}

Result<void> UndoStore::Replace(std::uint64_t number, std::string_view bytes) {
  if (folder_.fd() < 0) return Error::Message("the undo record is not open");
  Result<std::string> temporary = WriteTemporary(bytes);
  if (!temporary) return temporary.error();
  // Unlike in Add, the rename may replace: the name refers to the old content or the new, never to
  // a mixture. A run that does not exist yet is created.
  if (::renameat(folder_.fd(), temporary->c_str(), folder_.fd(), RunName(number).c_str()) != 0) {
    const int error = errno;
    ::unlinkat(folder_.fd(), temporary->c_str(), 0);
    return Error::FromErrno(error);
  }
  SyncFolder(folder_.fd());
  return {};
}

Result<void> UndoStore::Remove(std::uint64_t number) {
  if (folder_.fd() < 0) return Error::Message("the undo record is not open");
  if (::unlinkat(folder_.fd(), RunName(number).c_str(), 0) != 0) return Error::FromErrno(errno);
  SyncFolder(folder_.fd());
  return {};
}

Result<void> UndoStore::SetAside(std::uint64_t number) {
  if (folder_.fd() < 0) return Error::Message("the undo record is not open");
  const std::string name = RunName(number);
  // The longer name fails the length check in ParseRunName, so List, Add and Prune no longer see
  // the file. An earlier damaged file of the same number is replaced.
  if (::renameat(folder_.fd(), name.c_str(), folder_.fd(), ("damaged-" + name).c_str()) != 0) {
    return Error::FromErrno(errno);
  }
  SyncFolder(folder_.fd());
  return {};
}

std::size_t UndoStore::Prune(std::size_t runs, std::uint64_t bytes) {
  Result<std::vector<UndoRunFile>> listed = List();
  if (!listed) return 0;
  std::uint64_t total = 0;
  for (const UndoRunFile& run : *listed) total += run.size;
  std::size_t removed = 0;
  for (const UndoRunFile& run : *listed) {
    const std::size_t left = listed->size() - removed;
    // Both limits must hold before it stops. Sizes 10, 20 and 30 with limits of 5 runs and 45
    // bytes: the total falls from 60 to 50 to 30, so two runs go. A lone run larger than the byte
    // limit goes too.
    if (left <= runs && total <= bytes) break;
    // Stops at the first failure, so no newer run is removed while an older one stays.
    if (::unlinkat(folder_.fd(), RunName(run.number).c_str(), 0) != 0) break;
    total -= run.size;
    ++removed;
  }
  if (removed > 0) SyncFolder(folder_.fd());
  return removed;
}

}  // namespace vorel::platform
