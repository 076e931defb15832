// SPDX-License-Identifier: GPL-3.0-or-later
// The journal is trusted only where it is ours and whole: a recovery skips
// a journal or folder of another user, or one that others may write, and
// names it; a damaged, forged or foreign record is reported and kept, never
// carried out; a journal being made is never taken by a recovery that runs
// at the same time; a journal far larger than memory is read in bounded
// memory; an undo that fails is reported with the journal that keeps it,
// and the next recovery finishes it.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "cli_fixture.h"
#include "support/env.h"

namespace vorel::clitest {
namespace {

using testsupport::HaveStrace;
const auto& Quote = testsupport::ShellQuote;

// Runs a shell command line; standard output and error as the result.
RunResult Sh(const std::string& line) {
  const std::string base =
      std::string(::testing::TempDir()) + "/vorel-journal-" + std::to_string(::getpid());
  const int status = std::system((line + " >" + Quote(base + ".out") + " 2>" +
                                  Quote(base + ".err")).c_str());
  RunResult r;
  r.status = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = ReadFile(base + ".out");
  r.err = ReadFile(base + ".err");
  std::remove((base + ".out").c_str());
  std::remove((base + ".err").c_str());
  return r;
}

const std::string Cli = Quote(VOREL_CLI_PATH);
// LeakSanitizer cannot run under ptrace.
const std::string Strace = "ASAN_OPTIONS=detect_leaks=0 strace -f -o /dev/null ";

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class JournalTrustTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env_ = std::make_unique<testsupport::ScopedEnv>("XDG_STATE_HOME", state.c_str());
    ASSERT_EQ(::mkdir(music.c_str(), 0755), 0);
    const V1Fields v1{"v1 title", "v1 artist", "v1 album", "2001", "note", 4, 17};
    old = Id3v23Tag({{"TIT2", "Old title"}, {"TPE1", "Artist"}}, 512) + MpegFrames(30) +
          Id3v1Block(v1);
  }

  // Runs the write that changes both tags of `path` in place (two regions),
  // killed between its two pwrites: the file is left half-written and the
  // journal that can put it back is left behind. Its path.
  std::string LeaveHalfWritten(const std::string& path) {
    WriteFile(path, old);
    const RunResult run = Sh(Strace + "-e inject=pwrite64:signal=KILL:when=2 " + Cli +
                             " write --quiet --set title=New " + Quote(path));
    EXPECT_NE(run.status, 0) << run.err;
    half = ReadFile(path);
    EXPECT_TRUE(half != old);
    std::string journal;
    for (const std::string& name : ListNames(folder)) {
      if (name.rfind("journal-", 0) == 0) journal = folder + "/" + name;
    }
    return journal;
  }

  TempFolder dir;
  const std::string state = dir / "state";
  const std::string folder = state + "/vorel";
  const std::string music = dir / "music";
  const std::string song = music + "/a.mp3";
  std::string old, half;
  std::unique_ptr<testsupport::ScopedEnv> env_;
};

// Who owns the folder and the journal, and who may write them.
TEST_F(JournalTrustTest, ARecoveryUsesOnlyAJournalAndFolderThatAreOursAlone) {
  if (!HaveStrace()) GTEST_SKIP() << "strace is not installed";
  if (!testsupport::RunningAsRoot()) GTEST_SKIP() << "giving files to another user needs root";
  struct Row {
    const char* what;
    const char* prepare;  // shell commands on $F (the folder), $J (the journal), $M (the song)
    bool asNobody;        // the recovery runs as the user nobody
    const char* names;    // the path the recovery names as skipped: folder, journal, none
  };
  const Row rows[] = {
      {"our own journal", "true", false, "none"},
      {"a folder the group may write", "chmod 0770 \"$F\"", false, "folder"},
      {"a folder anyone may write", "chmod 0703 \"$F\"", false, "folder"},
      {"a journal the group may write", "chmod 0620 \"$J\"", false, "journal"},
      {"a journal of another user", "chown 65534:65534 \"$J\"", false, "journal"},
      {"a folder of another user", "chown 65534:65534 \"$F\"", false, "folder"},
      // The journal names a file that nobody could write.
      {"root's journal, recovered by nobody",
       "chmod 0755 \"$D\" \"$D/state\" \"$F\" && chmod 0644 \"$J\" && chmod 0666 \"$M\"", true,
       "folder"},
      {"nobody's journal, recovered by root", "chown -R 65534:65534 \"$D/state\"", false,
       "folder"},
  };
  for (const Row& row : rows) {
    ASSERT_TRUE(testsupport::RemoveTree(state) || !Exists(state));
    const std::string journal = LeaveHalfWritten(song);
    ASSERT_NE(journal, "") << "no journal was left";
    const std::string bytes = ReadFile(journal);
    const std::string vars = "D=" + Quote(dir.path()) + " F=" + Quote(folder) +
                             " J=" + Quote(journal) + " M=" + Quote(song) + "; ";
    ASSERT_EQ(Sh(vars + row.prepare).status, 0) << row.what;
    const std::string recover =
        std::string(row.asNobody ? "setpriv --reuid=nobody --regid=nogroup --clear-groups " : "") +
        "env XDG_STATE_HOME=" + Quote(state) + " " + Cli + " recover";
    const RunResult r = Sh(recover);
    const std::string at = std::string(row.what) + ":\n" + r.out + r.err;
    if (std::string(row.names) == "none") {
      EXPECT_EQ(r.status, 0) << at;
      EXPECT_EQ(r.out, "vorel-cli: put back " + song + " as it was before an interrupted write\n")
          << at;
      EXPECT_TRUE(ReadFile(song) == old) << at;
      EXPECT_TRUE(ListNames(folder).empty()) << at;
      continue;
    }
    const std::string named = std::string(row.names) == "folder" ? folder : journal;
    EXPECT_EQ(r.status, 1) << at;
    EXPECT_TRUE(Contains(r.out, "skipped " + named + ": a journal")) << at;
    EXPECT_TRUE(Contains(r.out, "nothing")) << at;
    // Never carried out, never removed.
    EXPECT_TRUE(ReadFile(song) == half) << at;
    EXPECT_TRUE(ReadFile(journal) == bytes) << at;
    ASSERT_EQ(Sh("chown -R 0:0 " + Quote(state) + " && chmod -R go-w " + Quote(state)).status, 0);
  }
}

// The journal's bytes changed after the run left it: each damage is
// reported, nothing of the damaged record is carried out, and the journal
// is kept (and reported again by the next recovery).
TEST_F(JournalTrustTest, ADamagedOrForeignRecordIsReportedAndKeptNeverCarriedOut) {
  if (!HaveStrace()) GTEST_SKIP() << "strace is not installed";
  // The header is 80 bytes; the first record's head (magic, epoch, length)
  // 16 more, its payload behind.
  constexpr std::size_t Header = 80;
  const std::string other = music + "/b.mp3";
  struct Row {
    const char* what;
    std::function<std::string(const std::string& journal, const std::string& foreign)> damage;
    const char* says;
  };
  const Row rows[] = {
      {"a byte of the old bytes changed",
       [](std::string j, const std::string&) {
         j[j.size() - 60] ^= 0x20;
         return j;
       },
       "a record that fails its check"},
      {"the path of the file changed",
       [](std::string j, const std::string&) {
         const std::size_t at = j.find("/b.mp3");
         if (at != std::string::npos) j[at + 1] = 'a';
         return j;
       },
       "a record that fails its check"},
      {"a record of another journal behind this header",
       [](const std::string& j, const std::string& foreign) {
         return j.substr(0, Header) + foreign.substr(Header);
       },
       "a record that fails its check"},
      {"the record's length past any run's",
       [](std::string j, const std::string&) {
         j.replace(Header + 12, 4, "\xff\xff\xff\x7f", 4);
         return j;
       },
       "a record longer than any run writes"},
      {"cut in the middle of its record",
       [](const std::string& j, const std::string&) { return j.substr(0, Header + 100); },
       "a record cut short"},
      {"a byte of the key changed",
       [](std::string j, const std::string&) {
         j[20] ^= 1;
         return j;
       },
       "its header is damaged"},
      {"a journal of an older version",
       [](std::string j, const std::string&) {
         j.replace(0, 8, "VORELJ2\n");
         return j;
       },
       "a journal of an older version"},
  };
  for (const Row& row : rows) {
    ASSERT_TRUE(testsupport::RemoveTree(state) || !Exists(state));
    // A journal of another run (of another key), for the foreign record.
    const std::string foreignPath = LeaveHalfWritten(song);
    ASSERT_NE(foreignPath, "") << "no journal was left";
    const std::string foreign = ReadFile(foreignPath);
    ASSERT_EQ(::unlink(foreignPath.c_str()), 0);
    WriteFile(song, old);
    const std::string journal = LeaveHalfWritten(other);
    ASSERT_NE(journal, "") << "no journal was left";
    WriteFile(journal, row.damage(ReadFile(journal), foreign));
    const std::string name = journal.substr(folder.size() + 1);
    for (int again = 0; again < 2; ++again) {
      const RunResult r = RunCli({"recover"});
      const std::string at = std::string(row.what) + " #" + std::to_string(again) + ":\n" + r.out;
      EXPECT_EQ(r.status, 1) << at;
      EXPECT_TRUE(Contains(r.out, "did not carry out all of the journal ")) << at;
      EXPECT_TRUE(Contains(r.out, row.says)) << at;
      EXPECT_TRUE(Contains(r.out, "the journal is kept as " + folder + "/unrecovered-" + name))
          << at;
      EXPECT_FALSE(Contains(r.out, "put back")) << at;
      EXPECT_TRUE(ReadFile(other) == half) << at;
      EXPECT_TRUE(ReadFile(song) == old) << at;
      EXPECT_EQ(ListNames(folder), std::vector<std::string>{"unrecovered-" + name}) << at;
    }
  }
}

// A recovery started at each step of a journal's making (the step slowed
// down) leaves that journal alone: the run, killed afterwards in the middle
// of its write, still has its journal, and the next recovery puts the file
// back. Where the file system has no unnamed files, the journal is made
// under a name of its own, locked and renamed; a kill before the rename
// leaves nothing a recovery does not clear.
TEST_F(JournalTrustTest, ARecoveryDuringTheJournalsMakingLeavesItWhole) {
  if (!HaveStrace()) GTEST_SKIP() << "strace is not installed";
  // The calls counted in the writing thread. The unnamed file: flock #2
  // (#1 locks the song), the header's pwritev and fdatasync, the link.
  // Made under a name: the calls on the folder and the song only (-P), of
  // which openat #4 makes the unnamed file (#1 and #2 open the song, #3
  // the folder) and fails as where unnamed files are not supported.
  const std::string slow = "delay_enter=800000:when=1";
  const std::string named = "-P " + Quote(folder) + " -P " + Quote(song) +
                            " -e inject=openat:error=EOPNOTSUPP:when=4 ";
  struct Row {
    const char* what;
    std::string inject;
  };
  const Row rows[] = {
      {"locking the unnamed journal", "-e inject=flock:delay_enter=800000:when=2 "},
      {"writing its header", "-e inject=pwritev:" + slow + " "},
      {"syncing its header", "-e inject=fdatasync:" + slow + " "},
      {"linking it", "-e inject=linkat:delay_exit=800000:when=1 "},
      {"before renaming the named journal", named + "-e inject=renameat2:" + slow + " "},
      {"after renaming it", named + "-e inject=renameat2:delay_exit=800000:when=1 "},
  };
  const std::string trace = dir / "trace";
  for (const Row& row : rows) {
    ASSERT_TRUE(testsupport::RemoveTree(state) || !Exists(state));
    ASSERT_EQ(::mkdir(state.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    WriteFile(song, old);
    const RunResult race =
        Sh("ASAN_OPTIONS=detect_leaks=0 strace -f -o " + Quote(trace) + " " + row.inject +
           "-e inject=pwrite64:signal=KILL:when=2 " + Cli + " write --quiet --set title=New " +
           Quote(song) + " >/dev/null 2>&1 & writer=$!; sleep 0.3; " + Cli +
           " recover; s=$?; wait $writer; exit $s");
    EXPECT_EQ(race.status, 0) << row.what << ": " << race.out << race.err;
    EXPECT_EQ(race.out, "") << row.what;
    EXPECT_EQ(Contains(ReadFile(trace), ".vj.tmp"), Contains(row.inject, "EOPNOTSUPP"))
        << row.what << ": the journal was not made the way the row says";
    const RunResult after = RunCli({"recover"});
    EXPECT_EQ(after.out, "vorel-cli: put back " + song + " as it was before an interrupted write\n")
        << row.what;
    EXPECT_TRUE(ReadFile(song) == old) << row.what;
    EXPECT_TRUE(ListNames(folder).empty()) << row.what;
  }
  // Killed before the named journal is renamed into place.
  WriteFile(song, old);
  (void)Sh(Strace + named + "-e inject=renameat2:signal=KILL:when=1 " + Cli +
           " write --quiet --set title=New " + Quote(song));
  ASSERT_EQ(ListNames(folder).size(), 1u);
  const RunResult after = RunCli({"recover"});
  EXPECT_EQ(after.status, 0) << after.out;
  EXPECT_EQ(after.out, "");
  EXPECT_TRUE(ReadFile(song) == old);
  EXPECT_TRUE(ListNames(folder).empty());
}

// Sanitizers reserve far more address space than the limit allows.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool Sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif
#else
constexpr bool Sanitized = false;
#endif

// A journal of 3 GB (sparse) behind its records, and one whose next record
// claims more than any run writes, recovered with 512 MB of address space.
TEST_F(JournalTrustTest, AHugeJournalIsRecoveredInBoundedMemory) {
  if (!HaveStrace()) GTEST_SKIP() << "strace is not installed";
  if (Sanitized) GTEST_SKIP() << "a sanitizer needs more address space than the limit";
  struct Row {
    const char* what;
    bool claim;  // a record head of this epoch that claims 2 GB stands behind the records
  };
  for (const Row& row : {Row{"zeros behind the records", false},
                         Row{"a record that claims 2 GB", true}}) {
    ASSERT_TRUE(testsupport::RemoveTree(state) || !Exists(state));
    const std::string journal = LeaveHalfWritten(song);
    ASSERT_NE(journal, "") << "no journal was left";
    if (row.claim) {
      std::string bytes = ReadFile(journal);
      // The first record's magic and epoch, and a length of 2 GB.
      bytes += bytes.substr(80, 12) + std::string("\0\0\0\x80", 4);
      WriteFile(journal, bytes);
    }
    ASSERT_EQ(::truncate(journal.c_str(), off_t{3} << 30), 0);
    const RunResult r =
        Sh("ulimit -v 524288 && XDG_STATE_HOME=" + Quote(state) + " " + Cli + " recover");
    const std::string at = std::string(row.what) + ":\n" + r.out + r.err;
    EXPECT_EQ(r.status, row.claim ? 1 : 0) << at;
    EXPECT_TRUE(Contains(r.out, "put back " + song)) << at;
    EXPECT_EQ(Contains(r.out, "a record longer than any run writes"), row.claim) << at;
    EXPECT_TRUE(ReadFile(song) == old) << at;
  }
}

// An undo that fails (the disk gives EIO) is reported with the journal that
// keeps the old bytes; the next recovery, with the disk back, finishes it.
TEST_F(JournalTrustTest, AnUndoThatFailsIsReportedAndFinishedByTheNextRecovery) {
  if (!HaveStrace()) GTEST_SKIP() << "strace is not installed";
  // The recovery's own writes fail.
  LeaveHalfWritten(song);
  const RunResult failed = Sh(Strace + "-e inject=pwrite64:error=EIO " + Cli + " recover");
  EXPECT_EQ(failed.status, 1) << failed.out << failed.err;
  EXPECT_TRUE(Contains(failed.out, "left " + song + " alone after an interrupted write: cannot "
                                   "put it back: Input/output error; the journal is kept as " +
                                   folder + "/unrecovered-journal-"))
      << failed.out;
  EXPECT_TRUE(ReadFile(song) != old);
  RunResult again = RunCli({"recover"});
  EXPECT_EQ(again.status, 0) << again.out;
  EXPECT_EQ(again.out, "vorel-cli: put back " + song + " as it was before an interrupted write\n");
  EXPECT_TRUE(ReadFile(song) == old);
  EXPECT_TRUE(ListNames(folder).empty());

  // The run's second region fails, and so does its undo of the first.
  const RunResult run = Sh(Strace + "-e inject=pwrite64:error=EIO:when=2+ " + Cli +
                           " write --quiet --set title=New " + Quote(song));
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_TRUE(Contains(run.err, "Input/output error (the file could not be put back yet; the "
                                "journal " + folder + "/journal-"))
      << run.err;
  EXPECT_TRUE(Contains(run.err, "keeps its old bytes for the next start")) << run.err;
  again = RunCli({"recover"});
  EXPECT_EQ(again.status, 0) << again.out;
  EXPECT_EQ(again.out, "vorel-cli: put back " + song + " as it was before an interrupted write\n");
  EXPECT_TRUE(ReadFile(song) == old);
  EXPECT_TRUE(ListNames(folder).empty());
}

// A full disk under the journal is reported as the journal's, by its path.
TEST_F(JournalTrustTest, AFullJournalDiskIsNamedAsTheJournals) {
  if (!HaveStrace()) GTEST_SKIP() << "strace is not installed";
  WriteFile(song, old);
  const RunResult header =
      Sh(Strace + "-e inject=pwritev:error=ENOSPC:when=1 " + Cli + " write --set title=New " +
         Quote(song));
  EXPECT_EQ(header.status, 1);
  EXPECT_TRUE(Contains(header.err, "cannot make the journal in " + folder +
                                       ": No space left on device"))
      << header.err;
  const RunResult record =
      Sh(Strace + "-e inject=pwritev:error=ENOSPC:when=2 " + Cli + " write --set title=New " +
         Quote(song));
  EXPECT_EQ(record.status, 1);
  EXPECT_TRUE(Contains(record.err, "cannot write the journal " + folder + "/journal-"))
      << record.err;
  EXPECT_TRUE(Contains(record.err, ": No space left on device")) << record.err;
  EXPECT_TRUE(ReadFile(song) == old);
  EXPECT_TRUE(ListNames(folder).empty());
}

// The superuser rewrites a file of another user, killed once the temporary
// has its name: the temporary, given to the file's owner, is still known
// as ours and removed.
TEST_F(JournalTrustTest, TheSuperusersTemporaryGivenToTheOwnerIsRemovedAfterAKill) {
  if (!HaveStrace()) GTEST_SKIP() << "strace is not installed";
  if (!testsupport::RunningAsRoot()) GTEST_SKIP() << "giving files to another user needs root";
  const std::string unpadded = Id3v23Tag({{"TIT2", "Old"}}, 0) + MpegFrames(30);
  WriteFile(song, unpadded);
  ASSERT_EQ(::chown(song.c_str(), 65534, 65534), 0);
  const RunResult killed = Sh(Strace + "-e inject=renameat:signal=KILL:when=1 -e inject=renameat2:"
                              "signal=KILL:when=1 " + Cli +
                              " write --quiet --set 'title=A much longer title' " + Quote(song));
  EXPECT_NE(killed.status, 0);
  ASSERT_EQ(ListNames(music).size(), 2u) << "no temporary was left to recover";
  const RunResult r = RunCli({"recover"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(Contains(r.out, "removed " + music + "/.vorel-")) << r.out;
  EXPECT_EQ(ListNames(music), std::vector<std::string>{"a.mp3"});
  EXPECT_TRUE(ReadFile(song) == unpadded);
  EXPECT_TRUE(ListNames(folder).empty());
}

// What a test adds to a state folder outside its own temporary folder (the
// superuser's real one) is removed again when it ends, passed or failed:
// a journal left there would be recovered by the next program run.
class AddedNamesRemoved {
 public:
  explicit AddedNamesRemoved(std::vector<std::string> folders) : folders_(std::move(folders)) {
    for (const std::string& folder : folders_) before_.push_back(ListNames(folder));
  }
  ~AddedNamesRemoved() {
    for (std::size_t i = 0; i < folders_.size(); ++i) {
      for (const std::string& name : ListNames(folders_[i])) {
        if (std::find(before_[i].begin(), before_[i].end(), name) == before_[i].end()) {
          std::error_code ignored;
          std::filesystem::remove(folders_[i] + "/" + name, ignored);
        }
      }
    }
  }
  AddedNamesRemoved(const AddedNamesRemoved&) = delete;
  AddedNamesRemoved& operator=(const AddedNamesRemoved&) = delete;

 private:
  std::vector<std::string> folders_;
  std::vector<std::vector<std::string>> before_;
};

// The superuser started with a user's HOME (sudo -E): its journal goes to
// its own home, never into the user's folders, and the user's journals
// there are named and left alone.
TEST_F(JournalTrustTest, TheSuperuserWithAUsersHomeKeepsItsJournalInItsOwnHome) {
  if (!HaveStrace()) GTEST_SKIP() << "strace is not installed";
  if (!testsupport::RunningAsRoot()) GTEST_SKIP() << "giving files to another user needs root";
  const struct passwd* pw = ::getpwuid(0);
  ASSERT_NE(pw, nullptr);
  const std::string own = std::string(pw->pw_dir) + "/.local/state/vorel";
  auto journals = [](const std::string& folder) {
    std::vector<std::string> found;
    for (const std::string& name : ListNames(folder)) {
      if (name.find("journal-") != std::string::npos) found.push_back(name);
    }
    return found;
  };
  if (!journals(own).empty()) GTEST_SKIP() << own << " holds journals of its own";
  const AddedNamesRemoved cleanUp({own, own + "/undo"});  // the runs' undo records too
  const std::string home = dir / "home";
  const std::string users = home + "/.local/state/vorel";
  const std::string theirs = users + "/journal-1-0123456789abcdef.vj";
  ASSERT_EQ(Sh("mkdir -p " + Quote(users) + " && echo left > " + Quote(theirs) +
               " && chmod 0755 " + Quote(dir.path()) + " && chown -R 65534:65534 " + Quote(home))
                .status,
            0);
  const std::string fresh = dir / "fresh";  // a user's home without a state folder yet
  ASSERT_EQ(::mkdir(fresh.c_str(), 0755), 0);
  ASSERT_EQ(::chown(fresh.c_str(), 65534, 65534), 0);
  const testsupport::ScopedEnv noState("XDG_STATE_HOME", nullptr);
  {
    const testsupport::ScopedEnv freshHome("HOME", fresh.c_str());
    WriteFile(song, old);
    const RunResult written = RunCli({"write", "--quiet", "--set", "title=New", song});
    EXPECT_EQ(written.status, 0) << written.err;
    EXPECT_TRUE(ListNames(fresh).empty());
  }
  const testsupport::ScopedEnv userHome("HOME", home.c_str());
  const std::string journal = LeaveHalfWritten(song);
  EXPECT_EQ(journal, "");  // none in the user's folder
  EXPECT_EQ(journals(users), std::vector<std::string>{"journal-1-0123456789abcdef.vj"});
  EXPECT_EQ(journals(own).size(), 1u);
  const RunResult r = RunCli({"recover"});
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(Contains(r.out, "skipped " + users + ": a journal folder that is not ours: it "
                                                   "belongs to another user (65534)"))
      << r.out;
  EXPECT_TRUE(Contains(r.out, "put back " + song)) << r.out;
  EXPECT_TRUE(ReadFile(song) == old);
  EXPECT_TRUE(journals(own).empty());
  EXPECT_EQ(ReadFile(theirs), "left\n");
}

}  // namespace
}  // namespace vorel::clitest
