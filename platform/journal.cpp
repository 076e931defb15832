// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/safe_replace.h"

namespace vorel::platform {

namespace {

// The journal's own header: the magic and, from version 2 on, the epoch of
// the records that follow.
constexpr std::string_view MagicV1 = "VORELJ1\n";
constexpr std::string_view MagicV2 = "VORELJ2\n";
constexpr std::uint64_t HeaderSize = 16;
constexpr std::string_view RecordMagicV1 = "VJR1";
constexpr std::string_view RecordMagicV2 = "VJR2";
constexpr std::uint64_t RecordOverhead = 4 + 4 + 8;  // magic, length, hash
constexpr std::uint64_t BlockSize = 512;
// Past this, new in-place records wait until the writes in flight are done
// and the journal starts again behind its header.
constexpr std::uint64_t RewindAfter = std::uint64_t{16} << 20;
constexpr std::string_view JournalPrefix = "journal-";
constexpr std::string_view JournalSuffix = ".vj";
constexpr std::string_view UnrecoveredPrefix = "unrecovered-";

enum : unsigned char { RecordInPlace = 1, RecordTemporary = 2, RecordDone = 3 };

// Version 1 hashed with FNV-1a, a byte at a time.
std::uint64_t Fnv1a(std::string_view bytes) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ull;
  }
  return h;
}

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

// Version 2 hashes 32 bytes a step in four independent lanes (of bytes read
// as little-endian words), so that a cover of half a megabyte costs a
// fraction of a millisecond. It finds torn and foreign bytes, not forgeries.
std::uint64_t Hash64(std::string_view bytes, std::uint64_t seed) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::uint64_t lane[4] = {seed + K1 + K2, seed + K2, seed, seed - K1};
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    for (int l = 0; l < 4; ++l) lane[l] = Rotl(lane[l] + Load64(p + i + 8 * l) * K2, 31) * K1;
  }
  std::uint64_t h = seed ^ (std::uint64_t{n} * K1);
  for (std::uint64_t v : lane) h = Rotl(h ^ Finish(v), 27) * K1 + K2;
  for (; i + 8 <= n; i += 8) h = Rotl(h ^ (Load64(p + i) * K2), 27) * K1 + K2;
  std::uint64_t tail = 0;
  for (int shift = 0; i < n; ++i, shift += 8) tail |= std::uint64_t{p[i]} << shift;
  return Finish(h ^ (tail * K2));
}

std::uint64_t BlockHash(int version, std::string_view block) {
  return version == 1 ? Fnv1a(block) : Hash64(block, 0);
}

// A record's hash ties it to its place and to the journal's epoch, so that
// a record left from an earlier epoch behind the current ones never counts.
std::uint64_t RecordHash(std::uint64_t epoch, std::uint64_t offset, std::string_view payload) {
  return Hash64(payload, epoch * K1 ^ offset);
}

void Put(std::string& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void Put64(std::string& out, std::uint64_t v) { Put(out, v, 8); }
void Put32(std::string& out, std::uint32_t v) { Put(out, v, 4); }
void PutBytes(std::string& out, std::string_view s) {
  Put64(out, s.size());
  out += s;
}

// Reads little-endian numbers and counted byte strings in turn; any read
// past the end sets `bad`.
class Reader {
 public:
  explicit Reader(std::string_view data) : data_(data) {}
  std::uint64_t Get(int bytes) {
    if (data_.size() - pos_ < static_cast<std::size_t>(bytes)) {
      bad_ = true;
      return 0;
    }
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
      v |= std::uint64_t{static_cast<unsigned char>(data_[pos_ + i])} << (8 * i);
    pos_ += static_cast<std::size_t>(bytes);
    return v;
  }
  std::uint64_t Get64() { return Get(8); }
  // `n` bytes as they are.
  std::string_view Take(std::uint64_t n) {
    if (bad_ || n > data_.size() - pos_) {
      bad_ = true;
      return {};
    }
    const std::string_view s = data_.substr(pos_, static_cast<std::size_t>(n));
    pos_ += static_cast<std::size_t>(n);
    return s;
  }
  std::string GetBytes() { return std::string(Take(Get64())); }
  bool Starts(std::string_view magic) { return Take(magic.size()) == magic && !bad_; }
  bool bad() const { return bad_; }
  std::size_t pos() const { return pos_; }

 private:
  std::string_view data_;
  std::size_t pos_ = 0;
  bool bad_ = false;
};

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

std::string Header(std::uint64_t epoch) {
  std::string h(MagicV2);
  Put64(h, epoch);
  return h;
}

// An in-place entry as the journal holds it.
struct InPlaceEntry {
  int version = 2;  // of the journal: which block hash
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
      Put64(p, BlockHash(2, std::string_view(r.after).substr(at, n)));
    });
  }
  return p;
}

bool DecodeInPlace(Reader& in, InPlaceEntry& e) {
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
    for (std::uint64_t h = 0; h < hashes && !in.bad(); ++h) piece.afterHashes.push_back(in.Get64());
    e.pieces.push_back(std::move(piece));
  }
  return !in.bad();
}

}  // namespace

// ---- the journal of a running process ---------------------------------------

Journal::Journal(std::string folder) : folder_(std::move(folder)) {}

Journal::~Journal() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (file_.fd() >= 0 && pending_ == 0) {
    ::unlink(path_.c_str());
  }
}

std::string Journal::path() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return path_;
}

Result<void> Journal::EnsureOpenLocked() {
  if (file_.fd() >= 0) return {};
  if (broken_) return Error("the journal cannot be written");
  openError_ = 0;
  if (folder_.empty()) return Error("no folder for the journal");
  // The folder and the folders above it, private to the user.
  if (Result<void> made = MakeFolders(folder_, 0700); !made) {
    openError_ = made.error().System();
    return made;
  }
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::string name = NewTemporaryName();  // ".vorel-<16 hex>.tmp"
    const std::string path = folder_ + "/" + std::string(JournalPrefix) + std::to_string(::getpid()) +
                             "-" + name.substr(7, 16) + std::string(JournalSuffix);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return Error::FromErrno(errno);
    }
    // Held for the life of the process: a recovery skips a locked journal.
    Result<void> ready = ::flock(fd, LOCK_EX | LOCK_NB) != 0 ? Error::FromErrno(errno)
                                                              : Result<void>();
    if (ready) ready = WriteAllAt(fd, {Header(1)}, 0, Calls::Vectored);
    if (ready) ready = SyncData(fd);
    if (!ready) {
      openError_ = ready.error().System();
      ::close(fd);
      ::unlink(path.c_str());
      return ready;
    }
    const int dir = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
    path_ = path;
    file_.reset(fd);
    epoch_ = 1;
    end_ = HeaderSize;
    durable_ = HeaderSize;
    failedUpTo_ = 0;
    return {};
  }
  return Error::FromErrno(EEXIST);
}

Result<void> Journal::Usable() {
  std::lock_guard<std::mutex> lock(mutex_);
  Result<void> open = EnsureOpenLocked();
  if (open) return open;
  if (openError_ == 0) openError_ = open.error().System();
  // A folder that cannot be had is asked for once per process; an I/O
  // error or a full disk may pass.
  if (openError_ == EACCES || openError_ == EPERM || openError_ == EROFS ||
      openError_ == ENOENT || openError_ == ENOTDIR || folder_.empty())
    broken_ = true;
  return open;
}

bool Journal::Unavailable() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return broken_;
}

Result<void> Journal::AppendLocked(const std::string& payload,
                                   std::unique_lock<std::mutex>* waitWith, std::uint64_t* end) {
  if (Result<void> open = EnsureOpenLocked(); !open) return open;
  // A long journal starts again once the writes in flight are done; an
  // entry that could not be put back keeps its records for the next start.
  while (waitWith != nullptr && end_ > RewindAfter && pending_ > 0 && stuck_ == 0)
    changed_.wait(*waitWith);
  if (pending_ == 0 && end_ > HeaderSize) {
    // Nothing is open: the records start again behind the header under a
    // new epoch, and the older ones no longer count. The header becomes
    // durable with the first record that must be: until then an old record
    // names a file already in its new state, which a recovery leaves.
    if (Result<void> written = WriteAllAt(file_.fd(), {Header(epoch_ + 1)}, 0, Calls::Vectored);
        !written) {
      return written;
    }
    ++epoch_;
    end_ = HeaderSize;
    durable_ = HeaderSize;
    failedUpTo_ = 0;
  }
  std::string head(RecordMagicV2);
  Put32(head, static_cast<std::uint32_t>(payload.size()));
  std::string hash;
  Put64(hash, RecordHash(epoch_, end_, payload));
  // A record cut short fails its hash and ends the journal until a later
  // record takes its place.
  if (Result<void> written = WriteAllAt(file_.fd(), {head, payload, hash}, end_, Calls::Vectored);
      !written) {
    return written;
  }
  end_ += RecordOverhead + payload.size();
  if (end) *end = end_;
  return {};
}

Result<void> Journal::WaitDurableLocked(std::unique_lock<std::mutex>& lock, std::uint64_t end) {
  // Group commit: the first waiter syncs the journal for every record
  // written so far; the others wait for that sync or start the next.
  while (true) {
    if (failedUpTo_ >= end) return Error::FromErrno(failedError_);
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
                                     const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::uint64_t entry = nextEntry_++;
  std::string p;
  p.push_back(static_cast<char>(RecordTemporary));
  Put64(p, entry);
  Put64(p, target.device);
  Put64(p, target.inode);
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

Journal::Counts Journal::counts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return {syncs_, epoch_, end_};
}

namespace {

thread_local WriteBatch* currentBatch = nullptr;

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
  // The records, each made outside the lock (it copies the old bytes and
  // hashes the new ones, which other threads need not wait for).
  std::vector<PendingWrite*> recorded;
  std::uint64_t last = 0;
  for (PendingWrite& w : writes) {
    w.ok = true;
    if (const Result<void> same = w.file.StillAsRead(); !same) {
      w.ok = false;
      w.why = same.error();
      continue;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      w.entry = nextEntry_++;
    }
    const std::string record = EncodeInPlace(w.entry, w.file.path(), w.file.identity(), w.change);
    std::unique_lock<std::mutex> lock(mutex_);
    // Only the first record may wait for a long journal to start again:
    // the later ones would wait for the entries of this very batch.
    const Result<void> appended = AppendLocked(record, recorded.empty() ? &lock : nullptr, &last);
    if (!appended) {
      w.ok = false;
      w.why = appended.error();
      continue;
    }
    ++pending_;
    recorded.push_back(&w);
  }
  if (recorded.empty()) return;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (const Result<void> durable = WaitDurableLocked(lock, last); !durable) {
      // No file is touched; a record that reached the disk names a file in
      // its old state.
      for (PendingWrite* w : recorded) {
        w->ok = false;
        w->why = durable.error();
        DoneLocked(w->entry);
      }
      return;
    }
  }

  // A write that fails is undone at once; what cannot be undone stays in
  // the journal for the next start.
  auto fail = [&](PendingWrite& w, const Error& reason) {
    const bool undone = UndoChange(w.file.fd(), w.change, w.file.identity());
    w.ok = false;
    w.why = undone ? reason
                   : Error(reason.Text() + " (the file could not be put back yet; the journal " +
                           path() + " keeps its old bytes for the next start)");
    std::lock_guard<std::mutex> lock(mutex_);
    if (undone) {
      DoneLocked(w.entry);
    } else {
      ++stuck_;
    }
  };
  for (PendingWrite* w : recorded) {
    if (const Result<void> written = WriteChange(w->file.fd(), w->change, w->file.identity());
        !written) {
      fail(*w, written.error());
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
      fail(*w, synced.error());
      continue;
    }
    Done(w->entry);
  }
}

Result<void> Journal::ApplyInPlace(LockedFile& file, InPlaceChange change) {
  if (!file.writable()) return file.notWritableWhy();
  if (currentBatch != nullptr && &currentBatch->journal_ == this) {
    currentBatch->Add(std::move(file), std::move(change));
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

WriteBatchScope::WriteBatchScope(WriteBatch& batch)
    : previous_(currentBatch), previousHook_(SetLockWaitHook(&batch)) {
  currentBatch = &batch;
}

WriteBatchScope::~WriteBatchScope() {
  currentBatch = previous_;
  SetLockWaitHook(previousHook_);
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

Journal& ProcessJournal() {
  static std::mutex mutex;
  static std::unique_ptr<Journal> journal;
  std::lock_guard<std::mutex> lock(mutex);
  const std::string folder = JournalFolder();
  if (!journal) {
    journal = std::make_unique<Journal>(folder);
  } else if (journal->folder() != folder) {
    // Tests point XDG_STATE_HOME elsewhere between runs. A journal with
    // entries in flight is kept (the entries finish into it).
    std::unique_ptr<Journal> next = std::make_unique<Journal>(folder);
    journal.swap(next);
    // `next` (the old journal) removes its file when it is idle. Entries
    // in flight on another thread would still refer to it: the programs
    // change the folder only between runs.
  }
  return *journal;
}

// ---- recovery -------------------------------------------------------------------

namespace {

struct Leftover {
  unsigned char type = 0;
  InPlaceEntry inPlace;
  FileIdentity target;
  std::string folder, name;
};

// The records of one journal file, without those marked done: from the
// header on, each record in turn, up to the first one that is cut short,
// fails its hash or (version 2) belongs to another epoch than the header's.
std::map<std::uint64_t, Leftover> ReadJournal(int fd) {
  std::map<std::uint64_t, Leftover> open;
  std::string bytes;
  std::vector<char> buffer(1 << 20);
  for (std::uint64_t offset = 0;;) {
    std::size_t got = 0;
    if (!ReadAt(fd, buffer.data(), buffer.size(), offset, got) || got == 0) break;
    bytes.append(buffer.data(), got);
    offset += got;
  }
  Reader file(bytes);
  int version = 0;
  std::uint64_t epoch = 0;
  if (file.Starts(MagicV2)) {
    version = 2;
    epoch = file.Get64();
  } else if (Reader old(bytes); old.Starts(MagicV1)) {
    version = 1;
    file = old;
  } else {
    return open;
  }
  const std::string_view recordMagic = version == 1 ? RecordMagicV1 : RecordMagicV2;
  while (!file.bad()) {
    const std::uint64_t at = file.pos();
    if (!file.Starts(recordMagic)) break;
    const std::string_view payload = file.Take(file.Get(4));
    const std::uint64_t hash = file.Get64();
    if (file.bad() ||
        hash != (version == 1 ? Fnv1a(payload) : RecordHash(epoch, at, payload)))
      break;

    Reader in(payload);
    const auto type = static_cast<unsigned char>(in.Get(1));
    const std::uint64_t entry = in.Get64();
    Leftover left;
    left.type = type;
    if (type == RecordDone) {
      open.erase(entry);
      continue;
    }
    if (type == RecordInPlace) {
      left.inPlace.version = version;
      if (!DecodeInPlace(in, left.inPlace)) break;
    } else if (type == RecordTemporary) {
      left.target.device = in.Get64();
      left.target.inode = in.Get64();
      left.folder = in.GetBytes();
      left.name = in.GetBytes();
      if (in.bad()) break;
    } else {
      break;
    }
    open[entry] = std::move(left);
  }
  return open;
}

// Which state a file changed in place is in.
enum class Found { Old, New, Mixed, Foreign };

Found Examine(int fd, const InPlaceEntry& e, std::uint64_t size) {
  const std::uint64_t oldSize = e.before.size;
  const std::uint64_t common = std::min(oldSize, e.newSize);
  if (size < common || size > std::max(oldSize, e.newSize)) return Found::Foreign;
  bool allOld = size == oldSize, allNew = size == e.newSize;
  for (const InPlaceEntry::Piece& piece : e.pieces) {
    if (piece.before.size() != piece.afterSize) {
      // Bytes appended or cut off at the end: the length tells the state,
      // but the bytes still there must be the old ones or the new ones.
      if (piece.offset < common) return Found::Foreign;
      if (!piece.before.empty() && size > piece.offset) {
        std::string now(static_cast<std::size_t>(size - piece.offset), '\0');
        std::size_t got = 0;
        if (!ReadAt(fd, now.data(), now.size(), piece.offset, got) || got != now.size() ||
            piece.before.compare(0, now.size(), now) != 0)
          return Found::Foreign;
      }
      continue;
    }
    std::size_t index = 0;
    bool foreign = false;
    ForEachBlock(piece.offset, piece.afterSize, [&](std::uint64_t at, std::uint64_t n) {
      if (foreign) return;
      std::string now(static_cast<std::size_t>(n), '\0');
      std::size_t got = 0;
      const bool read = ReadAt(fd, now.data(), now.size(), piece.offset + at, got).ok();
      const bool isOld = read && got == n && piece.before.compare(at, n, now) == 0;
      const bool isNew = read && got == n && index < piece.afterHashes.size() &&
                         piece.afterHashes[index] == BlockHash(e.version, now);
      ++index;
      if (!isOld && !isNew) foreign = true;
      allOld = allOld && isOld;
      allNew = allNew && isNew;
    });
    if (foreign) return Found::Foreign;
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
  if (!put) note.detail = "cannot put it back: " + put.error();
  return note;
}

RecoveryNote RecoverTemporary(const Leftover& left) {
  RecoveryNote note;
  note.path = left.folder + "/" + left.name;
  note.kind = RecoveryNote::Kind::Finished;
  if (!IsTemporaryName(left.name)) return note;
  struct stat st {};
  if (::lstat(note.path.c_str(), &st) != 0) return note;  // renamed over the file, or never made
  if (!S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_uid != ::geteuid()) {
    note.kind = RecoveryNote::Kind::LeftAlone;
    note.detail = "not a file this program left";
    return note;
  }
  if (::unlink(note.path.c_str()) != 0) {
    note.kind = RecoveryNote::Kind::LeftAlone;
    note.detail = Error::FromErrno(errno).Text();
    return note;
  }
  note.kind = RecoveryNote::Kind::RemovedTemporary;
  return note;
}

bool IsJournalName(std::string_view name) {
  return name.size() > JournalPrefix.size() + JournalSuffix.size() &&
         name.substr(0, JournalPrefix.size()) == JournalPrefix &&
         name.substr(name.size() - JournalSuffix.size()) == JournalSuffix;
}

}  // namespace

std::vector<RecoveryNote> RecoverJournals(const std::string& folder) {
  std::vector<RecoveryNote> notes;
  if (folder.empty()) return notes;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return notes;
  std::vector<std::string> names;
  while (const struct dirent* entry = ::readdir(dir)) {
    if (IsJournalName(entry->d_name)) names.emplace_back(entry->d_name);
  }
  ::closedir(dir);

  for (const std::string& name : names) {
    const std::string path = folder + "/" + name;
    FileHandle journal(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (journal.fd() < 0) continue;
    struct stat st {};
    if (::fstat(journal.fd(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (::flock(journal.fd(), LOCK_EX | LOCK_NB) != 0) continue;  // its program still runs

    bool keep = false;
    const std::size_t first = notes.size();
    for (const auto& [entry, left] : ReadJournal(journal.fd())) {
      RecoveryNote note =
          left.type == RecordInPlace ? RecoverInPlace(left.inPlace) : RecoverTemporary(left);
      if (note.kind == RecoveryNote::Kind::LeftAlone) keep = true;
      // A write that had finished, or had not begun, needs no word.
      if (note.kind != RecoveryNote::Kind::Finished) notes.push_back(std::move(note));
    }
    if (keep) {
      const std::string kept = folder + "/" + std::string(UnrecoveredPrefix) + name;
      ::rename(path.c_str(), kept.c_str());
      for (std::size_t i = first; i < notes.size(); ++i) {
        if (notes[i].kind == RecoveryNote::Kind::LeftAlone)
          notes[i].detail += "; its entry is kept in " + kept;
      }
    } else {
      ::unlink(path.c_str());
    }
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
    case RecoveryNote::Kind::LeftAlone:
      return "left " + note.path + " alone after an interrupted write: " + note.detail;
  }
  return {};
}

}  // namespace vorel::platform
