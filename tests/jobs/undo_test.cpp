// SPDX-License-Identifier: GPL-3.0-or-later
// The undo record as the window's runs keep it: only a folder of the user's
// own is used, the record keeps the last runs within its bound and says when
// a run does not fit, the same file twice in a run goes back to what the run
// found, and a title edit beside a cover keeps a few bytes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "fixtures.h"
#include "jobs/undo_record.h"
#include "platform/safe_replace.h"
#include "platform/undo_store.h"
#include "tests/support/env.h"
#include "tests/support/writes.h"

namespace vorel::jobs::testing {
namespace {

using testsupport::Id3v1Block;
using testsupport::Id3v23Tag;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

std::string Song(const std::string& title, std::size_t padding, const std::string& carried = {}) {
  std::vector<std::pair<std::string, std::string>> frames = {{"TIT2", title}};
  if (!carried.empty()) frames.push_back({"PRIV", carried});
  return Id3v23Tag(frames, padding) + AudioBytes(1) +
         Id3v1Block({"v1 title", "v1 artist", "", "2001", "", 3, 17});
}

class Progress : public BatchProgress {};

class UndoRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state_ = std::make_unique<testsupport::ScopedEnv>("XDG_STATE_HOME", (dir / "state").c_str());
  }
  // Sets every selected file's ID3v2 title.
  BatchRun WriteTitle(const std::vector<std::string>& paths, const std::string& title,
                      bool keepV2 = true) {
    FileList files;
    files.allFilesMode = true;
    for (const std::string& p : paths) files.entries.push_back({p, KindFile, true});
    TagEditForm form;
    form.writeV2 = keepV2;
    form.v2Fields[V2Title] = {true, title};
    Progress progress;
    return RunBatchJob(MakeBatchJob(WriteTagsJob{form}), files, progress, reading,
                       testsupport::Writes());
  }
  std::string Folder() const { return platform::UndoFolder(); }
  TempFolder dir;
  // The runs' and the undo's tag cache, as the program's edge owns one.
  TagCache cache;
  TagReading reading{{}, cache};
  std::unique_ptr<testsupport::ScopedEnv> state_;
};

TEST_F(UndoRecordTest, OnlyAFolderOfTheUsersOwnIsUsed) {
  struct Row {
    const char* what;
    void (*spoil)(const std::string& state);
    bool needsRoot;
  } rows[] = {
      {"undo folder writable by the group",
       [](const std::string& undo) { ASSERT_EQ(::chmod(undo.c_str(), 0770), 0); }, false},
      {"state folder writable by others",
       [](const std::string& undo) {
         ASSERT_EQ(::chmod(platform::FolderOf(undo).c_str(), 0707), 0);
       },
       false},
      {"undo folder of another user",
       [](const std::string& undo) { ASSERT_EQ(::chown(undo.c_str(), 65534, 65534), 0); }, true},
      {"undo folder a link to elsewhere",
       [](const std::string& undo) {
         const std::string elsewhere = undo + "-elsewhere";
         ASSERT_EQ(::rename(undo.c_str(), elsewhere.c_str()), 0);
         ASSERT_EQ(::symlink(elsewhere.c_str(), undo.c_str()), 0);
       },
       false},
  };
  int n = 0;
  for (const Row& row : rows) {
    if (row.needsRoot && ::geteuid() != 0) continue;
    const std::string state = dir / ("state" + std::to_string(++n));
    const testsupport::ScopedEnv env("XDG_STATE_HOME", state.c_str());
    const std::string song = dir / ("song" + std::to_string(n) + ".mp3");
    WriteFile(song, Song("old", 100));
    ASSERT_TRUE(WriteTitle({song}, "First").undo.recorded) << row.what;
    row.spoil(Folder());

    const BatchRun run = WriteTitle({song}, "Second");
    EXPECT_FALSE(run.undo.recorded) << row.what;
    EXPECT_FALSE(run.undo.why.empty()) << row.what;
    EXPECT_FALSE(ListUndoRuns(Folder())) << row.what;
    EXPECT_FALSE(UndoRun(Folder(), {}, testsupport::TestJournal(), cache)) << row.what;
    // Nothing was undone: the file keeps the second edit.
    EXPECT_NE(ReadFile(song).find("Second"), std::string::npos) << row.what;
  }
}

TEST_F(UndoRecordTest, TheRecordKeepsTheLastRunsWithinItsBound) {
  const std::string song = dir / "song.mp3";
  WriteFile(song, Song("old", 200));
  for (int i = 1; i <= 25; ++i)
    ASSERT_TRUE(WriteTitle({song}, "Title " + std::to_string(i)).undo.recorded);
  Result<std::vector<UndoRunInfo>> runs = ListUndoRuns(Folder());
  ASSERT_TRUE(runs);
  ASSERT_EQ(runs->size(), UndoKeptRuns);
  EXPECT_GE(UndoKeptRuns, 10u);
  EXPECT_EQ(runs->front().number, 25 - UndoKeptRuns + 1);
  EXPECT_EQ(runs->back().number, 25u);

  // Removing tags that hold 20 covers takes more than a run may keep: the
  // run says so, and the runs before it stay as they were.
  std::vector<std::string> covered;
  for (int i = 0; i < 20; ++i) {
    covered.push_back(dir / ("covered" + std::to_string(i) + ".mp3"));
    WriteFile(covered.back(), Song("c", 0, std::string(500000, static_cast<char>('a' + i))));
  }
  const BatchRun large = WriteTitle(covered, "", false);
  EXPECT_FALSE(large.undo.recorded);
  EXPECT_EQ(large.undo.why.code(), Error::Code::UndoRunTooLarge) << large.undo.why;
  runs = ListUndoRuns(Folder());
  ASSERT_TRUE(runs);
  EXPECT_EQ(runs->back().number, 25u);
  Result<UndoOutcome> undone = UndoRun(Folder(), {}, testsupport::TestJournal(), cache);
  ASSERT_TRUE(undone);
  EXPECT_EQ(undone->number, 25u);
}

TEST_F(UndoRecordTest, ADamagedRunIsSetAsideAndTheRunBeforeItCanStillBeUndone) {
  const std::string song = dir / "song.mp3";
  const std::string before = Song("old", 200);
  WriteFile(song, before);
  ASSERT_TRUE(WriteTitle({song}, "First").undo.recorded);
  const std::string afterFirst = ReadFile(song);
  const BatchRun second = WriteTitle({song}, "Second");
  ASSERT_TRUE(second.undo.recorded);
  const std::string run = Folder() + "/run-0000000000000000000" + std::to_string(second.undo.number) + ".vu";
  std::string bytes = ReadFile(run);
  ASSERT_GT(bytes.size(), 40u);
  bytes[40] = static_cast<char>(bytes[40] ^ 0x20);
  WriteFile(run, bytes);

  Result<UndoOutcome> damaged = UndoRun(Folder(), {}, testsupport::TestJournal(), cache);
  ASSERT_FALSE(damaged);
  EXPECT_EQ(damaged.error().code(), Error::Code::UndoRunDamaged) << damaged.error();
  EXPECT_EQ(damaged.error().Detail(), std::to_string(second.undo.number));
  EXPECT_NE(ReadFile(song), afterFirst);  // nothing was carried out
  EXPECT_TRUE(testsupport::Exists(Folder() + "/damaged-run-0000000000000000000" +
                                  std::to_string(second.undo.number) + ".vu"));
  // The file is no longer as the first run left it; the record says so.
  Result<UndoOutcome> first = UndoRun(Folder(), {}, testsupport::TestJournal(), cache);
  ASSERT_TRUE(first);
  ASSERT_EQ(first->files.size(), 1u);
  EXPECT_EQ(first->files[0].kind, UndoFileOutcome::Kind::LeftAlone);
  EXPECT_EQ(ReadFile(song).find("First"), std::string::npos);
}

TEST_F(UndoRecordTest, ARunTheRecordLacksIsRefusedAndNothingIsCarriedOut) {
  const std::string song = dir / "song.mp3";
  WriteFile(song, Song("old", 200));
  ASSERT_TRUE(WriteTitle({song}, "First").undo.recorded);
  const BatchRun second = WriteTitle({song}, "Second");
  ASSERT_TRUE(second.undo.recorded);
  const std::string afterSecond = ReadFile(song);

  Result<UndoOutcome> missing =
      UndoRun(Folder(), {}, testsupport::TestJournal(), cache, second.undo.number + 1);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code(), Error::Code::Message);
  EXPECT_EQ(ReadFile(song), afterSecond);
  Result<std::vector<UndoRunInfo>> runs = ListUndoRuns(Folder());
  ASSERT_TRUE(runs);
  EXPECT_EQ(runs->size(), 2u);

  // The run named goes back, not merely the last one.
  Result<UndoOutcome> named = UndoRun(Folder(), {}, testsupport::TestJournal(), cache, second.undo.number);
  ASSERT_TRUE(named);
  EXPECT_EQ(named->number, second.undo.number);
  EXPECT_NE(ReadFile(song).find("First"), std::string::npos);
}

TEST_F(UndoRecordTest, ATitleEditBesideACoverKeepsAFewBytes) {
  // In place the cover moves by a few bytes; rewritten (no padding) it goes
  // in front of the title.
  struct Row {
    const char* what;
    std::size_t padding;
    std::string carried;
  } rows[] = {{"in place", 100, std::string(400000, 'c')}, {"rewritten", 0, {}}};
  std::uint32_t seed = 12345;
  for (std::size_t i = 0; i < 400000; ++i) {
    seed = seed * 1103515245u + 12345u;
    rows[1].carried.push_back(static_cast<char>(seed >> 24));
  }
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string song = dir / "song.mp3";
    const std::string before = Song("old", row.padding, row.carried);
    WriteFile(song, before);
    const BatchRun run = WriteTitle({song}, "New title");
    ASSERT_TRUE(run.undo.recorded);
    EXPECT_NE(ReadFile(song), before);
    {
      platform::UndoStore store;  // held locked while it lives
      ASSERT_TRUE(store.Open(Folder()));
      Result<std::vector<platform::UndoRunFile>> files = store.List();
      ASSERT_TRUE(files);
      ASSERT_EQ(files->size(), 1u);
      EXPECT_LT(files->front().size, 1000u);
    }
    Result<UndoOutcome> undone = UndoRun(Folder(), {}, testsupport::TestJournal(), cache);
    ASSERT_TRUE(undone);
    EXPECT_EQ(ReadFile(song), before);
  }
}

TEST_F(UndoRecordTest, TheSameFileTwiceInARunGoesBackToWhatTheRunFound) {
  // One file under two names: each name gives the file its title in turn.
  struct Row {
    const char* what;
    std::size_t padding;  // 0: rewritten, which gives the first name a new file
  } rows[] = {{"in place", 300}, {"rewritten", 0}};
  for (const Row& row : rows) {
    const std::string a = dir / (std::string(row.what) + " a.mp3");
    const std::string b = dir / (std::string(row.what) + " b.mp3");
    const std::string before = Song("old", row.padding);
    WriteFile(a, before);
    ASSERT_EQ(::link(a.c_str(), b.c_str()), 0);
    FileList files;
    files.allFilesMode = true;
    files.entries = {{a, KindFile, true}, {b, KindFile, true}, {a, KindFile, true}};
    TagsFromNameOptions options;
    options.mask = std::string(row.what) + " %1";
    options.method = FillMethod::NameOnly;
    options.tagSource = TagSource::V2AndV1;
    Progress progress;
    const BatchRun run = RunBatchJob(MakeBatchJob(TagsFromNamesJob{options}), files, progress,
                                     reading, testsupport::Writes());
    ASSERT_TRUE(run.undo.recorded) << row.what << ": " << run.undo.why;
    EXPECT_TRUE(run.undo.notRecorded.empty()) << row.what << ": " << run.undo.notRecorded[0].second;
    ASSERT_NE(ReadFile(a), before) << row.what;

    Result<UndoOutcome> undone = UndoRun(Folder(), {}, testsupport::TestJournal(), cache);
    ASSERT_TRUE(undone) << row.what;
    for (const UndoFileOutcome& f : undone->files)
      EXPECT_EQ(f.kind, UndoFileOutcome::Kind::PutBack) << row.what << " " << f.path << ": " << f.why;
    EXPECT_EQ(ReadFile(a), before) << row.what;
  }
}

}  // namespace
}  // namespace vorel::jobs::testing
