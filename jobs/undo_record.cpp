// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobs/undo_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "jobs/tag_cache.h"
#include "platform/file_io.h"
#include "platform/journal.h"
#include "platform/record_bytes.h"
#include "platform/rename.h"
#include "platform/undo_store.h"
#include "tags/tag_file.h"

namespace vorel::jobs {

namespace {

using platform::Put64;
using platform::PutBytes;
using platform::PutLittle;
using platform::RecordReader;

constexpr std::string_view Magic = "VORELU2\n";
constexpr std::string_view MagicWithoutMoves = "VORELU1\n";
constexpr std::size_t HeaderBytes = 8 + 8 + 1 + 8 + 4;  // magic, length, kind, time, count

// ---- Encoding ----------------------------------------------------------

void PutEnd(std::string& out, const UndoEnd& end) {
  Put64(out, end.afterLength);
  Put64(out, end.afterHash);
  Put64(out, end.beforeLength);
  Put64(out, end.beforeHash);
  Put64(out, end.keptFront);
  Put64(out, end.keptBack);
  PutBytes(out, end.beforeMiddle);
  Put64(out, end.beforeZeros);
  Put64(out, end.movedAt);
  Put64(out, end.movedFrom);
  Put64(out, end.movedLength);
}

bool GetEnd(RecordReader& in, UndoEnd& end, bool withMoves) {
  end.afterLength = in.Get64();
  end.afterHash = in.Get64();
  end.beforeLength = in.Get64();
  end.beforeHash = in.Get64();
  end.keptFront = in.Get64();
  end.keptBack = in.Get64();
  end.beforeMiddle = in.GetBytes();
  end.beforeZeros = in.Get64();
  if (withMoves) {
    end.movedAt = in.Get64();
    end.movedFrom = in.Get64();
    end.movedLength = in.Get64();
  }
  // The kept bytes and the moved piece lie inside the end after; with the
  // middle and the zeros they make the end before.
  const std::uint64_t kept = end.keptFront + end.keptBack;
  return !in.bad() && end.keptFront <= end.afterLength && end.keptBack <= end.afterLength &&
         kept <= end.afterLength && end.beforeZeros <= end.beforeLength &&
         end.beforeMiddle.size() <= end.beforeLength && end.movedLength <= end.afterLength &&
         end.movedFrom <= end.afterLength - end.movedLength &&
         end.movedAt <= end.beforeMiddle.size() &&
         end.beforeMiddle.size() + end.movedLength <= end.beforeLength - end.beforeZeros &&
         kept == end.beforeLength - end.beforeZeros - end.beforeMiddle.size() - end.movedLength;
}

std::string_view WithoutTrailingZeros(std::string_view bytes) {
  std::size_t n = bytes.size();
  while (n > 0 && bytes[n - 1] == '\0') --n;
  return bytes.substr(0, n);
}

// The ends are compared in whole blocks while they are equal, then by byte.
constexpr std::size_t CompareBlock = 256;

// How many bytes `a` and `b` share at their front.
std::size_t CommonFront(std::string_view a, std::string_view b) {
  const std::size_t shortest = std::min(a.size(), b.size());
  std::size_t front = 0;
  while (shortest - front >= CompareBlock && std::memcmp(&a[front], &b[front], CompareBlock) == 0)
    front += CompareBlock;
  while (front < shortest && a[front] == b[front]) ++front;
  return front;
}

// How many bytes `a` and `b` share at their back, `room` at most.
std::size_t CommonBack(std::string_view a, std::string_view b, std::size_t room) {
  std::size_t back = 0;
  while (room - back >= CompareBlock &&
         std::memcmp(&a[a.size() - back - CompareBlock], &b[b.size() - back - CompareBlock],
                     CompareBlock) == 0)
    back += CompareBlock;
  while (back < room && a[a.size() - 1 - back] == b[b.size() - 1 - back]) ++back;
  return back;
}

// A run of `length` bytes of the middle before, at `start`, that the end
// after holds at `from`.
struct MovedRun {
  std::size_t start = 0, from = 0, length = 0;
};

constexpr std::size_t Probe = 64;
constexpr std::size_t WorthMoving = 4096;

// The run through the probe at `probeAt` of the middle, which the end after
// holds at `found`, grown to both sides while the bytes agree.
MovedRun GrowRun(std::string_view middle, std::string_view after, std::size_t probeAt,
                 std::size_t found) {
  std::size_t start = probeAt, from = found;
  while (start > 0 && from > 0 && middle[start - 1] == after[from - 1]) {
    --start;
    --from;
  }
  std::size_t length = probeAt + Probe - start;
  while (start + length < middle.size() && from + length < after.size() &&
         middle[start + length] == after[from + length])
    ++length;
  return {start, from, length};
}

// A large frame that moved (the writer puts pictures in front of the
// texts): the longest run of the middle before (which stood `front` bytes
// into the end) that the end after holds too, found from a few probes.
MovedRun LongestMovedRun(std::string_view middle, std::string_view after, std::size_t front) {
  MovedRun best;
  // The last bytes first (a frame that ended the old frames), looked for
  // from the back, then the first ones and a few between.
  for (const std::size_t eighth : {8, 0, 4, 1, 2, 3, 5, 6, 7}) {
    if (middle.size() < WorthMoving || best.length + WorthMoving >= middle.size()) break;
    const std::size_t probeAt = std::min(middle.size() * eighth / 8, middle.size() - Probe);
    if (best.length > 0 && probeAt >= best.start && probeAt < best.start + best.length) continue;
    const std::string_view probe = middle.substr(probeAt, Probe);
    // Where it stood unmoved (only a byte in front of it changed, such as
    // the tag's size), else where the bytes after hold it.
    const std::size_t unmoved = front + probeAt;
    const std::size_t found = unmoved + Probe <= after.size() && after.substr(unmoved, Probe) == probe
                                  ? unmoved
                              : eighth == 8 ? after.rfind(probe)
                                            : after.find(probe);
    if (found == std::string_view::npos) continue;
    const MovedRun run = GrowRun(middle, after, probeAt, found);
    if (run.length > best.length) best = run;
  }
  return best;
}

// The end before and after one change, less what both share at their
// front and back.
UndoEnd MakeEnd(std::string_view wholeBefore, std::string_view wholeAfter) {
  UndoEnd end;
  end.afterLength = wholeAfter.size();
  end.afterHash = platform::ContentHash(wholeAfter);
  end.beforeLength = wholeBefore.size();
  end.beforeHash = platform::ContentHash(wholeBefore);
  const std::string_view before = WithoutTrailingZeros(wholeBefore);
  const std::string_view after = WithoutTrailingZeros(wholeAfter);
  end.beforeZeros = wholeBefore.size() - before.size();
  const std::size_t front = CommonFront(before, after);
  const std::size_t back = CommonBack(before, after, std::min(before.size(), after.size()) - front);
  end.keptFront = front;
  end.keptBack = back;
  const std::string_view middle = before.substr(front, before.size() - front - back);
  // A moved run long enough stands for itself.
  const MovedRun moved = LongestMovedRun(middle, after, front);
  if (moved.length >= WorthMoving) {
    end.movedAt = moved.start;
    end.movedFrom = moved.from;
    end.movedLength = moved.length;
    end.beforeMiddle = std::string(middle.substr(0, moved.start));
    end.beforeMiddle.append(middle.substr(moved.start + moved.length));
    return end;
  }
  end.beforeMiddle = std::string(middle);
  return end;
}

std::string Absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  std::string cwd(4096, '\0');
  while (::getcwd(cwd.data(), cwd.size()) == nullptr) {
    if (errno != ERANGE) return path;
    cwd.resize(cwd.size() * 2);
  }
  cwd.resize(std::char_traits<char>::length(cwd.c_str()));
  return cwd == "/" ? "/" + path : cwd + "/" + path;
}

std::string InodeKey(std::uint64_t device, std::uint64_t inode) {
  return "i:" + std::to_string(device) + ":" + std::to_string(inode);
}

// Reads `count` bytes at `offset` of an open file; false when the file
// holds fewer.
bool ReadExact(int fd, std::string& out, std::uint64_t count, std::uint64_t offset) {
  out.resize(static_cast<std::size_t>(count));
  std::size_t got = 0;
  return platform::ReadAt(fd, out.data(), out.size(), offset, got).ok() && got == out.size();
}

// Whether the open file's ends are those of one side of the record.
bool EndsAre(int fd, std::uint64_t size, std::uint64_t headLength, std::uint64_t headHash,
             std::uint64_t tailLength, std::uint64_t tailHash, std::string* head = nullptr,
             std::string* tail = nullptr) {
  if (headLength > size || tailLength > size - headLength) return false;
  std::string h, t;
  if (!ReadExact(fd, h, headLength, 0) || !ReadExact(fd, t, tailLength, size - tailLength))
    return false;
  if (platform::ContentHash(h) != headHash || platform::ContentHash(t) != tailHash) return false;
  if (head) *head = std::move(h);
  if (tail) *tail = std::move(t);
  return true;
}

// The state a record keeps of a file: which file, its size and time.
bool SameState(const platform::FileIdentity& a, const platform::FileIdentity& b) {
  return a.device == b.device && a.inode == b.inode && a.size == b.size &&
         a.mtimeSec == b.mtimeSec && a.mtimeNsec == b.mtimeNsec;
}

bool AfterEnds(int fd, const UndoEntry& e, std::uint64_t size, std::string* head = nullptr,
               std::string* tail = nullptr) {
  return EndsAre(fd, size, e.head.afterLength, e.head.afterHash, e.tail.afterLength,
                 e.tail.afterHash, head, tail);
}

bool BeforeEnds(int fd, const UndoEntry& e, std::uint64_t size) {
  return size == e.beforeSize && EndsAre(fd, size, e.head.beforeLength, e.head.beforeHash,
                                         e.tail.beforeLength, e.tail.beforeHash);
}

}  // namespace

std::string UndoEnd::Before(std::string_view wholeAfter) const {
  const std::string_view after = WithoutTrailingZeros(wholeAfter);
  std::string before;
  // A recorded end that does not fit what it is given gives a wrong length
  // (and hash), which the caller refuses.
  if (keptFront + keptBack > after.size() || movedFrom + movedLength > after.size() ||
      movedAt > beforeMiddle.size())
    return before;
  before.reserve(static_cast<std::size_t>(beforeLength));
  before.append(after.substr(0, static_cast<std::size_t>(keptFront)));
  const auto at = static_cast<std::size_t>(movedAt);
  before.append(beforeMiddle, 0, at);
  before.append(after.substr(static_cast<std::size_t>(movedFrom), static_cast<std::size_t>(movedLength)));
  before.append(beforeMiddle, at);
  before.append(after.substr(after.size() - static_cast<std::size_t>(keptBack)));
  before.append(static_cast<std::size_t>(beforeZeros), '\0');
  return before;
}

std::string EncodeUndoRun(const UndoRunRecord& run) {
  std::string p;
  p.push_back(static_cast<char>(run.kind));
  Put64(p, static_cast<std::uint64_t>(run.time));
  PutLittle(p, run.entries.size(), 4);
  for (const UndoEntry& e : run.entries) {
    p.push_back(static_cast<char>(e.kind));
    if (e.kind == UndoEntry::Kind::Rename) {
      PutBytes(p, e.oldPath);
      PutBytes(p, e.path);
      Put64(p, e.after.device);
      Put64(p, e.after.inode);
      continue;
    }
    PutBytes(p, e.path);
    Put64(p, e.after.device);
    Put64(p, e.after.inode);
    Put64(p, e.after.size);
    Put64(p, static_cast<std::uint64_t>(e.after.mtimeSec));
    Put64(p, static_cast<std::uint64_t>(e.after.mtimeNsec));
    Put64(p, e.beforeSize);
    PutEnd(p, e.head);
    PutEnd(p, e.tail);
  }
  std::string out(Magic);
  Put64(out, p.size());
  out += p;
  Put64(out, platform::ContentHash(p));
  return out;
}

Result<UndoRunRecord> DecodeUndoRun(std::string_view bytes, bool headerOnly) {
  const Error damaged = Error::Of(Error::Code::UndoRecordDamaged);
  RecordReader in(bytes);
  const std::string_view magic = in.Take(Magic.size());
  const bool withMoves = magic == Magic;
  if (!withMoves && magic != MagicWithoutMoves) return damaged;
  const std::uint64_t length = in.Get64();
  UndoRunRecord run;
  run.kind = static_cast<BatchJobKind>(in.Get(1));
  run.time = static_cast<std::int64_t>(in.Get64());
  run.fileCount = static_cast<std::uint32_t>(in.Get(4));
  if (in.bad()) return damaged;
  if (headerOnly) return run;

  RecordReader whole(bytes);
  (void)whole.Take(Magic.size() + 8);
  const std::string_view payload = whole.Take(length);
  if (whole.bad() || whole.Get64() != platform::ContentHash(payload) || whole.bad() ||
      !whole.done())
    return damaged;
  RecordReader p(payload);
  (void)p.Take(1 + 8 + 4);
  for (std::uint32_t i = 0; i < run.fileCount; ++i) {
    UndoEntry e;
    e.kind = static_cast<UndoEntry::Kind>(p.Get(1));
    if (e.kind == UndoEntry::Kind::Rename) {
      e.oldPath = p.GetBytes();
      e.path = p.GetBytes();
      e.after.device = p.Get64();
      e.after.inode = p.Get64();
    } else if (e.kind == UndoEntry::Kind::Content) {
      e.path = p.GetBytes();
      e.after.device = p.Get64();
      e.after.inode = p.Get64();
      e.after.size = p.Get64();
      e.after.mtimeSec = static_cast<std::int64_t>(p.Get64());
      e.after.mtimeNsec = static_cast<std::int64_t>(p.Get64());
      e.beforeSize = p.Get64();
      if (!GetEnd(p, e.head, withMoves) || !GetEnd(p, e.tail, withMoves)) return damaged;
    } else {
      return damaged;
    }
    if (p.bad() || e.path.empty() || e.path[0] != '/') return damaged;
    run.entries.push_back(std::move(e));
  }
  if (!p.done()) return damaged;
  return run;
}

// ---- Recording a run --------------------------------------------------------

void UndoRecorder::Drop(Capture& c, Error why) {
  c.dropped = true;
  bytes_ -= c.entry.head.beforeMiddle.size() + c.entry.tail.beforeMiddle.size();
  c.entry.head.beforeMiddle.clear();
  c.entry.tail.beforeMiddle.clear();
  if (!why.empty()) notRecorded_.emplace_back(c.entry.path, std::move(why));
}

UndoRecorder::Capture* UndoRecorder::EarlierCaptureOf(const platform::FileChange& change) {
  const platform::FileIdentity& now = change.file->identity();
  for (const std::string& key : {"p:" + change.file->path(), InodeKey(now.device, now.inode)}) {
    auto it = lastByPath_.find(key);
    if (it == lastByPath_.end()) continue;
    Capture& earlier = captures_[it->second];
    const UndoEntry& e = earlier.entry;
    if (earlier.dropped || earlier.afterSize != now.size ||
        e.head.afterLength != change.headBefore.size() ||
        e.head.afterHash != platform::ContentHash(change.headBefore) ||
        e.tail.afterLength != change.tailBefore.size() ||
        e.tail.afterHash != platform::ContentHash(change.tailBefore))
      continue;
    return &earlier;
  }
  return nullptr;
}

void UndoRecorder::Changing(const platform::FileChange& change, std::uint32_t slot) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (tooLarge_) return;
  const platform::FileIdentity& now = change.file->identity();
  // The ends before this change, or, for a file changed before in the run,
  // before that change (made only then).
  std::string_view headBefore = change.headBefore, tailBefore = change.tailBefore;
  std::string mergedHead, mergedTail;
  std::uint64_t beforeSize = now.size;

  // A file this run has changed already (the same file given twice): the
  // record keeps the state the run found it in.
  if (Capture* earlier = EarlierCaptureOf(change)) {
    const UndoEntry& e = earlier->entry;
    mergedHead = e.head.Before(change.headBefore);
    mergedTail = e.tail.Before(change.tailBefore);
    headBefore = mergedHead;
    tailBefore = mergedTail;
    beforeSize = e.beforeSize;
    Drop(*earlier, {});
  }

  Capture c;
  c.slot = slot;
  c.entry.kind = UndoEntry::Kind::Content;
  c.entry.path = change.file->path();
  c.entry.beforeSize = beforeSize;
  c.entry.head = MakeEnd(headBefore, change.headAfter);
  c.entry.tail = MakeEnd(tailBefore, change.tailAfter);
  c.afterSize = now.size - change.headBefore.size() - change.tailBefore.size() +
                change.headAfter.size() + change.tailAfter.size();
  bytes_ += c.entry.head.beforeMiddle.size() + c.entry.tail.beforeMiddle.size() +
            c.entry.path.size() + 160;
  if (bytes_ > UndoRunLimit) {
    // Nothing more is kept: the run will say that it cannot be undone.
    tooLarge_ = true;
    captures_.clear();
    lastByPath_.clear();
    bySlot_.clear();
    return;
  }
  bySlot_[c.slot].push_back(captures_.size());
  captures_.push_back(std::move(c));
  lastByPath_["p:" + change.file->path()] = captures_.size() - 1;
  lastByPath_[InodeKey(now.device, now.inode)] = captures_.size() - 1;
}

void UndoRecorder::NotKept(const platform::LockedFile& file, const Error& why) {
  std::lock_guard<std::mutex> lock(mutex_);
  notRecorded_.emplace_back(file.path(), why);
}

void UndoRecorder::Renamed(const std::string& from, const std::string& to) {
  Capture c;
  c.settled = true;
  c.entry.kind = UndoEntry::Kind::Rename;
  c.entry.oldPath = Absolute(from);
  c.entry.path = Absolute(to);
  struct stat st {};
  std::lock_guard<std::mutex> lock(mutex_);
  if (::lstat(c.entry.path.c_str(), &st) != 0) {
    notRecorded_.emplace_back(c.entry.path, Error::FromErrno(errno));
    return;
  }
  c.entry.after.device = static_cast<std::uint64_t>(st.st_dev);
  c.entry.after.inode = static_cast<std::uint64_t>(st.st_ino);
  if (tooLarge_) return;
  bytes_ += c.entry.path.size() + c.entry.oldPath.size() + 40;
  if (bytes_ > UndoRunLimit) {
    tooLarge_ = true;
    captures_.clear();
    lastByPath_.clear();
    bySlot_.clear();
    return;
  }
  captures_.push_back(std::move(c));
}

void UndoRecorder::Settled(std::uint32_t slot) {
  std::vector<std::pair<std::size_t, UndoEntry>> pending;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto of = bySlot_.find(slot);
    if (of == bySlot_.end()) return;
    for (std::size_t i : of->second) {
      const Capture& c = captures_[i];
      if (!c.settled && !c.dropped) {
        UndoEntry e = c.entry;
        e.head.beforeMiddle.clear();
        e.tail.beforeMiddle.clear();
        e.after.size = c.afterSize;
        pending.emplace_back(i, std::move(e));
      }
    }
  }
  for (auto& [index, e] : pending) {
    // The file as the run left it: its ends must be those the writer was
    // to write; its identity is then what an undo looks for.
    enum { Kept, Unchanged, Foreign } verdict = Foreign;
    platform::FileIdentity after;
    platform::FileHandle file;
    std::uint64_t size = 0;
    if (platform::OpenRegularFile(e.path, O_RDONLY, file, size)) {
      struct stat st {};
      if (::fstat(file.fd(), &st) == 0) {
        after = platform::IdentityOf(st);
        if (size == e.after.size && AfterEnds(file.fd(), e, size)) {
          verdict = Kept;
        } else if (BeforeEnds(file.fd(), e, size)) {
          verdict = Unchanged;  // the write failed and left the file as it was
        }
        struct stat again {};
        if (::fstat(file.fd(), &again) != 0 || !SameState(platform::IdentityOf(again), after))
          verdict = Foreign;
      }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (tooLarge_ || index >= captures_.size()) return;
    Capture& c = captures_[index];
    if (c.dropped) continue;
    if (verdict == Kept) {
      c.settled = true;
      c.entry.after = after;
    } else {
      Drop(c, verdict == Unchanged ? Error() : Error::Of(Error::Code::ChangedByAnotherProgram));
    }
  }
}

UndoSaved UndoRecorder::Save(std::string_view folder) {
  UndoSaved saved;
  UndoRunRecord run;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    saved.notRecorded = notRecorded_;
    if (tooLarge_) {
      saved.why = Error::Of(Error::Code::UndoRunTooLarge).With(std::to_string(UndoRunLimit >> 20));
      return saved;
    }
    run.kind = kind_;
    run.time = static_cast<std::int64_t>(std::time(nullptr));
    for (Capture& c : captures_) {
      if (c.dropped) continue;
      if (!c.settled) {
        saved.notRecorded.emplace_back(c.entry.path, Error::Message("its write was not finished"));
        continue;
      }
      run.entries.push_back(std::move(c.entry));
    }
    captures_.clear();
    lastByPath_.clear();
    bySlot_.clear();
    bytes_ = 0;
  }
  if (run.entries.empty()) return saved;
  run.fileCount = static_cast<std::uint32_t>(run.entries.size());
  const std::string bytes = EncodeUndoRun(run);
  if (bytes.size() > UndoRunLimit) {
    saved.why = Error::Of(Error::Code::UndoRunTooLarge).With(std::to_string(UndoRunLimit >> 20));
    return saved;
  }
  platform::UndoStore store;
  if (Result<void> opened = store.Open(std::string(folder)); !opened) {
    saved.why = opened.error();
    return saved;
  }
  Result<std::uint64_t> added = store.Add(bytes);
  if (!added) {
    saved.why = added.error();
    return saved;
  }
  store.Prune(UndoKeptRuns, UndoRecordLimit);
  saved.recorded = true;
  saved.number = *added;
  saved.files = run.entries.size();
  return saved;
}

// ---- Undoing a run ----------------------------------------------------------

namespace {

using Outcome = UndoFileOutcome::Kind;

UndoFileOutcome Make(Outcome kind, const std::string& path, Error why = {}) {
  UndoFileOutcome o;
  o.kind = kind;
  o.path = path;
  o.why = std::move(why);
  return o;
}

// A file put back: the state before the run is the state an earlier run
// left it in, now with the identity the undo gave it.
struct Handover {
  const UndoEntry* entry = nullptr;
  platform::FileIdentity identity;
};

bool IdentityOfPath(const std::string& path, platform::FileIdentity& identity) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  identity = platform::IdentityOf(st);
  return true;
}

// The write in place goes into `batch`.
UndoFileOutcome UndoContent(const UndoEntry& e, bool keepMtime, platform::WriteBatch& batch,
                            TagCache& cache) {
  platform::LockedFile file;
  if (Result<void> opened = file.Open(e.path, &batch); !opened) {
    const bool gone = opened.error().System() == ENOENT || opened.error().System() == ENOTDIR;
    return Make(gone ? Outcome::LeftAlone : Outcome::Failed, e.path, opened.error());
  }
  const platform::FileIdentity& now = file.identity();
  std::string head, tail;
  if (!SameState(now, e.after) || !AfterEnds(file.fd(), e, now.size, &head, &tail)) {
    if (BeforeEnds(file.fd(), e, now.size)) return Make(Outcome::AlreadyBack, e.path);
    return Make(Outcome::LeftAlone, e.path, Error::Of(Error::Code::ChangedByAnotherProgram));
  }
  const std::string headBefore = e.head.Before(head);
  const std::string tailBefore = e.tail.Before(tail);
  if (platform::ContentHash(headBefore) != e.head.beforeHash ||
      platform::ContentHash(tailBefore) != e.tail.beforeHash) {
    return Make(Outcome::Failed, e.path, Error::Of(Error::Code::UndoRecordDamaged));
  }
  cache.Forget(e.path);
  if (Result<void> put = platform::ReplaceEnds(file, head.size(), headBefore, tail.size(),
                                               tailBefore, keepMtime, batch.journal(), &batch);
      !put) {
    return Make(Outcome::Failed, e.path, put.error());
  }
  return Make(Outcome::PutBack, e.path);
}

// The earlier runs' entries that expect a file as it is again after an
// undo expect its new identity: undoing the runs one after the other then
// finds each file as the run before left it.
void HandOver(platform::UndoStore& store, std::uint64_t below,
              const std::vector<Handover>& handovers) {
  if (handovers.empty()) return;
  Result<std::vector<platform::UndoRunFile>> files = store.List();
  if (!files) return;
  for (const platform::UndoRunFile& f : *files) {
    if (f.number >= below) continue;
    Result<std::string> bytes = store.Read(f.number, UndoRunLimit + 64);
    if (!bytes) continue;
    Result<UndoRunRecord> run = DecodeUndoRun(*bytes);
    if (!run) continue;
    bool changed = false;
    for (UndoEntry& e : run->entries) {
      if (e.kind != UndoEntry::Kind::Content) continue;
      for (const Handover& h : handovers) {
        const UndoEntry& later = *h.entry;
        if (e.path == later.path && e.after.size == later.beforeSize &&
            e.head.afterLength == later.head.beforeLength &&
            e.head.afterHash == later.head.beforeHash &&
            e.tail.afterLength == later.tail.beforeLength &&
            e.tail.afterHash == later.tail.beforeHash && h.identity.size == e.after.size) {
          e.after = h.identity;
          changed = true;
        }
      }
    }
    if (changed) (void)store.Replace(f.number, EncodeUndoRun(*run));
  }
}

bool SameNode(const struct stat& st, const UndoEntry& e) {
  return static_cast<std::uint64_t>(st.st_dev) == e.after.device &&
         static_cast<std::uint64_t>(st.st_ino) == e.after.inode;
}

UndoFileOutcome UndoRename(const UndoEntry& e, platform::Journal& journal, TagCache& cache) {
  struct stat st {};
  if (::lstat(e.path.c_str(), &st) != 0) {
    const int error = errno;
    struct stat old {};
    if (error == ENOENT && ::lstat(e.oldPath.c_str(), &old) == 0 && SameNode(old, e)) {
      UndoFileOutcome o = Make(Outcome::AlreadyBack, e.path);
      o.putBackAs = e.oldPath;
      return o;
    }
    return Make(Outcome::LeftAlone, e.path, Error::FromErrno(error));
  }
  if (!SameNode(st, e)) {
    return Make(Outcome::LeftAlone, e.path, Error::Of(Error::Code::ChangedByAnotherProgram));
  }
  if (Result<void> renamed = platform::RenameNoReplace(e.path, e.oldPath, &journal); !renamed) {
    return Make(Outcome::Failed, e.path, renamed.error());
  }
  cache.Forget(e.path);
  cache.Forget(e.oldPath);
  UndoFileOutcome o = Make(Outcome::PutBack, e.path);
  o.putBackAs = e.oldPath;
  return o;
}

// The run `number` of the store (0: the last one, whose number it is set
// to), read and decoded; a run that does not decode is set aside.
Result<UndoRunRecord> ReadUndoRun(platform::UndoStore& store, const std::string& folder,
                                  std::uint64_t& number) {
  Result<std::vector<platform::UndoRunFile>> files = store.List();
  if (!files) return files.error();
  if (files->empty()) return Error::Message("there is no run to undo");
  if (number == 0) number = files->back().number;
  if (std::none_of(files->begin(), files->end(),
                   [number](const platform::UndoRunFile& f) { return f.number == number; })) {
    return Error::Message("there is no run " + std::to_string(number) + " in the undo record");
  }
  // A run's file is never larger than a run may take, with its framing.
  Result<std::string> bytes = store.Read(number, UndoRunLimit + 64);
  if (!bytes) return bytes.error();
  Result<UndoRunRecord> run = DecodeUndoRun(*bytes);
  if (!run) {
    // Never carried out, and set aside so that the runs before it can
    // still be undone.
    (void)store.SetAside(number);
    return Error::Of(Error::Code::UndoRunDamaged).With(std::to_string(number)).With(folder);
  }
  return run;
}

// Every entry of the run undone, the last first, each file's outcome in
// `outcome.files`; the entry of each. The writes in place go to the disk
// together, a chunk of files at a time (one journal sync for each chunk),
// as a run's do; a file counts as put back once its write is durable.
std::vector<const UndoEntry*> UndoEntries(const UndoRunRecord& run,
                                          const tags::TagWriteOptions& options,
                                          platform::Journal& journal, TagCache& cache,
                                          UndoOutcome& outcome) {
  std::vector<const UndoEntry*> entries;
  platform::WriteBatch batch(journal);
  auto commit = [&] {
    batch.Commit();
    for (const platform::WriteBatch::Outcome& o : batch.TakeOutcomes()) {
      if (o.ok || o.slot >= outcome.files.size()) continue;
      outcome.files[o.slot].kind = Outcome::Failed;
      outcome.files[o.slot].why = o.why;
    }
  };
  for (auto e = run.entries.rbegin(); e != run.entries.rend(); ++e) {
    UndoFileOutcome o;
    if (e->kind == UndoEntry::Kind::Rename) {
      // A name goes back only once the tags before it are written.
      if (!batch.empty()) commit();
      o = UndoRename(*e, journal, cache);
    } else {
      batch.SetSlot(static_cast<std::uint32_t>(outcome.files.size()));
      o = UndoContent(*e, options.keepMtime, batch, cache);
    }
    outcome.files.push_back(std::move(o));
    entries.push_back(&*e);
    if (BatchFull(batch)) commit();
  }
  commit();
  return entries;
}

// The files whose content is as the run before left it again (put back, or
// found so), with their identity now.
std::vector<Handover> HandoversOf(const UndoOutcome& outcome,
                                  const std::vector<const UndoEntry*>& entries) {
  std::vector<Handover> handovers;
  for (std::size_t i = 0; i < outcome.files.size(); ++i) {
    const UndoFileOutcome& o = outcome.files[i];
    if (entries[i]->kind != UndoEntry::Kind::Content) continue;
    if (o.kind != Outcome::PutBack && o.kind != Outcome::AlreadyBack) continue;
    if (Handover h{entries[i], {}}; IdentityOfPath(entries[i]->path, h.identity)) handovers.push_back(h);
  }
  return handovers;
}

}  // namespace

Result<std::vector<UndoRunInfo>> ListUndoRuns(const std::string& folder) {
  platform::UndoStore store;
  if (Result<void> opened = store.Open(folder); !opened) return opened.error();
  Result<std::vector<platform::UndoRunFile>> files = store.List();
  if (!files) return files.error();
  std::vector<UndoRunInfo> runs;
  for (const platform::UndoRunFile& f : *files) {
    Result<std::string> bytes = store.Read(f.number, HeaderBytes, true);
    if (!bytes) continue;
    Result<UndoRunRecord> run = DecodeUndoRun(*bytes, true);
    if (!run) continue;
    runs.push_back({f.number, run->kind, run->time, run->fileCount});
  }
  return runs;
}

Result<UndoOutcome> UndoRun(const std::string& folder, const tags::TagWriteOptions& options,
                            platform::Journal& journal, TagCache& cache, std::uint64_t number) {
  platform::UndoStore store;
  if (Result<void> opened = store.Open(folder); !opened) return opened.error();
  Result<UndoRunRecord> run = ReadUndoRun(store, folder, number);
  if (!run) return run.error();

  UndoOutcome outcome;
  outcome.number = number;
  outcome.kind = run->kind;
  const std::vector<const UndoEntry*> entries = UndoEntries(*run, options, journal, cache, outcome);
  HandOver(store, number, HandoversOf(outcome, entries));
  const bool failed = std::any_of(outcome.files.begin(), outcome.files.end(),
                                  [](const UndoFileOutcome& o) { return o.kind == Outcome::Failed; });
  outcome.removed = !failed && store.Remove(number).ok();
  return outcome;
}

}  // namespace vorel::jobs
