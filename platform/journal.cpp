// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/safe_replace.h"

namespace vorel::platform {

namespace {

constexpr std::string_view FileMagic = "VORELJ1\n";
constexpr std::string_view RecordMagic = "VJR1";
constexpr std::uint64_t BlockSize = 512;
constexpr std::string_view JournalPrefix = "journal-";
constexpr std::string_view JournalSuffix = ".vj";
constexpr std::string_view UnrecoveredPrefix = "unrecovered-";

enum : unsigned char { RecordInPlace = 1, RecordTemporary = 2, RecordDone = 3 };

std::uint64_t Fnv1a(std::string_view bytes) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ull;
  }
  return h;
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

// Reads the fields of a payload; any read past its end sets `bad`.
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
  std::string GetBytes() {
    const std::uint64_t n = Get64();
    if (bad_ || n > data_.size() - pos_) {
      bad_ = true;
      return {};
    }
    std::string s(data_.substr(pos_, static_cast<std::size_t>(n)));
    pos_ += static_cast<std::size_t>(n);
    return s;
  }
  bool bad() const { return bad_; }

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

bool WriteAllAt(int fd, std::string_view bytes, std::uint64_t offset, std::string* why) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                               static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      SetWhyErrno(why, errno);
      return false;
    }
    if (n == 0) {
      SetWhyErrno(why, ENOSPC);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool WriteAll(int fd, std::string_view bytes, std::string* why) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      SetWhyErrno(why, errno);
      return false;
    }
    if (n == 0) {
      SetWhyErrno(why, ENOSPC);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool Truncate(int fd, std::uint64_t size, std::string* why) {
  while (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
    if (errno == EINTR) continue;
    SetWhyErrno(why, errno);
    return false;
  }
  return true;
}

bool SyncData(int fd, std::string* why) {
  while (::fdatasync(fd) != 0) {
    if (errno == EINTR) continue;
    SetWhyErrno(why, errno);
    return false;
  }
  return true;
}

void SetMtime(int fd, std::int64_t sec, std::int64_t nsec) {
  const struct timespec times[2] = {{0, UTIME_OMIT},
                                    {static_cast<time_t>(sec), static_cast<long>(nsec)}};
  ::futimens(fd, times);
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
    std::vector<std::uint64_t> hashes;
    ForEachBlock(r.offset, r.after.size(), [&](std::uint64_t at, std::uint64_t n) {
      hashes.push_back(Fnv1a(std::string_view(r.after).substr(at, n)));
    });
    Put32(p, static_cast<std::uint32_t>(hashes.size()));
    for (std::uint64_t h : hashes) Put64(p, h);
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

std::string Frame(const std::string& payload) {
  std::string record(RecordMagic);
  Put32(record, static_cast<std::uint32_t>(payload.size()));
  record += payload;
  Put64(record, Fnv1a(payload));
  return record;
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

bool Journal::EnsureOpenLocked(std::string* why) {
  if (file_.fd() >= 0) return true;
  if (broken_) {
    SetWhy(why, "the journal cannot be written");
    return false;
  }
  openError_ = 0;
  if (folder_.empty()) {
    SetWhy(why, "no folder for the journal");
    return false;
  }
  // The folder and the folders above it, private to the user.
  for (std::size_t slash = folder_.find('/', 1);; slash = folder_.find('/', slash + 1)) {
    const std::string part = slash == std::string::npos ? folder_ : folder_.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      SetWhyErrno(why, errno);
      return false;
    }
    if (slash == std::string::npos) break;
  }
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::string name = NewTemporaryName();  // ".vorel-<16 hex>.tmp"
    const std::string path = folder_ + "/" + std::string(JournalPrefix) + std::to_string(::getpid()) +
                             "-" + name.substr(7, 16) + std::string(JournalSuffix);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC | O_NOFOLLOW,
                          0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      SetWhyErrno(why, errno);
      return false;
    }
    // Held for the life of the process: a recovery skips a locked journal.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !WriteAll(fd, FileMagic, why) ||
        !SyncData(fd, why)) {
      openError_ = errno;
      if (why && why->empty()) SetWhyErrno(why, errno);
      ::close(fd);
      ::unlink(path.c_str());
      return false;
    }
    const int dir = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
    path_ = path;
    file_.reset(fd);
    return true;
  }
  SetWhyErrno(why, EEXIST);
  return false;
}

bool Journal::Usable(std::string* why) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (EnsureOpenLocked(why)) return true;
  if (openError_ == 0) openError_ = errno;
  // A folder that cannot be had is asked for once per process; an I/O
  // error or a full disk may pass.
  if (openError_ == EACCES || openError_ == EPERM || openError_ == EROFS ||
      openError_ == ENOENT || openError_ == ENOTDIR || folder_.empty())
    broken_ = true;
  return false;
}

bool Journal::Unavailable() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return broken_;
}

bool Journal::AppendLocked(const std::string& payload, bool durable, std::string* why) {
  if (!EnsureOpenLocked(why)) return false;
  const std::string record = Frame(payload);
  struct stat st {};
  const bool sized = ::fstat(file_.fd(), &st) == 0;
  if (!WriteAll(file_.fd(), record, why) || (durable && !SyncData(file_.fd(), why))) {
    // A record that may be cut short must not stay in front of later ones.
    if (sized) Truncate(file_.fd(), static_cast<std::uint64_t>(st.st_size), nullptr);
    return false;
  }
  return true;
}

void Journal::DoneLocked(std::uint64_t entry) {
  if (pending_ > 0) --pending_;
  if (file_.fd() < 0) return;
  if (pending_ == 0) {
    // Nothing open: the journal goes back to its bare header. Not synced:
    // a crash that loses this finds every file already in its new state.
    Truncate(file_.fd(), FileMagic.size(), nullptr);
    return;
  }
  std::string p;
  p.push_back(static_cast<char>(RecordDone));
  Put64(p, entry);
  AppendLocked(p, false, nullptr);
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
  // Not synced: a process that is killed leaves the record in the page
  // cache; only a power cut before the sync of the temporary could lose it,
  // and then the leftover temporary stays (hidden, never mistaken for ours).
  if (!AppendLocked(p, false, nullptr)) return 0;
  ++pending_;
  return entry;
}

bool Journal::ApplyInPlace(LockedFile& file, const InPlaceChange& change, std::string* why) {
  if (!file.writable()) {
    SetWhy(why, file.notWritableWhy());
    return false;
  }
  if (!file.StillAsRead(why)) return false;
  const FileIdentity before = file.identity();
  const int fd = file.fd();

  std::uint64_t entry = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    entry = nextEntry_++;
    if (!AppendLocked(EncodeInPlace(entry, file.path(), before, change), true, why)) return false;
    ++pending_;
  }

  std::string reason;
  bool ok = true;
  for (const Region& r : change.regions) {
    if (!r.after.empty() && !WriteAllAt(fd, r.after, r.offset, &reason)) {
      ok = false;
      break;
    }
  }
  if (ok && change.newSize != before.size) ok = Truncate(fd, change.newSize, &reason);
  if (ok && change.keepMtime) SetMtime(fd, before.mtimeSec, before.mtimeNsec);
  if (ok) ok = SyncData(fd, &reason);
  if (!ok) {
    // Put the old bytes back now; what cannot be put back stays in the
    // journal for the next start.
    bool undone = true;
    for (const Region& r : change.regions) {
      if (!r.before.empty() && !WriteAllAt(fd, r.before, r.offset, nullptr)) undone = false;
    }
    undone = undone && Truncate(fd, before.size, nullptr);
    SetMtime(fd, before.mtimeSec, before.mtimeNsec);
    undone = undone && SyncData(fd, nullptr);
    SetWhy(why, undone ? reason
                       : reason + " (the file could not be put back yet; the journal " +
                             path() + " keeps its old bytes for the next start)");
    if (undone) Done(entry);
    file.Refresh(nullptr);
    return false;
  }
  Done(entry);
  file.Refresh(nullptr);
  return true;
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

// The records of one journal file, without those marked done.
std::map<std::uint64_t, Leftover> ReadJournal(int fd) {
  std::map<std::uint64_t, Leftover> open;
  std::string bytes;
  char buffer[65536];
  for (std::uint64_t offset = 0;;) {
    std::size_t got = 0;
    if (!ReadAt(fd, buffer, sizeof buffer, offset, got, nullptr) || got == 0) break;
    bytes.append(buffer, got);
    offset += got;
  }
  if (bytes.compare(0, FileMagic.size(), FileMagic) != 0) return open;
  std::size_t pos = FileMagic.size();
  while (bytes.size() - pos >= RecordMagic.size() + 4) {
    if (bytes.compare(pos, RecordMagic.size(), RecordMagic) != 0) break;
    Reader head(std::string_view(bytes).substr(pos + 4, 4));
    const std::uint64_t length = head.Get(4);
    if (bytes.size() - pos - 8 < length + 8) break;  // cut short by a crash
    const std::string_view payload = std::string_view(bytes).substr(pos + 8, length);
    Reader hash(std::string_view(bytes).substr(pos + 8 + length, 8));
    if (hash.Get64() != Fnv1a(payload)) break;
    pos += 8 + length + 8;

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
        if (!ReadAt(fd, now.data(), now.size(), piece.offset, got, nullptr) || got != now.size() ||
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
      const bool read = ReadAt(fd, now.data(), now.size(), piece.offset + at, got, nullptr);
      const bool isOld = read && got == n && piece.before.compare(at, n, now) == 0;
      const bool isNew = read && got == n && index < piece.afterHashes.size() &&
                         piece.afterHashes[index] == Fnv1a(now);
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
  std::string why;
  bool ok = true;
  for (const InPlaceEntry::Piece& piece : e.pieces) {
    if (!piece.before.empty() && !WriteAllAt(file.fd(), piece.before, piece.offset, &why)) ok = false;
  }
  ok = ok && Truncate(file.fd(), e.before.size, &why);
  SetMtime(file.fd(), e.before.mtimeSec, e.before.mtimeNsec);
  ok = ok && SyncData(file.fd(), &why);
  note.kind = ok ? RecoveryNote::Kind::PutBack : RecoveryNote::Kind::LeftAlone;
  if (!ok) note.detail = "cannot put it back: " + why;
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
    note.detail = std::strerror(errno);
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
