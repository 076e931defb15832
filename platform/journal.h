// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "platform/locked_file.h"

namespace vorel::platform {

// One piece of a file changed in place. Either `before` and `after` have
// the same length (an overwrite), or the piece lies at the end of the file
// and one of them is empty (bytes appended or cut off).
struct Region {
  std::uint64_t offset = 0;
  std::string before;  // the file's bytes there now
  std::string after;   // what goes there
};

// A change of one file in place: regions in increasing order that do not
// overlap, and the file's length afterwards.
struct InPlaceChange {
  std::vector<Region> regions;
  std::uint64_t newSize = 0;
  bool keepMtime = false;  // give the file back its modification time
};

class WriteBatch;

// The old bytes that one in-place change may put into the journal; a larger
// change rewrites the file instead.
inline constexpr std::uint64_t MaxInPlaceBytes = std::uint64_t{16} << 20;
// No journal file grows past this.
inline constexpr std::uint64_t MaxJournalSize = std::uint64_t{64} << 20;

// One in-place change waiting in a write batch, with its file held locked.
struct PendingWrite {
  std::uint32_t slot = 0;
  LockedFile file;
  InPlaceChange change;
  std::uint64_t entry = 0;  // its number in the journal
  bool ok = true;
  Error why;
};

// The undo journal that makes in-place writes crash-safe. One journal file
// per process in the journal folder, held under an exclusive flock while
// the process lives, so that a recovery never touches the journal of a
// running program. Safe to use from several threads, and cheapest so: the
// records of writes that run at once are made durable by one sync (group
// commit), and the file is written over from its start whenever no write is
// open, so that it does not grow and its syncs change no metadata. It never
// grows past MaxJournalSize: past a quarter of that, new records wait for
// the writes in flight to end so that it can start again.
//
// The folder and the file are used only when they belong to the effective
// user and nobody else may write them. The file is whole from its first
// byte: made unnamed (O_TMPFILE), locked, its header written and synced,
// and only then linked under its name (where the file system has no
// unnamed files: made under a name ending in ".tmp", locked, renamed).
//
// File (numbers little-endian): a header of 80 bytes, "VORELJ3\n", the
// 64-bit epoch, a key of 32 random bytes and HMAC-SHA-256 (under the key)
// of the 48 bytes before; then records, each "VJR3", its epoch, a 32-bit
// payload length, the payload and the HMAC of the epoch, the record's
// offset, the length and the payload. The records run up to the first place
// that does not begin with "VJR3", or to a whole record of an earlier epoch
// (left behind when the journal started again). A record that begins with
// "VJR3" but is longer than any run writes, cut short or fails its HMAC is
// damaged, forged or from another journal. Payload: a
// type byte and a 64-bit entry number, then
//  - 1, in place: device, inode, length before, length after, modification
//    time (seconds, nanoseconds), the path, then per region its offset, its
//    bytes before, the length of its bytes after and a 64-bit hash of each
//    512-byte block of the file (blocks aligned on file offsets) that the
//    bytes after fill;
//  - 2, temporary: the target's device, inode, length and modification
//    time (seconds, nanoseconds), the user the temporary may be given to,
//    the folder and the name of a temporary file about to be created or
//    linked;
//  - 3, done: the entry with that number is finished;
//  - 4, rename by a second name: the file's device and inode, the old and
//    the new path;
//  - 5, the temporary's file: the device and inode of the temporary of
//    the entry's record 2, once it has its name.
class Journal {
 public:
  explicit Journal(std::string folder);
  ~Journal();
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  const std::string& folder() const { return folder_; }
  // The journal's file, empty until it is first needed.
  std::string path() const;

  // Whether the journal can be written (its file is created at the first
  // call); without it nothing is written in place.
  Result<void> Usable();
  // After Usable() failed: whether the journal is simply not to be had here
  // (no home folder, a folder we may not write, a read-only file system, a
  // folder of another user or one others may write), rather than failing
  // with an I/O error or a full disk.
  bool Unavailable() const;

  // Writes the change into the locked file in place: the regions' old bytes
  // go into the journal and are made durable first (with the records of
  // other threads' writes at the same time); then the regions are written
  // and made durable, and the entry is marked done. The file must still be
  // as it was read. A write that fails is undone at once from the old
  // bytes; should even that fail, the entry stays for the recovery at the
  // next start. The reason otherwise: the file then holds its old content
  // (or the journal can put it back).
  //
  // With `batch`, a batch of this journal, the file (its lock with it) and
  // the change go into the batch instead, to be carried out with the
  // batch's others; success then says only that.
  Result<void> ApplyInPlace(LockedFile& file, InPlaceChange change, WriteBatch* batch = nullptr);

  // Notes a temporary file name before it is created, so that a leftover
  // after a crash is known to be ours; the number goes to Done afterwards.
  // `owner` is the user the temporary is given to (the target's owner, when
  // the superuser keeps it), else NoOwner: only our own is ours then.
  // 0 when the journal cannot be written (nothing to mark done then).
  static constexpr std::uint32_t NoOwner = 0xFFFFFFFFu;
  std::uint64_t NoteTemporary(const FileIdentity& target, const std::string& folder,
                              const std::string& name, std::uint32_t owner = NoOwner);
  // Notes a rename by a second name (a hard link under `to`, then the old
  // name `from` removed; both absolute) before the link is made, so that a
  // kill between the two leaves the file under its new name alone: the
  // recovery removes `from` when both names still lead to `file`. The
  // number goes to Done afterwards; 0 when the journal cannot be written.
  std::uint64_t NoteRename(const FileIdentity& file, const std::string& from,
                           const std::string& to);
  // Notes which file the temporary of that entry is, once it has its name
  // and before it takes the target's place: a recovery then removes only
  // that file, or the target as it was read when a swap put it there.
  void NoteTemporaryFile(std::uint64_t entry, const FileIdentity& temporary);
  void Done(std::uint64_t entry);

  // For the tests and the benchmarks: the syncs of the journal so far, its
  // epoch and where its next record goes.
  struct Counts {
    std::uint64_t syncs = 0;
    std::uint64_t epoch = 0;
    std::uint64_t end = 0;
  };
  Counts counts() const;

 private:
  friend class WriteBatch;
  // Carries out the writes together: every record written, then one sync
  // for them all (before any of their files is touched), every file
  // checked once more and written, then each file made durable and its
  // entry marked done. A write that fails fails alone (`ok`, `why`) and its
  // file is put back. Writes whose records would pass the journal's size go
  // in a further round.
  void CarryOut(std::vector<PendingWrite>& writes);
  // One round from `first` on; the first write it left for the next.
  std::size_t CarryOutFrom(std::vector<PendingWrite>& writes, std::size_t first);
  // The round's records written (not yet durable): those of `recorded`,
  // the end of the last in `last`; the first write left for the next round.
  std::size_t RecordRound(std::vector<PendingWrite>& writes, std::size_t first,
                          std::vector<PendingWrite*>& recorded, std::uint64_t& last);
  // Until the records up to `last` are durable; false (every write failed,
  // no file touched) when they cannot be made so.
  bool RecordsDurable(const std::vector<PendingWrite*>& recorded, std::uint64_t last);
  // Each recorded file written, checked once more first, then made durable
  // and its entry marked done.
  void WriteRecorded(const std::vector<PendingWrite*>& recorded);
  // A write that failed for `cause`, undone from the old bytes.
  void FailWrite(PendingWrite& w, const Error& cause);
  Result<void> EnsureOpenLocked();
  // Writes a record behind the others (not yet durable); with `waitWith`
  // it may first wait for the writes in flight to end so that a long
  // journal starts again. `full` is set when the record would pass
  // MaxJournalSize.
  Result<void> AppendLocked(const std::string& payload, std::unique_lock<std::mutex>* waitWith,
                            std::uint64_t* end, bool* full = nullptr);
  Error JournalError(const Error& cause) const;
  // Until the records up to `end` are durable.
  Result<void> WaitDurableLocked(std::unique_lock<std::mutex>& lock, std::uint64_t end);
  void DoneLocked(std::uint64_t entry);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::string folder_;
  std::string path_;
  std::string name_;      // of the file in the folder
  FileHandle folderFd_;   // the folder as it was found ours
  FileHandle file_;
  std::string key_;       // of the records' HMAC
  std::uint64_t nextEntry_ = 1;
  std::size_t pending_ = 0;  // entries not done, stuck ones included
  std::size_t stuck_ = 0;    // entries left for the next start
  std::uint64_t epoch_ = 0;
  std::uint64_t end_ = 0;         // where the next record goes
  std::uint64_t durable_ = 0;     // the records before are durable
  std::uint64_t failedUpTo_ = 0;  // a sync of the records before failed
  int failedError_ = 0;
  bool syncing_ = false;
  std::uint64_t syncs_ = 0;
  bool broken_ = false;
  Error brokenWhy_;
  int openError_ = 0;
};

// The in-place writes of a run of steps on one thread, carried out together
// (Journal::CarryOut): one journal sync for all of them instead of one each,
// and the files written back to the disk at once. The caller holds it and
// hands it to each write (Journal::ApplyInPlace) and to the opening of each
// file (LockedFile::Open: before a wait for a file's lock the batch is
// committed, letting go of its files). Each file stays locked until its
// write is durable. The caller numbers the steps (SetSlot) and learns each
// write's outcome after a Commit; a step's file is to be shown as saved
// only then.
class WriteBatch final : public LockWaitHook {
 public:
  explicit WriteBatch(Journal& journal) : journal_(journal) {}
  ~WriteBatch();  // carries out what is left
  WriteBatch(const WriteBatch&) = delete;
  WriteBatch& operator=(const WriteBatch&) = delete;

  Journal& journal() const { return journal_; }
  // The step that the writes deferred from now on belong to.
  void SetSlot(std::uint32_t slot) { slot_ = slot; }
  bool empty() const { return writes_.empty(); }
  std::size_t size() const { return writes_.size(); }
  // The bytes the waiting changes hold (before and after).
  std::uint64_t bytes() const { return bytes_; }

  // Carries out the waiting writes.
  void Commit();

  struct Outcome {
    std::uint32_t slot = 0;
    bool ok = true;
    Error why;
  };
  // The outcomes of the writes carried out since the last call, in the
  // order they were deferred.
  std::vector<Outcome> TakeOutcomes();

 private:
  friend class Journal;
  void Add(LockedFile&& file, InPlaceChange&& change);
  // A thread about to wait for a file's lock lets go of the batch's first.
  void BeforeLockWait() override { Commit(); }

  Journal& journal_;
  std::vector<PendingWrite> writes_;
  std::vector<Outcome> outcomes_;
  std::uint64_t bytes_ = 0;
  std::uint32_t slot_ = 0;
};

// $XDG_STATE_HOME/vorel, else ~/.local/state/vorel (an absolute
// XDG_STATE_HOME only, as the base directory rules ask).
std::string JournalFolder();

// The folder this process keeps its journal in: JournalFolder(), unless
// that folder, or the nearest folder above it that exists, belongs to
// another user (the superuser started with a user's HOME), then the one in
// the effective user's own home from the password database. The superuser
// so neither uses a user's journals nor makes folders in the user's home.
std::string OwnJournalFolder();

// What a recovery did with one leftover entry, or with a journal.
struct RecoveryNote {
  enum class Kind {
    PutBack,           // a file changed in place halfway got its old bytes back
    Finished,          // a file was found complete (no word needed)
    RemovedTemporary,  // a temporary file of an interrupted rewrite is gone
    FinishedRename,    // the old name of a file renamed by a second name is gone
    LeftAlone,         // a file not as the entry expects; its entry is kept
    Skipped,           // a journal or journal folder not ours to use
    Damaged,           // a journal with a damaged record or header, kept aside
  };
  Kind kind = Kind::PutBack;
  std::string path;    // the file, the temporary, the journal or its folder
  std::string detail;  // for LeftAlone, Skipped, Damaged: why; where it is kept;
                       // for FinishedRename: the new name
};

// Handles the journals in `folder` that runs which ended before finishing
// their changes left behind (the journals of running programs are left
// alone). Only a folder and journals that belong to the effective user and
// that nobody else may write are used; others are skipped with a note that
// names them, never carried out nor removed. A journal is read a record at
// a time. Each entry is checked against the file it names before anything
// is written: a file changed in place halfway is put back to its old
// content, but only if it is still the same file (device, inode), of a
// length the change allows and with bytes that are all either those before
// or those after the change; a temporary file the journal names is removed
// when it is still a regular file with one link that is ours (or the
// target's, or of the owner it was given). A damaged record is reported and
// nothing of it or behind it is carried out. A journal whose entries are
// all handled is removed; one with an entry that had to be left alone or a
// damaged record is kept as "unrecovered-...", and tried again by the next
// recovery, which removes it once all of it is handled.
std::vector<RecoveryNote> RecoverJournals(const std::string& folder);

// RecoverJournals of JournalFolder() and, where it is another,
// OwnJournalFolder(): what every start of the programs does.
std::vector<RecoveryNote> RecoverJournalFolders();

// A line of text for the user about one note.
std::string DescribeRecovery(const RecoveryNote& note);

}  // namespace vorel::platform
