// SPDX-License-Identifier: GPL-3.0-or-later
// The in-place journal: writes from several threads at once land whole and
// share their syncs; the journal is written over from its start instead of
// growing; a record of an earlier epoch left in it is never recovered; a
// folder that is not ours alone is not used; a batch of writes shares one
// sync and fails file by file, and goes in rounds where it would pass the
// journal's size.
#include "platform/journal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/record_bytes.h"
#include "platform/sha256.h"
#include "support/files.h"
#include "support/outcome.h"

namespace vorel::platform {
namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

// Bytes that differ from file to file and from offset to offset.
std::string Bytes(std::size_t n, int seed) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + seed * 7 + i / 509) % 251);
  return s;
}

// Overwrites [offset, offset + after.size()) of the file in place.
bool Overwrite(Journal& journal, const std::string& path, std::uint64_t offset,
               const std::string& after, Error* why) {
  LockedFile file;
  if (!testsupport::Done(file.Open(path), why)) return false;
  const std::string now = ReadFile(path);
  InPlaceChange change;
  change.newSize = now.size();
  change.regions.push_back({offset, now.substr(offset, after.size()), after});
  return testsupport::Done(journal.ApplyInPlace(file, change), why);
}

std::uint64_t SizeOf(const std::string& path) { return testsupport::FileSize(path); }

TEST(JournalTest, ThreadsAtOnceWriteEveryFileWholeAndLeaveNoJournal) {
  testsupport::TempFolder folder;
  const std::string state = folder / "state";
  constexpr int Files = 48;
  std::vector<std::string> paths, fresh;
  for (int i = 0; i < Files; ++i) {
    paths.push_back(folder / ("f" + std::to_string(i)));
    WriteFile(paths.back(), Bytes(70000, i));
    fresh.push_back(Bytes(40000 + i * 97, i + 1000));
  }
  {
    Journal journal(state);
    std::vector<std::thread> threads;
    std::vector<std::string> failures(8);
    for (int t = 0; t < 8; ++t) {
      threads.emplace_back([&, t] {
        for (int i = t; i < Files; i += 8) {
          Error why;
          if (!Overwrite(journal, paths[i], 1000, fresh[i], &why)) failures[t] += why.Text() + "\n";
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    for (const std::string& f : failures) EXPECT_EQ(f, "");
    EXPECT_GE(journal.counts().syncs, 1u);
    EXPECT_LE(journal.counts().syncs, static_cast<std::uint64_t>(Files));
  }
  for (int i = 0; i < Files; ++i) {
    std::string expected = Bytes(70000, i);
    expected.replace(1000, fresh[i].size(), fresh[i]);
    EXPECT_EQ(ReadFile(paths[i]), expected) << i;
  }
  EXPECT_TRUE(testsupport::ListNames(state).empty());
}

TEST(JournalTest, WritesOneAfterAnotherReuseTheJournalsSpace) {
  testsupport::TempFolder folder;
  const std::string path = folder / "song";
  WriteFile(path, Bytes(20000, 1));
  Journal journal(folder / "state");
  Error why;
  ASSERT_TRUE(Overwrite(journal, path, 100, Bytes(5000, 2), &why)) << why;
  const std::uint64_t size = SizeOf(journal.path());
  const std::uint64_t epoch = journal.counts().epoch;
  for (int i = 3; i < 20; ++i) ASSERT_TRUE(Overwrite(journal, path, 100, Bytes(5000, i), &why)) << why;
  // Each write starts again behind the header, in a new epoch.
  EXPECT_EQ(SizeOf(journal.path()), size);
  EXPECT_EQ(journal.counts().epoch, epoch + 17);
  EXPECT_EQ(RecoverJournals(folder / "state").size(), 0u);  // a running program's journal
}

TEST(JournalTest, ARecordOfAnEarlierEpochIsNeverRecovered) {
  testsupport::TempFolder folder;
  const std::string state = folder / "state";
  const std::string big = folder / "big";
  const std::string bigOld = Bytes(30000, 5);
  WriteFile(big, bigOld);
  const std::string temporary = ".vorel-0123456789abcdef.tmp";
  constexpr std::uint64_t DoneRecord = 57;
  std::string first, second;
  std::uint64_t afterNote = 0, afterChange = 0;
  {
    Journal journal(state);
    Error why;
    // Epoch 1: a temporary's note, then a change of the big file (and its
    // done record, as the note is still open).
    const std::uint64_t note = journal.NoteTemporary({}, folder.path(), temporary);
    ASSERT_NE(note, 0u);
    afterNote = journal.counts().end;
    ASSERT_TRUE(Overwrite(journal, big, 0, Bytes(20000, 7), &why)) << why;
    afterChange = journal.counts().end - DoneRecord;
    first = ReadFile(journal.path());
    journal.Done(note);
    // Epoch 2: a note of the same length over the first.
    const std::uint64_t again = journal.NoteTemporary({}, folder.path(), temporary);
    ASSERT_EQ(journal.counts().end, afterNote);
    second = ReadFile(journal.path());
    journal.Done(again);
  }
  // Had the change been the last to end in epoch 1, its done record would
  // be missing: behind the new note stands the change's record as it was.
  const std::string stale =
      second.substr(0, afterNote) + first.substr(afterNote, afterChange - afterNote);
  // The same record in its own epoch counts.
  const std::string live = first.substr(0, afterChange);

  // The big file goes halfway back, as a recovery of the record would find
  // it after a crash in the middle of the change.
  std::string half = ReadFile(big);
  half.replace(0, 512, bigOld.substr(0, 512));
  WriteFile(big, half);
  const std::string journalPath = state + "/journal-1-0123456789abcdef.vj";
  WriteFile(journalPath, stale);
  EXPECT_EQ(RecoverJournals(state).size(), 0u);
  EXPECT_EQ(ReadFile(big), half);
  EXPECT_TRUE(testsupport::ListNames(state).empty());

  WriteFile(journalPath, live);
  const std::vector<RecoveryNote> notes = RecoverJournals(state);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].kind, RecoveryNote::Kind::PutBack);
  EXPECT_EQ(ReadFile(big), bigOld);
  EXPECT_TRUE(testsupport::ListNames(state).empty());
}

// A record written under the journal's key, and so passing its check, that
// is not one the program writes: the scan stops there and says where, the
// records before it are still carried out, and the journal is kept.
TEST(JournalTest, ARecordUnderTheKeyOfNoKnownFormStopsTheScan) {
  testsupport::TempFolder folder;
  const std::string state = folder / "state";
  const std::string big = folder / "big";
  const std::string bigOld = Bytes(30000, 5);
  WriteFile(big, bigOld);
  constexpr std::uint64_t DoneRecord = 57;
  std::string live;
  {
    Journal journal(state);
    Error why;
    // The open note keeps the epoch going, so the change's done record is
    // the last record and can be cut off.
    const std::uint64_t note =
        journal.NoteTemporary({}, folder.path(), ".vorel-0123456789abcdef.tmp");
    ASSERT_NE(note, 0u);
    ASSERT_TRUE(Overwrite(journal, big, 0, Bytes(20000, 7), &why)) << why;
    live = ReadFile(journal.path()).substr(0, journal.counts().end - DoneRecord);
    journal.Done(note);
  }
  std::string half = ReadFile(big);
  half.replace(0, 512, bigOld.substr(0, 512));
  // A record of this epoch at the end of `live`, sealed with the header's key.
  const std::string key = live.substr(16, 32);
  const std::uint64_t epoch = Little(std::string_view(live).substr(8, 8));
  auto sealed = [&](const std::string& payload) {
    std::string head = "VJR3";
    Put64(head, epoch);
    Put32(head, static_cast<std::uint32_t>(payload.size()));
    std::string at;
    Put64(at, live.size());
    HmacSha256 mac(key);
    mac.Add(std::string_view(head).substr(4));
    mac.Add(at);
    mac.Add(payload);
    const Sha256::Digest digest = mac.Finish();
    return head + payload +
           std::string(reinterpret_cast<const char*>(digest.data()), digest.size());
  };
  auto record = [](unsigned char kind, std::uint64_t entry, std::string rest) {
    std::string payload(1, static_cast<char>(kind));
    Put64(payload, entry);
    return payload + rest;
  };
  std::string twoNumbers;
  Put64(twoNumbers, 1);
  Put64(twoNumbers, 2);
  struct Row {
    const char* what;
    std::string payload;
  };
  const Row rows[] = {
      {"a kind the program does not write", record(9, 77, twoNumbers)},
      {"an entry number cut short", std::string(1, '\3') + "\1\0\0"},
      {"a done record with bytes behind it", record(3, 77, "x")},
      {"a temporary's file without its inode", record(5, 77, twoNumbers.substr(0, 8))},
      {"a temporary's file with bytes behind it", record(5, 77, twoNumbers + "x")},
      {"an in-place change with nothing in it", record(1, 77, "")},
      {"a temporary with nothing in it", record(2, 77, "")},
      {"a rename with nothing in it", record(4, 77, "")},
  };
  const std::string journalPath = state + "/journal-1-0123456789abcdef.vj";
  const std::string kept = "unrecovered-journal-1-0123456789abcdef.vj";
  for (const Row& row : rows) {
    WriteFile(big, half);
    WriteFile(journalPath, live + sealed(row.payload));
    const std::vector<RecoveryNote> notes = RecoverJournals(state);
    ASSERT_EQ(notes.size(), 2u) << row.what;
    EXPECT_EQ(notes[0].kind, RecoveryNote::Kind::PutBack) << row.what;
    EXPECT_EQ(notes[1].kind, RecoveryNote::Kind::Damaged) << row.what;
    EXPECT_EQ(notes[1].detail, "a record it cannot read at byte " + std::to_string(live.size()) +
                                   "; nothing of it from there on was carried out; the journal "
                                   "is kept as " + state + "/" + kept)
        << row.what;
    EXPECT_EQ(ReadFile(big), bigOld) << row.what;
    EXPECT_EQ(testsupport::ListNames(state), std::vector<std::string>{kept}) << row.what;
    ASSERT_EQ(::unlink((state + "/" + kept).c_str()), 0);
  }
}

// A journal folder that another user owns or that others may write is not
// used: the journal says why and names it, and is to be had no more.
TEST(JournalTest, AFolderNotOursAloneIsNotUsed) {
  struct Row {
    const char* what;
    unsigned mode;
    bool otherOwner;
    Error::Code why;
    const char* detail;
  };
  const Row rows[] = {
      {"the group may write", 0770, false, Error::Code::JournalFolderOpenToOthers, ""},
      {"anyone may write", 0703, false, Error::Code::JournalFolderOpenToOthers, ""},
      {"another user's", 0700, true, Error::Code::JournalFolderOfAnotherUser, "65534"},
  };
  for (const Row& row : rows) {
    if (row.otherOwner && !testsupport::RunningAsRoot()) continue;
    testsupport::TempFolder folder;
    const std::string state = folder / "state";
    ASSERT_EQ(::mkdir(state.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(state.c_str(), row.mode), 0);
    if (row.otherOwner) {
      ASSERT_EQ(::chown(state.c_str(), 65534, 65534), 0);
    }
    Journal journal(state);
    const Result<void> usable = journal.Usable();
    ASSERT_FALSE(usable.ok()) << row.what;
    EXPECT_EQ(usable.error().code(), row.why) << row.what;
    EXPECT_EQ(usable.error().Detail(), row.detail) << row.what;
    EXPECT_EQ(usable.error().Context(), "the journal folder " + state + " is not used") << row.what;
    EXPECT_TRUE(journal.Unavailable()) << row.what;
    EXPECT_TRUE(testsupport::ListNames(state).empty()) << row.what;
  }
}

// A temporary left under its name by a killed rewrite is removed only
// when it is the temporary the journal noted, or the target as it was read
// (which a swap put there), or, before the temporary's file was noted, a
// file of this user or of the owner it was given to.
TEST(JournalTest, ALeftTemporaryIsRemovedOnlyWhenItIsTheRunsOwn) {
  struct Row {
    const char* what;
    // What stands under the temporary's name: a new file, the target
    // itself, or the target changed since it was read.
    enum { Fresh, Target, ChangedTarget } under;
    bool noted;            // the temporary's file was noted
    bool notedIsOther;     // ... but is another file than the one there
    unsigned uid;          // of what stands there (a new file)
    std::uint32_t owner;   // the user the temporary may be given to
    bool removed;
  };
  constexpr std::uint32_t None = Journal::NoOwner;
  const Row rows[] = {
      {"the noted temporary", Row::Fresh, true, false, 0, None, true},
      {"another file where the temporary was", Row::Fresh, true, true, 0, None, false},
      {"the target a swap put there", Row::Target, true, false, 0, None, true},
      {"the target changed since it was read", Row::ChangedTarget, true, false, 0, None, false},
      {"a file of ours, none noted yet", Row::Fresh, false, false, 0, None, true},
      {"a file of another user, none noted yet", Row::Fresh, false, false, 65534, None, false},
      {"a file of the owner it was given to", Row::Fresh, false, false, 65534, 65534, true},
  };
  for (const Row& row : rows) {
    if (row.uid != 0 && !testsupport::RunningAsRoot()) continue;
    testsupport::TempFolder folder;
    const std::string state = folder / "state";
    const std::string song = folder / "song";
    const std::string temporary = folder / ".vorel-0123456789abcdef.tmp";
    WriteFile(song, Bytes(3000, 1));
    struct stat st {};
    ASSERT_EQ(::stat(song.c_str(), &st), 0);
    const FileIdentity target = IdentityOf(st);
    if (row.under == Row::Fresh) {
      WriteFile(temporary, Bytes(3000, 2));
      if (row.uid != 0) {
        ASSERT_EQ(::chown(temporary.c_str(), row.uid, row.uid), 0);
      }
    } else {
      ASSERT_EQ(::rename(song.c_str(), temporary.c_str()), 0);
      WriteFile(song, Bytes(3000, 2));
      if (row.under == Row::ChangedTarget) {
        const struct timespec times[2] = {{0, UTIME_OMIT}, {1000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, temporary.c_str(), times, 0), 0);
      }
    }
    const std::string other = folder / "other";
    WriteFile(other, "x");
    ASSERT_EQ(::stat(row.notedIsOther ? other.c_str() : temporary.c_str(), &st), 0);
    std::string left;
    {
      Journal journal(state);
      const std::uint64_t entry =
          journal.NoteTemporary(target, folder.path(), ".vorel-0123456789abcdef.tmp", row.owner);
      ASSERT_NE(entry, 0u);
      if (row.noted) journal.NoteTemporaryFile(entry, IdentityOf(st));
      left = ReadFile(journal.path());  // as a killed run leaves it
      journal.Done(entry);
    }
    WriteFile(state + "/journal-1-0123456789abcdef.vj", left);
    const std::vector<RecoveryNote> notes = RecoverJournals(state);
    ASSERT_EQ(notes.size(), 1u) << row.what;
    EXPECT_EQ(notes[0].path, temporary) << row.what;
    EXPECT_EQ(notes[0].kind,
              row.removed ? RecoveryNote::Kind::RemovedTemporary : RecoveryNote::Kind::LeftAlone)
        << row.what << ": " << notes[0].detail;
    EXPECT_EQ(testsupport::Exists(temporary), !row.removed) << row.what;
    // A journal with an entry left alone is kept for the user.
    EXPECT_EQ(testsupport::ListNames(state).size(), row.removed ? 0u : 1u) << row.what;
  }
}

// Locks the file (the batch let go of its files before a wait) and hands
// its overwrite at `offset` to the batch.
bool Defer(WriteBatch& batch, const std::string& path, std::uint64_t offset,
           const std::string& after) {
  LockedFile file;
  if (!file.Open(path, &batch)) return false;
  const std::string now = ReadFile(path);
  InPlaceChange change;
  change.newSize = now.size();
  change.regions.push_back({offset, now.substr(offset, after.size()), after});
  return batch.journal().ApplyInPlace(file, std::move(change), &batch).ok();
}

TEST(WriteBatchTest, OneSyncForTheBatchAndAFailureFailsItsOwnFileOnly) {
  testsupport::TempFolder folder;
  constexpr int Files = 5;
  constexpr int Changed = 2;  // changed by someone else before the commit
  std::vector<std::string> paths, before;
  for (int i = 0; i < Files; ++i) {
    paths.push_back(folder / ("f" + std::to_string(i)));
    before.push_back(Bytes(9000, i));
    WriteFile(paths.back(), before.back());
  }
  Journal journal(folder / "state");
  WriteBatch batch(journal);
  {
    for (int i = 0; i < Files; ++i) {
      batch.SetSlot(static_cast<std::uint32_t>(10 + i));
      ASSERT_TRUE(Defer(batch, paths[i], 600, Bytes(1500, 100 + i))) << i;
    }
  }
  EXPECT_EQ(batch.size(), static_cast<std::size_t>(Files));
  EXPECT_EQ(batch.bytes(), static_cast<std::uint64_t>(Files) * 3000);
  // Nothing is written before the commit.
  for (int i = 0; i < Files; ++i) EXPECT_EQ(ReadFile(paths[i]), before[i]) << i;
  const std::string foreign = Bytes(9001, 77);
  WriteFile(paths[Changed], foreign);  // the lock is advisory

  // Opening the journal syncs its header once.
  ASSERT_TRUE(journal.Usable());
  const std::uint64_t syncs = journal.counts().syncs;
  batch.Commit();
  EXPECT_TRUE(batch.empty());
  EXPECT_EQ(journal.counts().syncs, syncs + 1);
  const std::vector<WriteBatch::Outcome> outcomes = batch.TakeOutcomes();
  ASSERT_EQ(outcomes.size(), static_cast<std::size_t>(Files));
  for (int i = 0; i < Files; ++i) {
    EXPECT_EQ(outcomes[i].slot, static_cast<std::uint32_t>(10 + i));
    EXPECT_EQ(outcomes[i].ok, i != Changed) << i << ": " << outcomes[i].why;
    std::string expected = before[i];
    expected.replace(600, 1500, Bytes(1500, 100 + i));
    EXPECT_EQ(ReadFile(paths[i]), i == Changed ? foreign : expected) << i;
  }
  EXPECT_EQ(outcomes[Changed].why.code(), Error::Code::ChangedByAnotherProgram);
  EXPECT_EQ(outcomes[Changed].why.Context(), "");
  EXPECT_TRUE(batch.TakeOutcomes().empty());
}

// A thread whose batch holds a file's lock and then opens the same file
// (a path given twice, a hard link) carries out its batch first instead of
// waiting for itself.
TEST(WriteBatchTest, ALockTheBatchHoldsIsLetGoBeforeTheThreadWaitsForIt) {
  testsupport::TempFolder folder;
  const std::string path = folder / "song";
  const std::string link = folder / "link";
  WriteFile(path, Bytes(4000, 1));
  ASSERT_EQ(::link(path.c_str(), link.c_str()), 0);
  Journal journal(folder / "state");
  WriteBatch batch(journal);
  {
    batch.SetSlot(1);
    ASSERT_TRUE(Defer(batch, path, 100, "first"));
    batch.SetSlot(2);
    // Reads the file after the first write is durable, so it writes on top.
    ASSERT_TRUE(Defer(batch, link, 200, "second"));
    EXPECT_EQ(batch.size(), 1u);
  }
  batch.Commit();
  const std::vector<WriteBatch::Outcome> outcomes = batch.TakeOutcomes();
  ASSERT_EQ(outcomes.size(), 2u);
  EXPECT_EQ(outcomes[0].slot, 1u);
  EXPECT_EQ(outcomes[1].slot, 2u);
  EXPECT_TRUE(outcomes[0].ok && outcomes[1].ok);
  std::string expected = Bytes(4000, 1);
  expected.replace(100, 5, "first");
  expected.replace(200, 6, "second");
  EXPECT_EQ(ReadFile(path), expected);
}

// A batch whose records together would pass the journal's size is carried
// out in rounds: every write lands, and the journal never grows past it.
TEST(WriteBatchTest, ABatchLargerThanTheJournalGoesInRounds) {
  testsupport::TempFolder folder;
  constexpr int Files = 5;
  constexpr std::size_t Change = std::size_t{14} << 20;
  static_assert(Files * Change > MaxJournalSize && Change <= MaxInPlaceBytes);
  std::vector<std::string> paths;
  for (int i = 0; i < Files; ++i) {
    paths.push_back(folder / ("f" + std::to_string(i)));
    WriteFile(paths.back(), Bytes(Change, i));
  }
  Journal journal(folder / "state");
  ASSERT_TRUE(journal.Usable());
  const Journal::Counts before = journal.counts();
  WriteBatch batch(journal);
  {
    for (int i = 0; i < Files; ++i) {
      batch.SetSlot(static_cast<std::uint32_t>(i));
      ASSERT_TRUE(Defer(batch, paths[i], 0, Bytes(Change, 100 + i))) << i;
    }
  }
  batch.Commit();
  for (const WriteBatch::Outcome& outcome : batch.TakeOutcomes())
    EXPECT_TRUE(outcome.ok) << outcome.slot << ": " << outcome.why;
  for (int i = 0; i < Files; ++i) EXPECT_TRUE(ReadFile(paths[i]) == Bytes(Change, 100 + i)) << i;
  EXPECT_LE(SizeOf(journal.path()), MaxJournalSize);
  // Two rounds, one sync each; the journal started again between them.
  EXPECT_EQ(journal.counts().syncs, before.syncs + 2);
  EXPECT_EQ(journal.counts().epoch, before.epoch + 1);
}

}  // namespace
}  // namespace vorel::platform
