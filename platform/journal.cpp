// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/record_bytes.h"
#include "platform/safe_replace.h"
#include "platform/sha256.h"

namespace vorel::platform {

namespace {

constexpr std::string_view Magic = "VORELJ3\n";
constexpr std::string_view OlderMagics[] = {"VORELJ1\n", "VORELJ2\n"};
constexpr std::size_t KeySize = 32;
constexpr std::size_t MacSize = 32;
constexpr std::uint64_t HeaderSize = 8 + 8 + KeySize + MacSize;
constexpr std::string_view RecordMagic = "VJR3";
constexpr std::uint64_t RecordHead = 4 + 8 + 4;  // magic, epoch, length
constexpr std::uint64_t RecordOverhead = RecordHead + MacSize;
constexpr std::uint64_t BlockSize = 512;
// The payload of the largest in-place change: its old bytes, a hash of 8
// bytes per block of its new ones, and room for the path and the numbers.
constexpr std::uint64_t MaxPayload = MaxInPlaceBytes + MaxInPlaceBytes / 32 + (std::uint64_t{1} << 20);
static_assert(MaxPayload + RecordOverhead + HeaderSize < MaxJournalSize / 2);
// Past this, new in-place records wait until the writes in flight are done
// and the journal starts again behind its header.
constexpr std::uint64_t RewindAfter = MaxJournalSize / 4;
constexpr std::string_view JournalPrefix = "journal-";
constexpr std::string_view JournalSuffix = ".vj";
constexpr std::string_view MakingSuffix = ".tmp";  // a journal being made under a name
constexpr std::string_view UnrecoveredPrefix = "unrecovered-";

enum : unsigned char {
  RecordInPlace = 1,
  RecordTemporary = 2,
  RecordDone = 3,
  RecordRename = 4,
  RecordTemporaryFile = 5,
};

constexpr std::uint64_t K1 = 0x9E3779B97F4A7C15ull;
constexpr std::uint64_t K2 = 0xC2B2AE3D27D4EB4Full;

std::uint64_t Rotl(std::uint64_t v, int r) { return (v << r) | (v >> (64 - r)); }

std::uint64_t Load64(const unsigned char* p) {
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= std::uint64_t{p[i]} << (8 * i);
  return v;
}

std::uint64_t Finish(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ull;
  return h ^ (h >> 33);
}

// The hash of a block of a file's new bytes: 32 bytes a step in four
// independent lanes (of bytes read as little-endian words), so that a cover
// of half a megabyte costs a fraction of a millisecond. It tells which of
// two known contents a block holds; the record around it is what the HMAC
// guards.
std::uint64_t BlockHash(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::uint64_t lane[4] = {K1 + K2, K2, 0, 0 - K1};
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    for (int l = 0; l < 4; ++l) lane[l] = Rotl(lane[l] + Load64(p + i + 8 * l) * K2, 31) * K1;
  }
  std::uint64_t h = std::uint64_t{n} * K1;
  for (std::uint64_t v : lane) h = Rotl(h ^ Finish(v), 27) * K1 + K2;
  for (; i + 8 <= n; i += 8) h = Rotl(h ^ (Load64(p + i) * K2), 27) * K1 + K2;
  std::uint64_t tail = 0;
  for (int shift = 0; i < n; ++i, shift += 8) tail |= std::uint64_t{p[i]} << shift;
  return Finish(h ^ (tail * K2));
}


std::string_view View(const Sha256::Digest& d, std::size_t n = MacSize) {
  return {reinterpret_cast<const char*>(d.data()), n};
}

bool SameBytes(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         SameDigest(reinterpret_cast<const unsigned char*>(a.data()),
                    reinterpret_cast<const unsigned char*>(b.data()), a.size());
}

// The 16 bytes in front of a record's payload.
std::string RecordHeadBytes(std::uint64_t epoch, std::uint64_t length) {
  std::string head(RecordMagic);
  Put64(head, epoch);
  Put32(head, static_cast<std::uint32_t>(length));
  return head;
}

std::string RecordMac(std::string_view key, std::string_view head, std::uint64_t offset,
                      std::string_view payload) {
  HmacSha256 mac(key);
  mac.Add(head.substr(4));  // the epoch and the length
  std::string at;
  Put64(at, offset);
  mac.Add(at);
  mac.Add(payload);
  return std::string(View(mac.Finish()));
}

std::string MakeHeader(std::string_view key, std::uint64_t epoch) {
  std::string h(Magic);
  Put64(h, epoch);
  h += key;
  HmacSha256 mac(key);
  mac.Add(h);
  h += View(mac.Finish());
  return h;
}

Result<void> RandomBytes(std::string& out, std::size_t n) {
  out.assign(n, '\0');
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = ::getrandom(out.data() + got, n - got, 0);
    if (r < 0) {
      if (errno == EINTR) continue;
      return Error::FromErrno(errno, "no random key for the journal");
    }
    got += static_cast<std::size_t>(r);
  }
  return {};
}

// Whether a folder or a journal file is ours alone: it belongs to the
// effective user and nobody else may write it.
Result<void> Ours(const struct stat& st) {
  if (st.st_uid != ::geteuid()) {
    return Error::Of(Error::Code::JournalFolderOfAnotherUser).With(std::to_string(st.st_uid));
  }
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return Error::Of(Error::Code::JournalFolderOpenToOthers);
  }
  return {};
}


// The 512-byte blocks (aligned on file offsets) that [offset, offset+size) touches.
template <typename Each>
void ForEachBlock(std::uint64_t offset, std::uint64_t size, Each each) {
  std::uint64_t at = offset;
  const std::uint64_t end = offset + size;
  while (at < end) {
    const std::uint64_t blockEnd = std::min(end, (at / BlockSize + 1) * BlockSize);
    each(at - offset, blockEnd - at);
    at = blockEnd;
  }
}

// Writes all the pieces at `offset`, in order, as one run of bytes. The
// journal writes its header and records with pwritev, the files' own bytes
// go with pwrite, a piece a call (the tests that break a write at a given
// call count on that).
enum class Calls { Vectored, Single };

Result<void> WriteAllAt(int fd, std::vector<std::string_view> pieces, std::uint64_t offset,
                        Calls calls) {
  std::size_t first = 0;
  while (first < pieces.size() && pieces[first].empty()) ++first;
  while (first < pieces.size()) {
    ssize_t n = 0;
    if (calls == Calls::Vectored) {
      struct iovec vec[8];
      int count = 0;
      for (std::size_t i = first; i < pieces.size() && count < 8; ++i, ++count)
        vec[count] = {const_cast<char*>(pieces[i].data()), pieces[i].size()};
      n = ::pwritev(fd, vec, count, static_cast<off_t>(offset));
    } else {
      n = ::pwrite(fd, pieces[first].data(), pieces[first].size(), static_cast<off_t>(offset));
    }
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error::FromErrno(errno);
    }
    if (n == 0) {
      return Error::FromErrno(ENOSPC);
    }
    offset += static_cast<std::uint64_t>(n);
    for (auto left = static_cast<std::size_t>(n); left > 0;) {
      const std::size_t part = std::min(left, pieces[first].size());
      pieces[first].remove_prefix(part);
      left -= part;
      while (first < pieces.size() && pieces[first].empty()) ++first;
    }
  }
  return {};
}

Result<void> WriteAllAt(int fd, std::string_view bytes, std::uint64_t offset) {
  return WriteAllAt(fd, {bytes}, offset, Calls::Single);
}

Result<void> Truncate(int fd, std::uint64_t size) {
  while (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
    if (errno == EINTR) continue;
    return Error::FromErrno(errno);
  }
  return {};
}

Result<void> SyncData(int fd) {
  while (::fdatasync(fd) != 0) {
    if (errno == EINTR) continue;
    return Error::FromErrno(errno);
  }
  return {};
}

void SetMtime(int fd, std::int64_t sec, std::int64_t nsec) {
  const struct timespec times[2] = {{0, UTIME_OMIT},
                                    {static_cast<time_t>(sec), static_cast<long>(nsec)}};
  ::futimens(fd, times);
}

bool TryLock(int fd) {
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// Whether `name` in the folder is the file open as `fd`.
bool NamesFile(int folder, const std::string& name, int fd) {
  struct stat named {}, open {};
  return ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         ::fstat(fd, &open) == 0 && named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

// Locks a journal being made, and writes and syncs its header.
Result<void> PrepareJournal(int fd, std::string_view header) {
  if (!TryLock(fd)) return Error::FromErrno(errno);
  if (Result<void> written = WriteAllAt(fd, {header}, 0, Calls::Vectored); !written) {
    return written;
  }
  return SyncData(fd);
}

// Gives the journal made under the name `making` its own name without
// replacing another: by a rename, or where the file system cannot rename
// so, by a second name and the first one's removal. False where the name
// is taken, or a recovery removed the file before it was locked.
Result<bool> GiveMadeName(int folder, const std::string& making, const std::string& name) {
  if (::renameat2(folder, making.c_str(), folder, name.c_str(), RENAME_NOREPLACE) == 0) return true;
  const int error = errno;
  if (error == ENOENT) return false;
  if ((error != EINVAL && error != ENOSYS) ||
      ::linkat(folder, making.c_str(), folder, name.c_str(), 0) != 0) {
    const int linkError = error == EINVAL || error == ENOSYS ? errno : error;
    ::unlinkat(folder, making.c_str(), 0);
    if (linkError == EEXIST || linkError == ENOENT) return false;
    return Error::FromErrno(linkError);
  }
  ::unlinkat(folder, making.c_str(), 0);
  return true;
}

// Where the file system has no unnamed files: the journal is made under a
// name that a recovery knows for a journal being made, locked before it
// gets its own. A recovery removes such a file only when nobody holds it,
// and a file it removed before we locked it is not there to be renamed.
Result<FileHandle> MakeNamedFile(int folder, const std::string& name, std::string_view header) {
  const std::string making = name + std::string(MakingSuffix);
  FileHandle file(::openat(folder, making.c_str(),
                           O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (file.fd() < 0) {
    if (errno == EEXIST) return FileHandle();
    return Error::FromErrno(errno);
  }
  if (!TryLock(file.fd())) return FileHandle();  // a recovery took it and removes it
  if (Result<void> ready = PrepareJournal(file.fd(), header); !ready) {
    ::unlinkat(folder, making.c_str(), 0);
    return ready.error();
  }
  const Result<bool> named = GiveMadeName(folder, making, name);
  if (!named) return named.error();
  if (!*named || !NamesFile(folder, name, file.fd())) return FileHandle();
  return file;
}

// Makes the journal `name` in the folder whole from its first byte: the
// file is locked and holds its synced header before any recovery can see it
// under a name a recovery reads. The locked file, none when the name is
// taken; the error otherwise.
Result<FileHandle> MakeWholeFile(int folder, const std::string& name, std::string_view header) {
  // An unnamed file gets its name through /proc; without /proc, a named
  // file is made instead.
  const bool unnamed = ::access("/proc/self/fd", X_OK) == 0;
  FileHandle file(unnamed ? ::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600) : -1);
  if (file.fd() < 0) {
    if (unnamed && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
      return Error::FromErrno(errno);
    return MakeNamedFile(folder, name, header);
  }
  if (Result<void> ready = PrepareJournal(file.fd(), header); !ready) return ready.error();
  const std::string source = "/proc/self/fd/" + std::to_string(file.fd());
  if (::linkat(AT_FDCWD, source.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
    if (errno == EEXIST) return FileHandle();
    return Error::FromErrno(errno);
  }
  return file;
}

// An in-place entry as the journal holds it.
struct InPlaceEntry {
  FileIdentity before;
  std::uint64_t newSize = 0;
  std::string path;
  struct Piece {
    std::uint64_t offset = 0;
    std::string before;
    std::uint64_t afterSize = 0;
    std::vector<std::uint64_t> afterHashes;
  };
  std::vector<Piece> pieces;
};

std::string EncodeInPlace(std::uint64_t entry, const std::string& path, const FileIdentity& id,
                          const InPlaceChange& change) {
  std::string p;
  std::size_t size = 64 + path.size();
  for (const Region& r : change.regions)
    size += 24 + r.before.size() + (r.after.size() / BlockSize + 2) * 8;
  p.reserve(size);
  p.push_back(static_cast<char>(RecordInPlace));
  Put64(p, entry);
  Put64(p, id.device);
  Put64(p, id.inode);
  Put64(p, id.size);
  Put64(p, change.newSize);
  Put64(p, static_cast<std::uint64_t>(id.mtimeSec));
  Put64(p, static_cast<std::uint64_t>(id.mtimeNsec));
  PutBytes(p, path);
  Put32(p, static_cast<std::uint32_t>(change.regions.size()));
  for (const Region& r : change.regions) {
    Put64(p, r.offset);
    PutBytes(p, r.before);
    Put64(p, r.after.size());
    std::uint32_t blocks = 0;
    ForEachBlock(r.offset, r.after.size(), [&](std::uint64_t, std::uint64_t) { ++blocks; });
    Put32(p, blocks);
    ForEachBlock(r.offset, r.after.size(), [&](std::uint64_t at, std::uint64_t n) {
      Put64(p, BlockHash(std::string_view(r.after).substr(at, n)));
    });
  }
  return p;
}

bool DecodeInPlace(RecordReader& in, InPlaceEntry& e) {
  e.before.device = in.Get64();
  e.before.inode = in.Get64();
  e.before.size = in.Get64();
  e.newSize = in.Get64();
  e.before.mtimeSec = static_cast<std::int64_t>(in.Get64());
  e.before.mtimeNsec = static_cast<std::int64_t>(in.Get64());
  e.path = in.GetBytes();
  const std::uint64_t n = in.Get(4);
  for (std::uint64_t i = 0; i < n && !in.bad(); ++i) {
    InPlaceEntry::Piece piece;
    piece.offset = in.Get64();
    piece.before = in.GetBytes();
    piece.afterSize = in.Get64();
    const std::uint64_t hashes = in.Get(4);
    // Hashes for exactly the blocks the new bytes fill, and an overwrite
    // or a piece at the end of the file; nothing else was ever written.
    if (piece.afterSize > MaxPayload || piece.offset > (std::uint64_t{1} << 62)) return false;
    const std::uint64_t blocks =
        piece.afterSize == 0
            ? 0
            : (piece.offset + piece.afterSize - 1) / BlockSize - piece.offset / BlockSize + 1;
    if (hashes != blocks ||
        (piece.before.size() != piece.afterSize && !piece.before.empty() && piece.afterSize != 0))
      return false;
    for (std::uint64_t h = 0; h < hashes && !in.bad(); ++h) piece.afterHashes.push_back(in.Get64());
    e.pieces.push_back(std::move(piece));
  }
  return !in.bad() && in.done() && !e.path.empty() && e.path[0] == '/';
}

}  // namespace

// ---- the journal of a running process ---------------------------------------

Journal::Journal(std::string folder) : folder_(std::move(folder)) {}

Journal::~Journal() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (file_.fd() >= 0 && pending_ == 0) {
    ::unlinkat(folderFd_.fd(), name_.c_str(), 0);
  }
}

std::string Journal::path() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return path_;
}

Error Journal::JournalError(const Error& cause) const {
  return cause.In("cannot write the journal " + (path_.empty() ? folder_ : path_));
}

Result<void> Journal::EnsureOpenLocked() {
  if (file_.fd() >= 0) return {};
  if (broken_) return brokenWhy_;
  openError_ = 0;
  if (folder_.empty()) return Error::Message("no folder for the journal");
  auto fail = [&](const Error& cause) -> Error {
    openError_ = cause.System();
    return cause.In("cannot make the journal in " + folder_);
  };
  // The folder and the folders above it, private to the user.
  if (Result<void> made = MakeFolders(folder_, 0700); !made) return fail(made.error());
  FileHandle folder(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  struct stat st {};
  if (folder.fd() < 0 || ::fstat(folder.fd(), &st) != 0) return fail(Error::FromErrno(errno));
  if (Result<void> ours = Ours(st); !ours) {
    // Another user's folder (a superuser run that kept the user's HOME):
    // no journal, so every write is a rewrite.
    broken_ = true;
    brokenWhy_ = ours.error().In("the journal folder " + folder_ + " is not used");
    return brokenWhy_;
  }
  std::string key;
  if (Result<void> random = RandomBytes(key, KeySize); !random) return fail(random.error());
  const std::string header = MakeHeader(key, 1);
  for (int attempt = 0; attempt < 8; ++attempt) {
    const std::string random = NewTemporaryName();  // ".vorel-<16 hex>.tmp"
    const std::string name = std::string(JournalPrefix) + std::to_string(::getpid()) + "-" +
                             random.substr(7, 16) + std::string(JournalSuffix);
    Result<FileHandle> made = MakeWholeFile(folder.fd(), name, header);
    if (!made) return fail(made.error());
    if (made->fd() < 0) continue;
    // Held for the life of the process: a recovery skips a locked journal.
    ::fsync(folder.fd());
    file_ = std::move(*made);
    folderFd_ = std::move(folder);
    name_ = name;
    path_ = folder_ + "/" + name;
    key_ = std::move(key);
    epoch_ = 1;
    end_ = HeaderSize;
    durable_ = HeaderSize;
    failedUpTo_ = 0;
    return {};
  }
  return fail(Error::FromErrno(EEXIST));
}

Result<void> Journal::Usable() {
  std::lock_guard<std::mutex> lock(mutex_);
  Result<void> open = EnsureOpenLocked();
  if (open) return open;
  if (openError_ == 0) openError_ = open.error().System();
  // A folder that cannot be had is asked for once per process; an I/O
  // error or a full disk may pass.
  if (!broken_ && (openError_ == EACCES || openError_ == EPERM || openError_ == EROFS ||
                   openError_ == ENOENT || openError_ == ENOTDIR || folder_.empty())) {
    broken_ = true;
    brokenWhy_ = open.error();
  }
  return open;
}

bool Journal::Unavailable() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return broken_;
}

Result<void> Journal::AppendLocked(const std::string& payload,
                                   std::unique_lock<std::mutex>* waitWith, std::uint64_t* end,
                                   bool* full) {
  if (Result<void> open = EnsureOpenLocked(); !open) return open;
  if (payload.size() > MaxPayload) {
    return JournalError(Error::Message("the change is too large for it"));
  }
  // A long journal starts again once the writes in flight are done; an
  // entry that could not be put back keeps its records for the next start.
  while (waitWith != nullptr && end_ > RewindAfter && pending_ > 0 && stuck_ == 0)
    changed_.wait(*waitWith);
  if (pending_ == 0 && end_ > HeaderSize) {
    // Nothing is open: the records start again behind the header under a
    // new epoch, and the older ones no longer count. The header becomes
    // durable with the first record that must be: until then an old record
    // names a file already in its new state, which a recovery leaves.
    if (Result<void> written =
            WriteAllAt(file_.fd(), {MakeHeader(key_, epoch_ + 1)}, 0, Calls::Vectored);
        !written) {
      return JournalError(written.error());
    }
    ++epoch_;
    end_ = HeaderSize;
    durable_ = HeaderSize;
    failedUpTo_ = 0;
  }
  if (end_ + RecordOverhead + payload.size() > MaxJournalSize) {
    if (full) *full = true;
    return JournalError(Error::Message(
        stuck_ > 0 ? "it is full: it keeps the old bytes of files that could not be put back"
                   : "it is full"));
  }
  const std::string head = RecordHeadBytes(epoch_, payload.size());
  const std::string mac = RecordMac(key_, head, end_, payload);
  // A record cut short fails its HMAC; one that could not be written whole
  // is cut off again so that it is no damaged record.
  if (Result<void> written = WriteAllAt(file_.fd(), {head, payload, mac}, end_, Calls::Vectored);
      !written) {
    (void)Truncate(file_.fd(), end_);
    return JournalError(written.error());
  }
  end_ += RecordOverhead + payload.size();
  if (end) *end = end_;
  return {};
}

Result<void> Journal::WaitDurableLocked(std::unique_lock<std::mutex>& lock, std::uint64_t end) {
  // Group commit: the first waiter syncs the journal for every record
  // written so far; the others wait for that sync or start the next.
  while (true) {
    if (failedUpTo_ >= end) return JournalError(Error::FromErrno(failedError_));
    if (durable_ >= end) return {};
    if (!syncing_) {
      syncing_ = true;
      const std::uint64_t target = end_;
      const int fd = file_.fd();
      lock.unlock();
      const Result<void> synced = SyncData(fd);
      const bool ok = synced.ok();
      const int error = synced.error().System();
      lock.lock();
      syncing_ = false;
      if (ok) {
        durable_ = std::max(durable_, target);
      } else {
        // The records the sync covered may be lost; their entries fail.
        failedUpTo_ = std::max(failedUpTo_, target);
        failedError_ = error;
      }
      ++syncs_;
      changed_.notify_all();
      continue;
    }
    changed_.wait(lock);
  }
}

void Journal::DoneLocked(std::uint64_t entry) {
  if (pending_ > 0) --pending_;
  changed_.notify_all();
  // Nothing open: nothing is written; the next record starts a new epoch.
  if (file_.fd() < 0 || pending_ == 0) return;
  std::string p;
  p.push_back(static_cast<char>(RecordDone));
  Put64(p, entry);
  // Not synced: a crash that loses it finds the file in its new state.
  (void)AppendLocked(p, nullptr, nullptr);
}

void Journal::Done(std::uint64_t entry) {
  if (entry == 0) return;
  std::lock_guard<std::mutex> lock(mutex_);
  DoneLocked(entry);
}

std::uint64_t Journal::NoteTemporary(const FileIdentity& target, const std::string& folder,
                                     const std::string& name, std::uint32_t owner) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::uint64_t entry = nextEntry_++;
  std::string p;
  p.push_back(static_cast<char>(RecordTemporary));
  Put64(p, entry);
  Put64(p, target.device);
  Put64(p, target.inode);
  Put64(p, target.size);
  Put64(p, static_cast<std::uint64_t>(target.mtimeSec));
  Put64(p, static_cast<std::uint64_t>(target.mtimeNsec));
  Put32(p, owner);
  PutBytes(p, folder);
  PutBytes(p, name);
  // Not synced, and never waiting (the caller may hold notes of its own):
  // a process that is killed leaves the record in the page cache; only a
  // power cut before the sync of the temporary could lose it, and then the
  // leftover temporary stays (hidden, never mistaken for ours).
  if (!AppendLocked(p, nullptr, nullptr)) return 0;
  ++pending_;
  return entry;
}

std::uint64_t Journal::NoteRename(const FileIdentity& file, const std::string& from,
                                  const std::string& to) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::uint64_t entry = nextEntry_++;
  std::string p;
  p.push_back(static_cast<char>(RecordRename));
  Put64(p, entry);
  Put64(p, file.device);
  Put64(p, file.inode);
  PutBytes(p, from);
  PutBytes(p, to);
  // Not synced, as a temporary's note: a kill leaves it in the page cache.
  if (!AppendLocked(p, nullptr, nullptr)) return 0;
  ++pending_;
  return entry;
}

void Journal::NoteTemporaryFile(std::uint64_t entry, const FileIdentity& temporary) {
  if (entry == 0) return;
  std::lock_guard<std::mutex> lock(mutex_);
  std::string p;
  p.push_back(static_cast<char>(RecordTemporaryFile));
  Put64(p, entry);
  Put64(p, temporary.device);
  Put64(p, temporary.inode);
  // Not synced either: it is in the page cache before the temporary takes
  // the target's place.
  (void)AppendLocked(p, nullptr, nullptr);
}

Journal::Counts Journal::counts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return {syncs_, epoch_, end_};
}

namespace {

// Writes the change's new bytes and length (and the old time, when asked).
Result<void> WriteChange(int fd, const InPlaceChange& change, const FileIdentity& before) {
  for (const Region& r : change.regions) {
    if (r.after.empty()) continue;
    if (Result<void> written = WriteAllAt(fd, r.after, r.offset); !written) return written;
  }
  if (change.newSize != before.size) {
    if (Result<void> cut = Truncate(fd, change.newSize); !cut) return cut;
  }
  if (change.keepMtime) SetMtime(fd, before.mtimeSec, before.mtimeNsec);
  return {};
}

// Puts the old bytes, length and time back and makes them durable.
bool UndoChange(int fd, const InPlaceChange& change, const FileIdentity& before) {
  bool undone = true;
  for (const Region& r : change.regions) {
    if (!r.before.empty() && !WriteAllAt(fd, r.before, r.offset)) undone = false;
  }
  undone = undone && Truncate(fd, before.size).ok();
  SetMtime(fd, before.mtimeSec, before.mtimeNsec);
  return undone && SyncData(fd).ok();
}

}  // namespace

void Journal::CarryOut(std::vector<PendingWrite>& writes) {
  for (std::size_t next = 0; next < writes.size();) next = CarryOutFrom(writes, next);
}

std::size_t Journal::CarryOutFrom(std::vector<PendingWrite>& writes, std::size_t first) {
  std::vector<PendingWrite*> recorded;
  std::uint64_t last = 0;
  const std::size_t next = RecordRound(writes, first, recorded, last);
  if (recorded.empty() || !RecordsDurable(recorded, last)) return next;
  WriteRecorded(recorded);
  return next;
}

std::size_t Journal::RecordRound(std::vector<PendingWrite>& writes, std::size_t first,
                                 std::vector<PendingWrite*>& recorded, std::uint64_t& last) {
  // The records, each made outside the lock (it copies the old bytes and
  // hashes the new ones, which other threads need not wait for).
  std::size_t next = first;
  for (; next < writes.size(); ++next) {
    PendingWrite& w = writes[next];
    w.ok = true;
    if (const Result<void> same = w.file.StillAsRead(); !same) {
      w.ok = false;
      w.why = same.error();
      continue;
    }
    if (w.entry == 0) {
      std::lock_guard<std::mutex> lock(mutex_);
      w.entry = nextEntry_++;
    }
    const std::string record = EncodeInPlace(w.entry, w.file.path(), w.file.identity(), w.change);
    std::unique_lock<std::mutex> lock(mutex_);
    // Only the first record may wait for a long journal to start again:
    // the later ones would wait for the entries of this very round. One
    // that would pass the journal's size goes first in the next round.
    bool full = false;
    const Result<void> appended =
        AppendLocked(record, recorded.empty() ? &lock : nullptr, &last, &full);
    if (!appended) {
      if (full && !recorded.empty()) break;
      w.ok = false;
      w.why = appended.error();
      continue;
    }
    ++pending_;
    recorded.push_back(&w);
  }
  return next;
}

bool Journal::RecordsDurable(const std::vector<PendingWrite*>& recorded, std::uint64_t last) {
  std::unique_lock<std::mutex> lock(mutex_);
  const Result<void> durable = WaitDurableLocked(lock, last);
  if (durable) return true;
  // No file is touched; a record that reached the disk names a file in its
  // old state.
  for (PendingWrite* w : recorded) {
    w->ok = false;
    w->why = durable.error();
    DoneLocked(w->entry);
  }
  return false;
}

void Journal::FailWrite(PendingWrite& w, const Error& cause) {
  // A write that fails is undone at once; what cannot be undone stays in
  // the journal for the next start.
  const bool undone = UndoChange(w.file.fd(), w.change, w.file.identity());
  const Error reason = NameFullDisk(cause, w.file.path());
  w.ok = false;
  w.why = undone ? reason
                 : Error::Message(reason.Text() + " (the file could not be put back yet; the journal " +
                                  path() + " keeps its old bytes for the next start)");
  std::lock_guard<std::mutex> lock(mutex_);
  if (undone) {
    DoneLocked(w.entry);
  } else {
    ++stuck_;
  }
}

void Journal::WriteRecorded(const std::vector<PendingWrite*>& recorded) {
  for (PendingWrite* w : recorded) {
    // The sync may have taken a while: the file is checked again right
    // before its bytes are written.
    if (const Result<void> same = w->file.StillAsRead(); !same) {
      w->ok = false;
      w->why = same.error();
      Done(w->entry);
      continue;
    }
    if (const Result<void> written = WriteChange(w->file.fd(), w->change, w->file.identity());
        !written) {
      FailWrite(*w, written.error());
    }
  }
  // The disk gets every file's new bytes at once; each sync below then
  // waits for its own.
  if (recorded.size() > 1) {
    for (PendingWrite* w : recorded) {
      if (w->ok) ::sync_file_range(w->file.fd(), 0, 0, SYNC_FILE_RANGE_WRITE);
    }
  }
  for (PendingWrite* w : recorded) {
    if (!w->ok) continue;
    if (const Result<void> synced = SyncData(w->file.fd()); !synced) {
      FailWrite(*w, synced.error());
      continue;
    }
    Done(w->entry);
  }
}

Result<void> Journal::ApplyInPlace(LockedFile& file, InPlaceChange change, WriteBatch* batch) {
  if (!file.writable()) return file.notWritableWhy();
  if (batch != nullptr && &batch->journal_ == this) {
    batch->Add(std::move(file), std::move(change));
    return {};
  }
  std::vector<PendingWrite> one(1);
  one[0].file = std::move(file);
  one[0].change = std::move(change);
  CarryOut(one);
  file = std::move(one[0].file);
  (void)file.Refresh();  // a failure shows at the identity check of the next write
  if (!one[0].ok) return std::move(one[0].why);
  return {};
}

// ---- batches of in-place writes ------------------------------------------------

WriteBatch::~WriteBatch() { Commit(); }

void WriteBatch::Add(LockedFile&& file, InPlaceChange&& change) {
  PendingWrite w;
  w.slot = slot_;
  w.file = std::move(file);
  w.change = std::move(change);
  for (const Region& r : w.change.regions) bytes_ += r.before.size() + r.after.size();
  writes_.push_back(std::move(w));
}

void WriteBatch::Commit() {
  if (writes_.empty()) return;
  journal_.CarryOut(writes_);
  for (PendingWrite& w : writes_) outcomes_.push_back({w.slot, w.ok, std::move(w.why)});
  // The files are closed and their locks let go.
  writes_.clear();
  bytes_ = 0;
}

std::vector<WriteBatch::Outcome> WriteBatch::TakeOutcomes() {
  std::vector<Outcome> taken;
  taken.swap(outcomes_);
  return taken;
}

// ---- where the journal lives ---------------------------------------------------

std::string JournalFolder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state && state[0] == '/') return std::string(state) + "/vorel";
  const char* home = std::getenv("HOME");
  std::string base;
  if (home && home[0] == '/') {
    base = home;
  } else if (const struct passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
    base = pw->pw_dir;
  }
  if (base.empty()) return {};
  return base + "/.local/state/vorel";
}

namespace {

// Whether the folder, or the nearest folder above it that exists, belongs
// to the effective user (so that a folder made there is ours too).
bool OwnedAlongTheWay(std::string folder) {
  while (true) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0) return st.st_uid == ::geteuid();
    const auto slash = folder.rfind('/');
    if (errno != ENOENT || folder.size() <= 1 || slash == std::string::npos) return false;
    folder.resize(std::max<std::size_t>(slash, 1));
  }
}

}  // namespace

std::string OwnJournalFolder() {
  std::string folder = JournalFolder();
  if (folder.empty() || OwnedAlongTheWay(folder)) return folder;
  const struct passwd* pw = ::getpwuid(::geteuid());
  if (pw == nullptr || pw->pw_dir == nullptr || pw->pw_dir[0] != '/') return folder;
  const std::string own = std::string(pw->pw_dir) + "/.local/state/vorel";
  return OwnedAlongTheWay(own) ? own : folder;
}

// ---- recovery -------------------------------------------------------------------

namespace {

// A journal file open for its recovery, with the key and epoch of its header.
struct OpenJournal {
  int fd = -1;
  std::string key;
  std::uint64_t epoch = 0;
};

enum class Read { Record, End, Damaged };

// The record at `at`: its payload, the end of the records, or why it is
// damaged. The records end where nothing begins as a record, or at a whole
// record of another epoch (left from before the journal started again).
// Anything else that begins as a record and fails its check is damaged,
// forged or from another journal.
Read ReadRecord(const OpenJournal& j, std::uint64_t at, std::string& payload, std::string& why) {
  char headBytes[RecordHead];
  std::size_t got = 0;
  if (const Result<void> read = ReadAt(j.fd, headBytes, RecordHead, at, got); !read) {
    why = read.error().In("cannot read it").Text();
    return Read::Damaged;
  }
  if (got < RecordHead) return Read::End;
  const std::string_view head(headBytes, RecordHead);
  if (head.substr(0, 4) != RecordMagic) return Read::End;
  const std::uint64_t length = Little(head.substr(12, 4));
  if (length > MaxPayload || at + RecordOverhead + length > MaxJournalSize) {
    why = "a record longer than any run writes";
    return Read::Damaged;
  }
  payload.resize(static_cast<std::size_t>(length + MacSize));
  if (const Result<void> read = ReadAt(j.fd, payload.data(), payload.size(), at + RecordHead, got);
      !read) {
    why = read.error().In("cannot read it").Text();
    return Read::Damaged;
  }
  if (got < payload.size()) {
    why = "a record cut short";
    return Read::Damaged;
  }
  const std::string_view body(payload.data(), static_cast<std::size_t>(length));
  if (!SameBytes(std::string_view(payload).substr(body.size()), RecordMac(j.key, head, at, body))) {
    why = "a record that fails its check (damaged, or not written by this journal)";
    return Read::Damaged;
  }
  if (Little(head.substr(4, 8)) != j.epoch) return Read::End;
  payload.resize(body.size());
  return Read::Record;
}

struct TemporaryEntry {
  FileIdentity target;
  std::uint32_t owner = Journal::NoOwner;
  std::string folder, name;
  FileIdentity temporary;  // device and inode; none until noted
};

bool DecodeTemporary(RecordReader& in, TemporaryEntry& t) {
  t.target.device = in.Get64();
  t.target.inode = in.Get64();
  t.target.size = in.Get64();
  t.target.mtimeSec = static_cast<std::int64_t>(in.Get64());
  t.target.mtimeNsec = static_cast<std::int64_t>(in.Get64());
  t.owner = static_cast<std::uint32_t>(in.Get(4));
  t.folder = in.GetBytes();
  t.name = in.GetBytes();
  return !in.bad() && in.done() && !t.folder.empty() && t.folder[0] == '/';
}

struct RenameEntry {
  FileIdentity file;
  std::string from, to;
};

bool DecodeRename(RecordReader& in, RenameEntry& r) {
  r.file.device = in.Get64();
  r.file.inode = in.Get64();
  r.from = in.GetBytes();
  r.to = in.GetBytes();
  return !in.bad() && in.done() && !r.from.empty() && r.from[0] == '/' && !r.to.empty() &&
         r.to[0] == '/';
}

// The entries of a journal not marked done, by number: where each one's
// record is and what kind it is. Read a record at a time, in memory that
// does not grow with the journal's records (only with their number), up
// to the end of the records or the first damaged one (`problem` then says
// what and where, as for a damaged header).
struct Scan {
  std::string problem;
  std::map<std::uint64_t, std::pair<std::uint64_t, unsigned char>> open;
  std::map<std::uint64_t, FileIdentity> temporaries;  // of record 4, by entry
};

// Checks the header and takes the journal's key and epoch from it: what is
// wrong with it, or nothing.
std::string ReadHeader(OpenJournal& j) {
  std::string header(HeaderSize, '\0');
  std::size_t got = 0;
  if (const Result<void> read = ReadAt(j.fd, header.data(), header.size(), 0, got); !read)
    return read.error().In("cannot read it").Text();
  header.resize(got);
  const std::string_view magic = std::string_view(header).substr(0, std::min<std::size_t>(got, 8));
  if (std::find(std::begin(OlderMagics), std::end(OlderMagics), magic) != std::end(OlderMagics))
    return "a journal of an older version of the program, which this one does not read";
  j.key = header.size() == HeaderSize ? header.substr(16, KeySize) : std::string();
  if (header.size() < HeaderSize || magic != Magic ||
      !SameBytes(std::string_view(header).substr(48), MakeHeader(j.key, Little(header.substr(8, 8)))
                                                          .substr(48))) {
    return "its header is damaged";
  }
  j.epoch = Little(header.substr(8, 8));
  return {};
}

// The rest of a record of `type` for `entry` behind its kind and entry
// number, taken into the scan: false where it is not as the program writes
// that kind, or the kind is none the program writes.
bool TakeRecordBody(RecordReader& in, unsigned char type, std::uint64_t entry, Scan& scan) {
  switch (type) {
    case RecordDone:
      if (!in.done()) return false;
      scan.open.erase(entry);
      scan.temporaries.erase(entry);
      return true;
    case RecordTemporaryFile: {
      FileIdentity& t = scan.temporaries[entry];
      t.device = in.Get64();
      t.inode = in.Get64();
      return !in.bad() && in.done();
    }
    case RecordInPlace: {
      InPlaceEntry e;
      return DecodeInPlace(in, e);
    }
    case RecordTemporary: {
      TemporaryEntry t;
      return DecodeTemporary(in, t);
    }
    case RecordRename: {
      RenameEntry r;
      return DecodeRename(in, r);
    }
    default:
      return false;
  }
}

// The record at `at` taken into the scan: an entry it opens stays open
// until its done record.
bool TakeRecord(std::string_view payload, std::uint64_t at, Scan& scan) {
  RecordReader in(payload);
  const auto type = static_cast<unsigned char>(in.Get(1));
  const std::uint64_t entry = in.Get64();
  if (in.bad() || !TakeRecordBody(in, type, entry, scan)) return false;
  if (type != RecordDone && type != RecordTemporaryFile) scan.open[entry] = {at, type};
  return true;
}

Scan ScanJournal(OpenJournal& j) {
  Scan scan;
  scan.problem = ReadHeader(j);
  if (!scan.problem.empty()) return scan;
  std::string payload, why;
  for (std::uint64_t at = HeaderSize;; at += RecordOverhead + payload.size()) {
    const Read read = ReadRecord(j, at, payload, why);
    if (read == Read::End) break;
    if (read == Read::Damaged) {
      scan.problem = why + " at byte " + std::to_string(at);
      break;
    }
    if (!TakeRecord(payload, at, scan)) {
      // Written by this program under the key, yet not a record it writes.
      scan.problem = "a record it cannot read at byte " + std::to_string(at);
      break;
    }
  }
  return scan;
}

// Which state a file changed in place is in.
enum class Found { Old, New, Mixed, Foreign };

// A piece that appended bytes or cut them off at the end: the length tells
// the state, but the bytes still there must be the old ones or the new
// ones. False where they are another program's.
bool ResizedPieceIsOurs(int fd, const InPlaceEntry::Piece& piece, std::uint64_t size,
                        std::uint64_t common) {
  if (piece.offset < common) return false;
  if (piece.before.empty() || size <= piece.offset) return true;
  std::string now(static_cast<std::size_t>(size - piece.offset), '\0');
  std::size_t got = 0;
  return ReadAt(fd, now.data(), now.size(), piece.offset, got) && got == now.size() &&
         piece.before.compare(0, now.size(), now) == 0;
}

// A piece of one length before and after, block by block: false where a
// block is neither old nor new; `allOld` and `allNew` stay true only while
// every block is old, or new.
bool SameSizePieceIsOurs(int fd, const InPlaceEntry::Piece& piece, bool& allOld, bool& allNew) {
  std::size_t index = 0;
  bool foreign = false;
  ForEachBlock(piece.offset, piece.afterSize, [&](std::uint64_t at, std::uint64_t n) {
    if (foreign) return;
    std::string now(static_cast<std::size_t>(n), '\0');
    std::size_t got = 0;
    const bool read = ReadAt(fd, now.data(), now.size(), piece.offset + at, got).ok();
    const bool isOld = read && got == n && piece.before.compare(at, n, now) == 0;
    const bool isNew = read && got == n && index < piece.afterHashes.size() &&
                       piece.afterHashes[index] == BlockHash(now);
    ++index;
    if (!isOld && !isNew) foreign = true;
    allOld = allOld && isOld;
    allNew = allNew && isNew;
  });
  return !foreign;
}

Found Examine(int fd, const InPlaceEntry& e, std::uint64_t size) {
  const std::uint64_t oldSize = e.before.size;
  const std::uint64_t common = std::min(oldSize, e.newSize);
  if (size < common || size > std::max(oldSize, e.newSize)) return Found::Foreign;
  bool allOld = size == oldSize, allNew = size == e.newSize;
  for (const InPlaceEntry::Piece& piece : e.pieces) {
    const bool ours = piece.before.size() != piece.afterSize
                          ? ResizedPieceIsOurs(fd, piece, size, common)
                          : SameSizePieceIsOurs(fd, piece, allOld, allNew);
    if (!ours) return Found::Foreign;
  }
  if (allNew) return Found::New;
  if (allOld) return Found::Old;
  return Found::Mixed;
}

RecoveryNote RecoverInPlace(const InPlaceEntry& e) {
  RecoveryNote note;
  note.path = e.path;
  FileHandle file(::open(e.path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  struct stat st {};
  if (file.fd() < 0 || ::fstat(file.fd(), &st) != 0 || !S_ISREG(st.st_mode) ||
      !IdentityOf(st).SameFile(e.before)) {
    // Renamed, replaced or removed since: whatever is under the name now
    // is not the file the journal describes.
    note.kind = RecoveryNote::Kind::LeftAlone;
    note.detail = "the file is gone or was replaced since the interrupted write";
    return note;
  }
  while (::flock(file.fd(), LOCK_EX) != 0 && errno == EINTR) {
  }
  ::fstat(file.fd(), &st);
  const Found found = Examine(file.fd(), e, static_cast<std::uint64_t>(st.st_size));
  if (found == Found::Foreign) {
    note.kind = RecoveryNote::Kind::LeftAlone;
    note.detail = ChangedByAnotherProgram;
    return note;
  }
  if (found == Found::New) {
    note.kind = RecoveryNote::Kind::Finished;
    return note;
  }
  if (found == Found::Old && static_cast<std::uint64_t>(st.st_size) == e.before.size) {
    note.kind = RecoveryNote::Kind::Finished;
    note.detail = "old";
    return note;
  }
  Result<void> put;
  for (const InPlaceEntry::Piece& piece : e.pieces) {
    if (piece.before.empty()) continue;
    if (Result<void> written = WriteAllAt(file.fd(), piece.before, piece.offset); !written) {
      put = written;
    }
  }
  if (put) put = Truncate(file.fd(), e.before.size);
  SetMtime(file.fd(), e.before.mtimeSec, e.before.mtimeNsec);
  if (put) put = SyncData(file.fd());
  note.kind = put ? RecoveryNote::Kind::PutBack : RecoveryNote::Kind::LeftAlone;
  if (!put) note.detail = "cannot put it back: " + put.error().Text();
  return note;
}

// A rename by a second name that was cut off between its two steps: when
// both names still lead to the file the entry names, the old name goes.
RecoveryNote RecoverRename(const RenameEntry& r) {
  RecoveryNote note;
  note.path = r.from;
  note.detail = r.to;
  note.kind = RecoveryNote::Kind::Finished;
  struct stat old {}, renamed {};
  if (::lstat(r.from.c_str(), &old) != 0 || ::lstat(r.to.c_str(), &renamed) != 0 ||
      !S_ISREG(old.st_mode) || !IdentityOf(old).SameFile(r.file) ||
      !IdentityOf(renamed).SameFile(r.file) || old.st_nlink < 2) {
    return note;  // not begun, finished, or the names changed since
  }
  if (::unlink(r.from.c_str()) != 0) {
    note.kind = RecoveryNote::Kind::LeftAlone;
    note.detail = Error::FromErrno(errno).Text() + " (the file is also named " + r.to + ")";
    return note;
  }
  note.kind = RecoveryNote::Kind::FinishedRename;
  return note;
}

RecoveryNote RecoverTemporary(const TemporaryEntry& t) {
  RecoveryNote note;
  note.path = t.folder + "/" + t.name;
  note.kind = RecoveryNote::Kind::Finished;
  if (!IsTemporaryName(t.name)) return note;
  struct stat st {};
  if (::lstat(note.path.c_str(), &st) != 0) return note;  // renamed over the file, or never made
  auto leave = [&](std::string why) {
    note.kind = RecoveryNote::Kind::LeftAlone;
    note.detail = std::move(why);
    return note;
  };
  if (!S_ISREG(st.st_mode) || st.st_nlink != 1) return leave("not a file this program left");
  const FileIdentity now = IdentityOf(st);
  if (now.SameFile(t.target)) {
    // The target, which a swap put under the temporary's name before the
    // run could remove it: its content is replaced by then, unless another
    // program changed it after the run read it.
    if (now.size != t.target.size || now.mtimeSec != t.target.mtimeSec ||
        now.mtimeNsec != t.target.mtimeNsec)
      return leave("the file's old content, which another program changed meanwhile, is kept here");
  } else if (t.temporary.inode != 0) {
    // Anything but the temporary came there from another program.
    if (!now.SameFile(t.temporary)) return leave("not a file this program left");
  } else if (st.st_uid != ::geteuid() && (t.owner == Journal::NoOwner || st.st_uid != t.owner)) {
    // Made by this user, or given to the target's owner.
    return leave("not a file this program left");
  }
  if (::unlink(note.path.c_str()) != 0) return leave(Error::FromErrno(errno).Text());
  note.kind = RecoveryNote::Kind::RemovedTemporary;
  return note;
}

bool EndsWith(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}
bool StartsWith(std::string_view s, std::string_view start) {
  return s.size() >= start.size() && s.substr(0, start.size()) == start;
}

bool IsJournalName(std::string_view name) {
  return name.size() > JournalPrefix.size() + JournalSuffix.size() &&
         StartsWith(name, JournalPrefix) && EndsWith(name, JournalSuffix);
}
bool IsKeptName(std::string_view name) {
  return StartsWith(name, UnrecoveredPrefix) && EndsWith(name, JournalSuffix);
}
bool IsMakingName(std::string_view name) {
  return EndsWith(name, MakingSuffix) && IsJournalName(name.substr(0, name.size() - 4));
}

// A journal left while it was being made under a name: it never held a
// record. Removed when nobody holds it.
void RemoveUnfinished(int folder, const std::string& name) {
  FileHandle file(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat st {};
  if (file.fd() < 0 || ::fstat(file.fd(), &st) != 0 || !S_ISREG(st.st_mode) || !Ours(st))
    return;
  if (!TryLock(file.fd()) || !NamesFile(folder, name, file.fd())) return;
  ::unlinkat(folder, name.c_str(), 0);
}

// The journal `name` of the folder, opened and locked for its recovery.
// None where another recovery has finished it or has it, or where its
// program still runs; none either where it is not to be trusted, and
// `skipped` then says why.
FileHandle TakeJournal(int folder, const std::string& name, std::string& skipped) {
  FileHandle journal(::openat(folder, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (journal.fd() < 0) {
    if (errno != ENOENT) skipped = "that cannot be opened (" + Error::FromErrno(errno).Text() + ")";
    return journal;
  }
  struct stat st {};
  if (::fstat(journal.fd(), &st) != 0 || !S_ISREG(st.st_mode)) {
    skipped = "that is not a regular file";
    return {};
  }
  if (Result<void> ours = Ours(st); !ours) {
    skipped = "that is not ours: " + ours.error().Text();
    return {};
  }
  // Another recovery may have just removed or renamed it.
  if (!TryLock(journal.fd()) || !NamesFile(folder, name, journal.fd())) return {};
  return journal;
}

// Carries out the open entry of the scan whose record is at `at`, of `kind`.
RecoveryNote RecoverEntry(const OpenJournal& j, const Scan& scan, std::uint64_t entry,
                          std::uint64_t at, unsigned char kind, const std::string& path) {
  std::string payload, why;
  if (ReadRecord(j, at, payload, why) != Read::Record)
    return {RecoveryNote::Kind::Damaged, path, why + " at byte " + std::to_string(at)};
  RecordReader in(payload);
  in.Get(1);
  in.Get64();
  if (kind == RecordInPlace) {
    InPlaceEntry e;
    (void)DecodeInPlace(in, e);
    return RecoverInPlace(e);
  }
  if (kind == RecordRename) {
    RenameEntry r;
    (void)DecodeRename(in, r);
    return RecoverRename(r);
  }
  TemporaryEntry t;
  (void)DecodeTemporary(in, t);
  if (const auto made = scan.temporaries.find(entry); made != scan.temporaries.end())
    t.temporary = made->second;
  return RecoverTemporary(t);
}

// A note that keeps its journal for the user and the next recovery.
bool KeepsJournal(const RecoveryNote& note) {
  return note.kind == RecoveryNote::Kind::LeftAlone || note.kind == RecoveryNote::Kind::Damaged;
}

// Sets the journal `name` aside under a name no run takes: the name it is
// kept under (its own where no other could be given).
std::string SetJournalAside(int folder, const std::string& name) {
  if (IsKeptName(name)) return name;
  std::string kept = std::string(UnrecoveredPrefix) + name;
  if (::renameat2(folder, name.c_str(), folder, kept.c_str(), RENAME_NOREPLACE) == 0) return kept;
  kept = std::string(UnrecoveredPrefix) + NewTemporaryName().substr(7, 16) + "-" + name;
  if (::renameat2(folder, name.c_str(), folder, kept.c_str(), RENAME_NOREPLACE) == 0) return kept;
  return name;
}

// Carries out one journal of the folder.
void RecoverJournal(int folder, const std::string& folderPath, const std::string& name,
                    std::vector<RecoveryNote>& notes) {
  const std::string path = folderPath + "/" + name;
  std::string skipped;
  FileHandle journal = TakeJournal(folder, name, skipped);
  if (!skipped.empty()) {
    notes.push_back({RecoveryNote::Kind::Skipped, path,
                     "a journal " + skipped + "; nothing of it was carried out"});
    return;
  }
  if (journal.fd() < 0) return;

  OpenJournal j;
  j.fd = journal.fd();
  const Scan scan = ScanJournal(j);
  const std::size_t first = notes.size();
  bool keep = !scan.problem.empty();
  for (const auto& [entry, where] : scan.open) {
    RecoveryNote note = RecoverEntry(j, scan, entry, where.first, where.second, path);
    keep = keep || KeepsJournal(note);
    // A write that had finished, or had not begun, needs no word.
    if (note.kind != RecoveryNote::Kind::Finished) notes.push_back(std::move(note));
  }
  if (!scan.problem.empty()) {
    notes.push_back({RecoveryNote::Kind::Damaged, path,
                     scan.problem + "; nothing of it from there on was carried out"});
  }
  if (!keep) {
    ::unlinkat(folder, name.c_str(), 0);
    return;
  }
  // Kept for the user and tried again by the next recovery.
  const std::string kept = SetJournalAside(folder, name);
  for (std::size_t i = first; i < notes.size(); ++i) {
    if (KeepsJournal(notes[i]))
      notes[i].detail += "; the journal is kept as " + folderPath + "/" + kept;
  }
}

}  // namespace

std::vector<RecoveryNote> RecoverJournals(const std::string& folder) {
  std::vector<RecoveryNote> notes;
  if (folder.empty()) return notes;
  FileHandle dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.fd() < 0) {
    if (errno != ENOENT) {
      notes.push_back({RecoveryNote::Kind::Skipped, folder,
                       "a journal folder that cannot be opened (" + Error::FromErrno(errno).Text() +
                           ")"});
    }
    return notes;
  }
  std::vector<std::string> names;
  if (DIR* list = ::fdopendir(::dup(dir.fd()))) {
    while (const struct dirent* entry = ::readdir(list)) {
      const std::string_view name = entry->d_name;
      if (IsJournalName(name) || IsKeptName(name) || IsMakingName(name)) names.emplace_back(name);
    }
    ::closedir(list);
  }
  std::sort(names.begin(), names.end());
  struct stat st {};
  if (::fstat(dir.fd(), &st) != 0) return notes;
  if (Result<void> ours = Ours(st); !ours) {
    if (!names.empty()) {
      notes.push_back({RecoveryNote::Kind::Skipped, folder,
                       "a journal folder that is not ours: " + ours.error().Text() +
                           "; nothing in it was carried out"});
    }
    return notes;
  }
  for (const std::string& name : names) {
    if (IsMakingName(name)) {
      RemoveUnfinished(dir.fd(), name);
    } else {
      RecoverJournal(dir.fd(), folder, name, notes);
    }
  }
  return notes;
}

std::vector<RecoveryNote> RecoverJournalFolders() {
  const std::string named = JournalFolder();
  std::vector<RecoveryNote> notes = RecoverJournals(named);
  if (const std::string own = OwnJournalFolder(); own != named) {
    std::vector<RecoveryNote> more = RecoverJournals(own);
    notes.insert(notes.end(), std::make_move_iterator(more.begin()),
                 std::make_move_iterator(more.end()));
  }
  return notes;
}

std::string DescribeRecovery(const RecoveryNote& note) {
  switch (note.kind) {
    case RecoveryNote::Kind::PutBack:
      return "put back " + note.path + " as it was before an interrupted write";
    case RecoveryNote::Kind::Finished:
      return "found " + note.path + " complete after an interrupted write";
    case RecoveryNote::Kind::RemovedTemporary:
      return "removed " + note.path + ", a temporary file left by an interrupted write";
    case RecoveryNote::Kind::FinishedRename:
      return "finished the interrupted rename of " + note.path + " to " + note.detail;
    case RecoveryNote::Kind::LeftAlone:
      return "left " + note.path + " alone after an interrupted write: " + note.detail;
    case RecoveryNote::Kind::Skipped:
      return "skipped " + note.path + ": " + note.detail;
    case RecoveryNote::Kind::Damaged:
      return "did not carry out all of the journal " + note.path + ": " + note.detail;
  }
  return {};
}

}  // namespace vorel::platform
