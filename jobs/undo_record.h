// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The undo record: what each run of a job changed, kept so that the run can
// be put back file by file, in $XDG_STATE_HOME/vorel/undo, one file a run
// (platform/undo_store.h).
//
// A tag change keeps the file's head and tail (its ID3v2 tag and ID3v1
// block, or whatever bytes at the ends a writer changed) as the run left
// them, by length and hash, and the bytes they held before, less what both
// share at their front and back (so that a title edit in place keeps a few
// bytes, not the cover beside it); and the file's identity as the run left
// it (device, inode, size, modification time). A rename keeps both names
// and the file's device and inode. An undo touches a file only where it is
// still exactly as the run left it.
//
// A run's file: "VORELU2\n", the payload's length (64 bits), the payload,
// and its ContentHash (all numbers little-endian). The payload: the kind
// byte, the time the run ended (64-bit seconds), the number of entries
// (32 bits), then each entry:
//  - 1, content: the path, the device, inode, size and modification time
//    (seconds, nanoseconds) the run left, the size before; then for the
//    head and the tail: the length and hash after, the length and hash
//    before, the bytes kept at the front and at the back, the bytes before
//    between them, the zero bytes that end the bytes before, and the piece
//    of the end after that stands in the bytes between (where in them, from
//    where in the end after, how long; all 0 for none);
//  - 2, rename: the name before, the name after, device and inode.
// Texts and byte strings are a 64-bit length and the bytes. A file that
// starts "VORELU1\n" has no such piece.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/error.h"
#include "jobs/batch_job.h"
#include "platform/file_change.h"
#include "platform/locked_file.h"
#include "tags/write_options.h"

namespace vorel::jobs {

class TagCache;  // jobs/tag_cache.h

// A run's file holds this much at most; a run whose before states take more
// is not recorded (and says so). Ten of them always fit the record's
// bound, so the record keeps the last ten runs at least, and up to
// UndoKeptRuns while they fit.
inline constexpr std::uint64_t UndoRunLimit = std::uint64_t{8} << 20;
inline constexpr std::size_t UndoKeptRuns = 20;
inline constexpr std::uint64_t UndoRecordLimit = 10 * UndoRunLimit;

// The bytes at one end of a file before and after a change. Both are taken
// without their trailing zero bytes (a tag's padding, which a change of a
// title's length makes longer or shorter, and behind which a cover moves):
// what they share at their front and back is kept once, in the end after.
struct UndoEnd {
  std::uint64_t afterLength = 0, afterHash = 0;
  std::uint64_t beforeLength = 0, beforeHash = 0;
  std::uint64_t keptFront = 0, keptBack = 0;  // bytes both share
  std::string beforeMiddle;                   // the bytes before between those
  std::uint64_t beforeZeros = 0;              // zero bytes that end the bytes before
  // A piece of the end after (without its trailing zeros) that was moved:
  // it goes back `movedAt` bytes into the middle, from `movedFrom`, and is
  // not kept in `beforeMiddle` (a cover that went in front of the texts).
  std::uint64_t movedAt = 0, movedFrom = 0, movedLength = 0;

  // The end as it was, from the end as the run left it.
  std::string Before(std::string_view after) const;
};

struct UndoEntry {
  enum class Kind : std::uint8_t { Content = 1, Rename = 2 };
  Kind kind = Kind::Content;
  std::string path;     // content: the file; rename: its name after the run
  std::string oldPath;  // rename: its name before
  platform::FileIdentity after;  // rename: device and inode only
  std::uint64_t beforeSize = 0;
  UndoEnd head, tail;
};

struct UndoRunRecord {
  std::uint64_t number = 0;  // in the record folder
  BatchJobKind kind{};
  std::int64_t time = 0;
  std::uint32_t fileCount = 0;
  std::vector<UndoEntry> entries;  // in the order the run made the changes
};

std::string EncodeUndoRun(const UndoRunRecord& run);
// The whole file; `headerOnly` reads the kind, time and count alone (from
// the file's first bytes).
Result<UndoRunRecord> DecodeUndoRun(std::string_view bytes, bool headerOnly = false);

// Gathers the before states of one run's files while it goes, from any
// number of threads, and stores them when it ends.
class UndoRecorder final {
 public:
  explicit UndoRecorder(BatchJobKind kind) : kind_(kind) {}
  UndoRecorder(const UndoRecorder&) = delete;
  UndoRecorder& operator=(const UndoRecorder&) = delete;

  // What the writers of the file numbered `slot` in the run are handed
  // (tags::TagWriteContext::observer): the changes they tell it belong to
  // that file.
  class StepObserver final : public platform::ChangeObserver {
   public:
    StepObserver(UndoRecorder& recorder, std::uint32_t slot) : recorder_(recorder), slot_(slot) {}
    void Changing(const platform::FileChange& change) override {
      recorder_.Changing(change, slot_);
    }
    void NotKept(const platform::LockedFile& file, const Error& why) override {
      recorder_.NotKept(file, why);
    }

   private:
    UndoRecorder& recorder_;
    std::uint32_t slot_;
  };

  // A rename the run made.
  void Renamed(const std::string& from, const std::string& to);
  // The step of file `slot` has its final outcome (its write is durable or
  // has failed): the file as the run left it is taken.
  void Settled(std::uint32_t slot);
  // The run has ended: its record is stored durably (older runs beyond the
  // bounds dropped), or why not.
  UndoSaved Save(std::string_view folder);

 private:
  struct Capture {
    std::uint32_t slot = 0;
    bool dropped = false;
    bool settled = false;
    std::uint64_t afterSize = 0;
    UndoEntry entry;
  };
  // The capture of this run whose file the change finds as that capture
  // left it (the same file given twice), if any.
  Capture* EarlierCaptureOf(const platform::FileChange& change);
  void Changing(const platform::FileChange& change, std::uint32_t slot);
  void NotKept(const platform::LockedFile& file, const Error& why);
  void Drop(Capture& c, Error why);

  BatchJobKind kind_;
  std::mutex mutex_;
  std::vector<Capture> captures_;
  std::unordered_map<std::string, std::size_t> lastByPath_;
  std::unordered_map<std::uint32_t, std::vector<std::size_t>> bySlot_;
  std::uint64_t bytes_ = 0;  // the before bytes kept so far
  bool tooLarge_ = false;
  std::vector<std::pair<std::string, Error>> notRecorded_;
};

// ---- Undoing a run --------------------------------------------------------

struct UndoFileOutcome {
  enum class Kind {
    PutBack,      // the file is as it was before the run
    AlreadyBack,  // it already was (an undo that was cut short)
    LeftAlone,    // it is no longer as the run left it: not touched
    Failed,       // it could not be put back (the reason); unchanged
  };
  Kind kind = Kind::PutBack;
  std::string path;  // the file as the run left it
  std::string putBackAs;  // a rename undone: the name it has again
  Error why;
};

struct UndoOutcome {
  std::uint64_t number = 0;
  BatchJobKind kind{};
  std::vector<UndoFileOutcome> files;  // last change first
  // The run is gone from the record: every file is back or left alone for
  // good. Kept when a file failed, so that the undo can be tried again.
  bool removed = false;
};

struct UndoRunInfo {
  std::uint64_t number = 0;
  BatchJobKind kind{};
  std::int64_t time = 0;
  std::uint32_t files = 0;
};

// The runs in the record folder, oldest first (a damaged file is skipped).
Result<std::vector<UndoRunInfo>> ListUndoRuns(const std::string& folder);
// Undoes run `number` (0: the newest run) of the record in `folder`, the
// files in the reverse order of the run's changes, written under `options`
// (its keepMtime) with `journal`; `cache` forgets what it held of each file
// put back.
Result<UndoOutcome> UndoRun(const std::string& folder, const tags::TagWriteOptions& options,
                            platform::Journal& journal, TagCache& cache, std::uint64_t number = 0);

}  // namespace vorel::jobs
