// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <numeric>
#include <set>
#include <thread>

#include "fixtures.h"
#include "jobs/job_options.h"
#include "platform/journal.h"
#include "tests/support/mp3_bytes.h"

namespace vorel::jobs {
namespace {

using testing::RecordingHost;
using testsupport::TempFolder;

// With its one entry left unselected, the run leaves before it sets a range or reaches an end
// action, so neither "range" nor "show" is logged. The controls are still enabled again, and an
// early exit must keep that.
TEST(BatchWorker, NothingSelectedEndsAtOnceWithoutEndAction) {
  for (auto kind : {BatchJobKind::CopyV1ToV2, BatchJobKind::ApplyRename, BatchJobKind::RenameFromList}) {
    RecordingHost host;
    host.files.currentFolder = "/nowhere";
    host.AddFile("a.mp3", false);
    host.Run(kind);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"pos 0", "enable"}));
    EXPECT_TRUE(host.reports.empty());
  }
}

// The selected ".." and folder entries count as a selection, which gets the run past the early
// exit of the test above, but they are not files to work on, so no report comes.
TEST(BatchWorker, OnlyFoldersSelectedProcessesNothingButRunsTheEndAction) {
  RecordingHost host;
  host.files.currentFolder = "/nowhere";
  host.files.entries = {{"", KindUp, true}, {"sub", KindFolder, true}, {"a.mp3", KindFile, false}};
  host.Run(BatchJobKind::CopyV1ToV2);
  EXPECT_TRUE(host.reports.empty());
  // No file selected: the previous range stays; the end action still runs.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"pos 0", "pos 0", "show", "enable"}));
}

TEST(BatchWorker, FileIndexCountsProcessedFilesOnly) {
  TempFolder dir;
  RecordingHost host;
  host.files.currentFolder = dir.path();
  // Position in the list and file index differ here: three.mp3 stands at position 3, but the
  // folder and the unselected two.mp3 are not counted, so its index is 1.
  host.files.entries = {{"sub", KindFolder, true},
                        {"one.mp3", KindFile, true},
                        {"two.mp3", KindFile, false},
                        {"three.mp3", KindFile, true}};
  host.rename.mask = "%6";
  host.RefreshRenamePreview();
  ASSERT_EQ(host.preview.size(), 2u);
  EXPECT_EQ(host.preview[0].oldName, "one");
  EXPECT_EQ(host.preview[1].oldName, "three");
  ASSERT_EQ(host.reports.size(), 2u);
  EXPECT_EQ(host.reports[0].fileIndex, 0u);
  EXPECT_EQ(host.reports[1].fileIndex, 1u);
  EXPECT_EQ(host.reports[1].path, dir / "three.mp3");
  EXPECT_EQ(host.calls.back(), "preview-rebuilt");
}

TEST(BatchWorker, ProgressRunsToTheSelectedFileCountAndBackToZero) {
  RecordingHost host;
  host.files.currentFolder = "/nowhere/";
  // Four entries are selected, but the range counts files only: the up entry drops out and 3
  // remain.
  host.files.entries = {{"", KindUp, true}, {"a.mp3", KindFile, true}, {"b.mp3", KindFile, true},
                        {"c.mp3", KindFile, false}, {"d.mp3", KindFile, true}};
  host.Run(BatchJobKind::CopyV2ToV1);
  // The position moves once for each file even though every step fails, so the bar reaches its end
  // before the closing "pos 0".
  EXPECT_EQ(host.calls, (std::vector<std::string>{"pos 0", "range 3", "pos 1", "pos 2", "pos 3",
                                                  "pos 0", "show", "enable"}));
  // The folder already ends in "/": no second one.
  EXPECT_EQ(host.reports[0].path, "/nowhere/a.mp3");
  // Vanished files fail, and the run goes on.
  for (const FileReport& r : host.reports) EXPECT_EQ(r.result.outcome, StepOutcome::Failed);
}

TEST(BatchWorker, PreviewRunsWithoutProgress) {
  RecordingHost host;
  host.files.currentFolder = "/nowhere";
  host.AddFile("a.mp3");
  host.Run(BatchJobKind::PreviewRename);
  // One file is selected, yet neither "range 1" nor "pos 1" is logged, and no "show" follows. The
  // two resets to 0 are all the bar gets from a preview.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"pos 0", "pos 0", "enable"}));
}

TEST(BatchWorker, AllFilesModeTakesTheEntryTextAsPath) {
  RecordingHost host;
  // This folder differs from the one in the entry, so a path built from it would show up in the
  // expectations below.
  host.files.currentFolder = "/elsewhere";
  host.files.allFilesMode = true;
  host.AddFile("/music/x/a.mp3");
  host.RefreshRenamePreview();
  ASSERT_EQ(host.preview.size(), 1u);
  // The folder is cut from the entry's own path and keeps its trailing slash.
  EXPECT_EQ(host.preview[0].folder, "/music/x/");
  EXPECT_EQ(host.preview[0].path, "/music/x/a.mp3");
}

TEST(BatchWorker, UnknownKindRunsTheLoopWithoutStepOrEndAction) {
  RecordingHost host;
  host.files.currentFolder = "/nowhere";
  host.AddFile("a.mp3");
  // The value 9 names no job kind. The file is still walked and counted, hence "range 1" and "pos
  // 1", but nothing is reported and "show" is missing before the controls are enabled.
  host.Run(static_cast<BatchJobKind>(9), true);
  EXPECT_TRUE(host.reports.empty());
  EXPECT_EQ(host.calls, (std::vector<std::string>{"pos 0", "range 1", "pos 1", "pos 0", "enable"}));
}

TEST(BatchWorker, RenameJobsRefreshTheListThenRebuildThePreview) {
  TempFolder dir;
  testsupport::WriteFile(dir / "old.mp3", testing::AudioBytes());
  // The base call logs "refresh"; replacing the entries afterwards imitates a folder read again
  // after the rename. Without that, the preview that follows would still work on old.mp3.
  struct Host : RecordingHost {
    void RefreshFileList() override {
      RecordingHost::RefreshFileList();
      files.entries = {{"new.mp3", KindFile, true}};  // the refill selects the renamed file
    }
  } host;
  host.files.currentFolder = dir.path();
  host.AddFile("old.mp3");
  // One line of the list goes to each selected file, and the extension is kept: old.mp3 becomes
  // new.mp3.
  host.names = "new";
  host.Run(BatchJobKind::RenameFromList);
  EXPECT_TRUE(testsupport::Exists(dir / "new.mp3"));
  auto refresh = std::find(host.calls.begin(), host.calls.end(), "refresh");
  auto rebuilt = std::find(host.calls.begin(), host.calls.end(), "preview-rebuilt");
  ASSERT_NE(refresh, host.calls.end());
  EXPECT_LT(refresh, rebuilt);
  ASSERT_EQ(host.preview.size(), 1u);
  // The row shows "new" and not "old", so the preview was built from the refilled list and not
  // from the one the run started with.
  EXPECT_EQ(host.preview[0].oldName, "new");
  // The follow-up preview belongs to the run: the controls come back only after it.
  EXPECT_EQ(host.calls.back(), "enable");
}

TEST(BatchWorker, TagsFromNamesEndsWithThePreview) {
  RecordingHost host;
  host.files.currentFolder = "/nowhere";
  host.AddFile("a.mp3");
  // The file does not exist, but the end action does not depend on that: the preview is asked for
  // all the same.
  host.Run(BatchJobKind::TagsFromNames);
  EXPECT_NE(std::find(host.calls.begin(), host.calls.end(), "tags-preview"), host.calls.end());
}

// The name becomes the suffix of the generated test, so it must be unique among the rows and hold
// only letters, digits and underscores, as GoogleTest requires.
struct OrderRow {
  const char* name;
  std::uint32_t count;
};

class RandomOrderTest : public ::testing::TestWithParam<OrderRow> {};

TEST_P(RandomOrderTest, IsAPermutationAndRepeatsForTheSameSecond) {
  const std::uint32_t n = GetParam().count;
  RandomOrder order = DrawRandomOrder(n, 1234567);
  ASSERT_EQ(order.size(), n);
  // A copy is sorted, because the drawn order itself is needed again for the comparison with the
  // second draw.
  RandomOrder sorted = order;
  std::sort(sorted.begin(), sorted.end());
  RandomOrder identity(n);
  std::iota(identity.begin(), identity.end(), 0u);
  // Sorted, a permutation of n entries is exactly 0, 1, ... n-1. A number drawn twice or left out
  // makes the two lists differ: for n = 3, {2, 0, 2} sorts to {0, 2, 2}.
  EXPECT_EQ(sorted, identity);
  // The second argument is the only source of chance: the same count and the same second give the
  // same order, which lets a preview be repeated.
  EXPECT_EQ(DrawRandomOrder(n, 1234567), order);
}

INSTANTIATE_TEST_SUITE_P(Sizes, RandomOrderTest,
                         ::testing::Values(OrderRow{"one", 1}, OrderRow{"two", 2},
                                           OrderRow{"hundred", 100},
                                           OrderRow{"hundred_thousand", 100000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RandomOrder, OneEntryIsZero) { EXPECT_EQ(DrawRandomOrder(1, 42), (RandomOrder{0})); }

TEST(BatchWorker, RandomNumberingCountsFoldersAmongTheSelectedEntries) {
  RecordingHost host;
  host.files.currentFolder = "/nowhere";
  host.files.entries = {{"f1", KindFolder, true}, {"f2", KindFolder, true}, {"a.mp3", KindFile, true},
                        {"b.mp3", KindFile, true}, {"c.mp3", KindFile, true}};
  // The mask holds the number alone, so the whole new name can be read as an integer below.
  host.rename.mask = "%7";
  host.rename.random = true;
  host.rename.digits = "0";
  host.RefreshRenamePreview();
  ASSERT_EQ(host.preview.size(), 3u);
  std::set<std::string> numbers;
  for (const auto& row : host.preview) {
    numbers.insert(row.newName);
    int value = std::stoi(row.newName);
    EXPECT_GE(value, 0);
    EXPECT_LT(value, 5);  // S = 5 selected entries, folders included
  }
  // The set drops duplicates, so three members mean that the three files got three different
  // numbers. Two of the five numbers went to the folders and appear in no row.
  EXPECT_EQ(numbers.size(), 3u);
}

TEST(BatchWorker, TwoRandomPreviewsInOneSecondDrawTheSameOrder) {
  struct Host : RecordingHost {
    // A fixed clock keeps both previews in one second; with the real one, a second could pass
    // between them and change the order.
    std::time_t Now() const override { return 1700000000; }
  } host;
  host.files.currentFolder = "/nowhere";
  for (int i = 0; i < 20; ++i) host.AddFile("f" + std::to_string(i) + ".mp3");
  host.rename.mask = "%7";
  host.rename.random = true;
  host.RefreshRenamePreview();
  // The rows are copied because the second preview replaces those in the host.
  RenamePreviewList first = host.preview;
  host.RefreshRenamePreview();
  ASSERT_EQ(host.preview.size(), first.size());
  for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(host.preview[i].newName, first[i].newName);
}

TEST(BatchWorker, HundredThousandEntriesWithRandomNumbering) {
  // Entries that vanished before the run: each becomes a row with its old
  // name, and the random order of 100,000 entries is drawn in passing.
  RecordingHost host;
  host.files.currentFolder = "/nonexistent-vorel-folder";
  host.files.entries.reserve(100000);
  for (int i = 0; i < 100000; ++i) host.AddFile("f" + std::to_string(i) + ".mp3");
  host.rename.mask = "%7 %6";
  host.rename.random = true;
  host.RefreshRenamePreview();
  ASSERT_EQ(host.preview.size(), 100000u);
  std::vector<bool> seen(100000, false);
  for (std::size_t i = 0; i < host.preview.size(); ++i) {
    const std::string& name = host.preview[i].newName;
    // The mask puts the number, one blank and the old name together, as in "517 f42". Neither part
    // holds a blank, so the first one found is the border.
    std::size_t blank = name.find(' ');
    ASSERT_NE(blank, std::string::npos);
    EXPECT_EQ(name.substr(blank + 1), "f" + std::to_string(i));
    unsigned long number = std::stoul(name.substr(0, blank));
    // This must end the test rather than only record a failure, since the number is the index into
    // the flags on the next lines.
    ASSERT_LT(number, 100000u);
    // 100,000 rows with numbers below 100,000 and none seen twice use every number exactly once,
    // so the order is a full permutation.
    EXPECT_FALSE(seen[number]);
    seen[number] = true;
  }
}

}  // namespace
}  // namespace vorel::jobs

namespace vorel::jobs {
namespace {

// A file that is not named like an MP3 or Ogg file is refused by every kind
// that changes files, whatever the host hands over, and stays as it was.
TEST(BatchWorker, FilesThatAreNotAudioAreRefusedByEveryKind) {
  const BatchJobKind kinds[] = {BatchJobKind::CopyV1ToV2, BatchJobKind::CopyV2ToV1,
                                BatchJobKind::WriteTags, BatchJobKind::TagsFromNames,
                                BatchJobKind::RenameFromList};
  for (BatchJobKind kind : kinds) {
    SCOPED_TRACE(static_cast<int>(kind));
    TempFolder dir;
    const std::string content = "plain text, no tags";
    testsupport::WriteFile(dir / "notes.txt", content);
    // Both files have the same bytes, so only the name can tell them apart. The capital extension
    // also shows that the check ignores case.
    testsupport::WriteFile(dir / "song.MP3", content);
    RecordingHost host;
    host.files.currentFolder = dir.path();
    host.AddFile("notes.txt");
    host.AddFile("song.MP3");
    // The inputs for all five kinds are filled in at once, so that a refusal comes from the file's
    // name and not from an empty form, mask or names list.
    host.tagEdit.v2Fields[V2Title] = {true, "X"};
    host.fromName.mask = "%1";
    host.names = "new name\r\nother name";
    host.Run(kind);
    // (the renaming kinds go on with a preview run of their own)
    ASSERT_GE(host.reports.size(), 2u);
    EXPECT_EQ(host.reports[0].result.outcome, StepOutcome::Failed);
    EXPECT_EQ(host.reports[0].result.why.code(), Error::Code::NotAudioFile);
    // Nothing more is asked of song.MP3: a kind may change it or fail on it for another reason,
    // but not for its name. Its content is therefore not compared either.
    EXPECT_NE(host.reports[1].result.why.code(), Error::Code::NotAudioFile);
    EXPECT_EQ(testsupport::ReadFile(dir / "notes.txt"), content);
  }
}

// The window's worker writes the tags of a run a chunk at a time: one
// journal sync for all the files written in place, and each file reported
// only once its new tag is on the disk, in list order with the progress.
TEST(BatchWorker, TagWritesShareOneJournalSyncAndAreReportedOnceWritten) {
  class Host : public RecordingHost {
   public:
    // The file is read back at the moment of the report. A report sent before the write was
    // finished would leave a false here, which a look at the files after the run could not show.
    void FileProcessed(const FileReport& r) override {
      RecordingHost::FileProcessed(r);
      onDisk.push_back(testsupport::ReadFile(r.path).find("A new title") != std::string::npos);
    }
    std::vector<bool> onDisk;
  };
  TempFolder dir;
  Host host;
  host.files.currentFolder = dir.path();
  constexpr int Files = 6;
  for (int i = 0; i < Files; ++i) {
    const std::string name = std::to_string(i) + ".mp3";
    // The new title is 8 characters longer than "old", so the tag is made with 256 bytes to spare
    // and can be rewritten in place, the way that uses the journal.
    testsupport::WriteFile(dir / name, testsupport::Id3v23Tag({{"TIT2", "old"}}, 256) +
                                           testsupport::MpegFrames(4));
    host.AddFile(name);
  }
  host.tagEdit.v2Fields[V2Title] = {true, "A new title"};
  host.tagEdit.writeV2 = true;
  host.tagEdit.writeV1 = false;
  platform::Journal& journal = testsupport::TestJournal();
  ASSERT_TRUE(journal.Usable());
  // The journal may have counted syncs before this run, so only the difference counts.
  const std::uint64_t syncs = journal.counts().syncs;
  host.Run(BatchJobKind::WriteTags);
  // The steps run on a thread for each four files at least: one sync for
  // the records of each thread's chunk.
  EXPECT_GE(journal.counts().syncs, syncs + 1);
  // The upper bound is the file count divided by four and rounded up: (6 + 3) / 4 = 2 threads at
  // most, each with one sync, where a sync for every file would give 6.
  EXPECT_LE(journal.counts().syncs, syncs + (Files + 3) / 4);
  ASSERT_EQ(host.reports.size(), static_cast<std::size_t>(Files));
  for (int i = 0; i < Files; ++i) {
    EXPECT_EQ(host.reports[i].fileIndex, static_cast<std::uint32_t>(i));
    EXPECT_EQ(host.reports[i].result.outcome, StepOutcome::Changed) << host.reports[i].result.why;
    EXPECT_TRUE(host.onDisk[i]) << i;
  }
  EXPECT_EQ(host.calls, (std::vector<std::string>{"pos 0", "range 6", "pos 1", "pos 2", "pos 3",
                                                  "pos 4", "pos 5", "pos 6", "pos 0", "show",
                                                  "enable"}));
}

// Two runs at once in one process, each with its own write options: every
// file is written as its own run says (version, text form, padding), the
// other run's options notwithstanding.
TEST(BatchWorker, RunsAtOnceWriteUnderTheirOwnOptions) {
  struct Row {
    tags::TagWriteOptions options;
    char version;
    std::string titleFrame;  // TIT2's header and body
  };
  const std::string title = "\xd0\x9f\xd1\x80\xd0\xb8";  // "При"
  // The title has three letters. In the old form each takes one CP1251 byte, so the size is 1
  // encoding byte + 3 = 4 and the frame 10 + 4 = 14 bytes. As UTF-16 it is 1 + 2 for the byte
  // order mark + 6 = 9, and the frame 19. The lengths are given because the literals hold NUL
  // bytes, where a plain conversion would stop.
  const std::vector<Row> rows = {
      {{.version = tags::V2Version::V24, .textForm = tags::V2TextForm::OldPlayers, .padding = 0},
       4, std::string("TIT2\0\0\0\x04\0\0\0\xcf\xf0\xe8", 14)},
      {{.version = tags::V2Version::V23, .textForm = tags::V2TextForm::Unicode, .padding = 0},
       3, std::string("TIT2\0\0\0\x09\0\0\x01\xff\xfe\x1f\x04\x40\x04\x38\x04", 19)},
  };
  constexpr int Files = 24;  // several threads for each run
  TempFolder dir;
  std::vector<FileList> lists(rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    // The entries hold full paths, so the lists need no current folder.
    lists[r].allFilesMode = true;
    for (int i = 0; i < Files; ++i) {
      // The run's number leads the name, so the two runs share a folder but never a file:
      // "0-5.mp3" and "1-5.mp3".
      const std::string path = dir / (std::to_string(r) + "-" + std::to_string(i) + ".mp3");
      testsupport::WriteFile(path, testsupport::Id3v23Tag({{"TIT2", "old"}}, 256) +
                                       testsupport::MpegFrames(4));
      lists[r].entries.push_back({path, KindFile, true});
    }
  }
  TagEditForm form;
  form.writeV2 = true;
  form.v2Fields[V2Title] = {true, title};
  // The results have their full size before a thread starts. Each thread then assigns its own
  // element, and no lock is needed.
  std::vector<BatchRun> runs(rows.size());
  {
    std::vector<std::thread> threads;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      // The run's number is captured by value, because the loop changes it while the thread is
      // running. What is captured by reference outlives the threads, which are joined below.
      threads.emplace_back([&, r] {
        TagCache cache;
        BatchProgress progress;
        runs[r] = RunBatchJob(MakeBatchJob(WriteTagsJob{form}), lists[r], progress,
                              TagReading{{}, cache}, testsupport::Writes(rows[r].options));
      });
    }
    // The join must come before the results are read and before the vector goes away: destroying a
    // thread that is still joinable ends the program.
    for (std::thread& thread : threads) thread.join();
  }
  for (std::size_t r = 0; r < rows.size(); ++r) {
    EXPECT_EQ(runs[r].processedFiles, static_cast<std::uint32_t>(Files)) << r;
    for (const FileListEntry& entry : lists[r].entries) {
      const std::string bytes = testsupport::ReadFile(entry.text);
      // This stops the test on a short file, because substr throws when its start lies past the
      // end of the string.
      ASSERT_GE(bytes.size(), 10 + rows[r].titleFrame.size()) << entry.text;
      // The tag header is "ID3" followed by the major version, so byte 3 tells 4 from 3. The
      // header is 10 bytes long, which is where the frame begins.
      EXPECT_EQ(bytes[3], rows[r].version) << entry.text;
      // Without padding the tag holds the one frame and nothing more.
      EXPECT_EQ(bytes.substr(10, rows[r].titleFrame.size()), rows[r].titleFrame) << entry.text;
      // The first four audio bytes directly after the frame show that no padding was left and that
      // the audio moved up as a whole tag's end would have it.
      EXPECT_EQ(bytes.substr(10 + rows[r].titleFrame.size(), 4), testsupport::MpegFrames(4).substr(0, 4))
          << entry.text;
    }
  }
}

TEST(BatchWorker, TheRenameOfAFileThatIsNotAudioIsRefused) {
  TempFolder dir;
  testsupport::WriteFile(dir / "cover.png", "png");
  RecordingHost host;
  host.files.currentFolder = dir.path();
  host.AddFile("cover.png");
  host.rename.mask = "0 %6";
  host.RefreshRenamePreview();
  ASSERT_EQ(host.preview.size(), 1u);  // the row keeps its place
  host.Run(BatchJobKind::ApplyRename);
  // The file still standing under its old name is what shows that the apply run left it alone.
  EXPECT_TRUE(testsupport::Exists(dir / "cover.png"));
  EXPECT_FALSE(testsupport::Exists(dir / "0 cover.mp3"));
}

}  // namespace
}  // namespace vorel::jobs

namespace vorel::jobs {
namespace {

// A failed step keeps its cause, not only its words: the caller can tell a
// vanished file from a folder, and either from our own refusals.
TEST(BatchWorker, AFailedStepKeepsItsCause) {
  TempFolder dir;
  // The folder is named like an MP3 file so that it passes the check of the name and fails only
  // when the system is asked, with EISDIR.
  ASSERT_EQ(::mkdir((dir / "folder.mp3").c_str(), 0755), 0);
  testsupport::WriteFile(dir / "notes.txt", "text");
  RecordingHost host;
  host.files.currentFolder = dir.path();
  host.AddFile("vanished.mp3");
  host.AddFile("folder.mp3");
  host.AddFile("notes.txt");
  host.names = "a\r\nb\r\nc";
  host.Run(BatchJobKind::RenameFromList);
  // A renaming run goes on with a preview that reports as well, so the reports are filtered by
  // kind to leave one for each file.
  const std::vector<FileReport> reports = host.ReportsOf(BatchJobKind::RenameFromList);
  ASSERT_EQ(reports.size(), 3u);
  struct Row {
    Error::Code code;
    int system;
  };
  // The rows follow the order in which the files were added. Our own refusal carries no errno,
  // hence the 0.
  const Row expected[] = {{Error::Code::System, ENOENT},
                          {Error::Code::System, EISDIR},
                          {Error::Code::NotAudioFile, 0}};
  for (std::size_t i = 0; i < reports.size(); ++i) {
    SCOPED_TRACE(reports[i].path);
    EXPECT_EQ(reports[i].result.outcome, StepOutcome::Failed);
    EXPECT_EQ(reports[i].result.why.code(), expected[i].code);
    EXPECT_EQ(reports[i].result.why.System(), expected[i].system);
  }
  // The words come when asked for.
  EXPECT_EQ(reports[0].result.why.Text(), std::strerror(ENOENT));
  EXPECT_EQ(reports[2].result.why.Text(), NotAudioFile);
  // An error made with a context puts it in front of the system's words, joined by a colon and a
  // blank.
  EXPECT_EQ(Error::FromErrno(EACCES, "open the journal").Text(),
            std::string("open the journal: ") + std::strerror(EACCES));
}

// A stop asked for during a threaded tag edit: no thread starts another
// chunk, every file reported is written, every other file is as it was, and
// the reports keep the selection's order.
TEST(BatchWorker, AStopEndsAThreadedRunBetweenChunks) {
  class Host : public RecordingHost {
   public:
    // The stop is tied to the number of reports received: 0 asks for it from the first call on, 1
    // once a file is reported, and the default -1 never does.
    bool StopRequested() override { return stopAfter >= 0 && static_cast<int>(reports.size()) >= stopAfter; }
    int stopAfter = -1;
  };
  const int stops[] = {0, 1};  // before the first chunk, after the first file
  for (int stopAfter : stops) {
    SCOPED_TRACE(stopAfter);
    TempFolder dir;
    Host host;
    host.stopAfter = stopAfter;
    host.files.currentFolder = dir.path();
    // Enough files for many chunks, so that a stop after the first report can still find work not
    // yet started.
    constexpr int Files = 1500;
    const std::string old = testsupport::Id3v23Tag({{"TIT2", "old"}}, 256) + testsupport::MpegFrames(2);
    for (int i = 0; i < Files; ++i) {
      const std::string name = std::to_string(i) + ".mp3";
      testsupport::WriteFile(dir / name, old);
      host.AddFile(name);
    }
    host.tagEdit.v2Fields[V2Title] = {true, "A new title"};
    host.tagEdit.writeV2 = true;
    host.tagEdit.writeV1 = false;
    const BatchRun run = host.Run(BatchJobKind::WriteTags);
    // The count covers the files actually done, also in a run that was stopped, and not the size
    // of the selection.
    EXPECT_EQ(run.processedFiles, host.reports.size());
    // Threads that finish before the stop is seen may have done every file.
    EXPECT_EQ(run.stopped, host.reports.size() < static_cast<std::size_t>(Files));
    if (stopAfter == 0) {
      EXPECT_TRUE(run.stopped);
      EXPECT_TRUE(host.reports.empty());
    }
    // Every entry is a selected file, so a report's index is also the number in the file's name
    // and can serve as the index here.
    std::vector<char> reported(Files, 0);
    for (std::size_t r = 0; r < host.reports.size(); ++r) {
      if (r > 0) {
        // Strictly rising indices rule out a file reported twice as well as a wrong order. Gaps
        // are allowed, since a stopped run may leave files out.
        EXPECT_LT(host.reports[r - 1].fileIndex, host.reports[r].fileIndex);
      }
      EXPECT_EQ(host.reports[r].result.outcome, StepOutcome::Changed);
      reported[host.reports[r].fileIndex] = 1;
    }
    for (int i = 0; i < Files; ++i) {
      const bool written =
          testsupport::ReadFile(dir / (std::to_string(i) + ".mp3")).find("A new title") != std::string::npos;
      // The comparison works both ways: it catches a file reported but not written, and one
      // written but missing from the reports.
      EXPECT_EQ(written, reported[static_cast<std::size_t>(i)] != 0) << i;
    }
  }
}

}  // namespace
}  // namespace vorel::jobs
