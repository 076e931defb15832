// SPDX-License-Identifier: GPL-3.0-or-later
// A write keeps what the file has besides its content (owner, group,
// permission bits, extended attributes, ACLs, hard links), and another
// program's change in the middle of a write is never overwritten: the
// rewrite's swap and the in-place write are slowed down with strace while
// another program renames or edits the file.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <thread>

#include "support/env.h"
#include "support/files.h"
#include "support/outcome.h"
#include "tags/tag_file.h"
#include "tags/tag_v2.h"
#include "v2_test_util.h"
#include "support/writes.h"

namespace vorel::tags {
namespace {

using namespace testing;  // NOLINT: the byte builders

bool Have(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// What the command prints on its standard output.
std::string Output(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return "popen failed";
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
  ::pclose(p);
  return out;
}

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

std::string RealPath(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  std::string out = real ? real : "";
  std::free(real);
  return out;
}

ino_t InodeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Everything about a file but its content and inode, as the system's tools
// show it: owner, group, mode and link count, ACL, extended attributes.
std::string Identity(const std::string& path) {
  const std::string q = Quoted(path);
  return Output("stat -c '%U %G %a %h' " + q + "; getfacl -p -c " + q +
                " 2>&1; getfattr -d -m - --absolute-names " + q + " 2>&1 | grep -v '^#'");
}

// Needs a rewrite: no padding, and the new title is longer.
const std::string OldFile = Tag(3, Frame3("TIT2", "\0Old"_b)) + Audio(60000) + V1Block();
constexpr const char* NewTitle = "A much longer new title";
// Written in place: the new title fits the padding.
const std::string PaddedFile = Tag(3, Frame3("TIT2", "\0Old"_b), 2048) + Audio(60000) + V1Block();

class WriteKeepsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = RealPath(folder_.path());
    ASSERT_EQ(::chmod(root_.c_str(), 0755), 0);
    music_ = root_ + "/music";
    state_ = root_ + "/state";
    nobodyState_ = root_ + "/nobody-state";
    ASSERT_EQ(::mkdir(music_.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(music_.c_str(), 0777), 0);
    ASSERT_EQ(::mkdir(state_.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(nobodyState_.c_str(), 0700), 0);
    if (::geteuid() == 0) {
      ASSERT_EQ(::chown(nobodyState_.c_str(), 65534, 65534), 0);
    }
    path_ = music_ + "/a.mp3";
  }

  // The tool writing the new title; its exit code and what it said.
  int Write(const std::string& as, std::string& said, const std::string& state = {}) {
    const std::string prefix = as.empty() ? "" : "setpriv " + as + " ";
    const std::string journal = !state.empty() ? state : as.empty() ? state_ : nobodyState_;
    said = Output("XDG_STATE_HOME=" + Quoted(journal) + " " + prefix +
                  "'" VOREL_REWRITE_TOOL "' " + Quoted(path_) + " " + Quoted(NewTitle) +
                  " 2>&1; echo rc=$?");
    const auto rc = said.rfind("rc=");
    return rc == std::string::npos ? -1 : std::atoi(said.c_str() + rc + 3);
  }

  testing::TempFolder folder_;
  std::string root_, music_, state_, nobodyState_, path_;
};

constexpr const char* AsNobody = "--reuid=nobody --regid=nogroup --clear-groups";

TEST_F(WriteKeepsTest, OwnerModeAttributesAclsAndLinks) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give files away";
  if (!Have("setfacl") || !Have("setfattr")) GTEST_SKIP() << "needs the acl and attr tools";
  const struct Row {
    const char* name;
    std::string setup;  // a shell command; $f is the file, $d its folder
    const char* as;     // the user that writes (setpriv options), or root
    bool inPlace;       // written into its own inode rather than replaced
  } rows[] = {
      // The ACL's mask is not the group bits of a new file's mode.
      {"acl_and_xattr",
       "chmod 0640 \"$f\" && setfacl -m u:nobody:rw,m::r \"$f\" && "
       "setfattr -n user.note -v 'kept' \"$f\"",
       "", false},
      // The folder's default ACL must not reach the new file.
      {"folder_default_acl", "chmod 0644 \"$f\" && setfacl -d -m u:nobody:rwx \"$d\"", "", false},
      {"owner_kept_by_root", "chown nobody:nogroup \"$f\" && chmod 0604 \"$f\"", "", false},
      {"setgid_bit", "chown nobody:nogroup \"$f\" && chmod 02664 \"$f\"", "", false},
      // Both names keep one file with the new content.
      {"hard_link", "ln \"$f\" \"$d/b.mp3\"", "", true},
      // An ordinary user cannot give a new file root's owner.
      {"owner_not_kept_by_user", "chmod 0666 \"$f\"", AsNobody, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_EQ(std::system(("rm -f " + Quoted(music_) + "/* && setfacl -b " + Quoted(music_)).c_str()),
              0);
    Put(path_, OldFile);
    ASSERT_EQ(std::system(("f=" + Quoted(path_) + " d=" + Quoted(music_) + "; " + r.setup).c_str()),
              0);
    const std::string before = Identity(path_);
    const ino_t inode = InodeOf(path_);
    std::string said;
    EXPECT_EQ(Write(r.as, said), 0) << said;
    const std::string now = Slurp(path_);
    EXPECT_NE(now.find(NewTitle), std::string::npos);
    EXPECT_EQ(now.substr(now.size() - 60000 - 128), OldFile.substr(OldFile.size() - 60000 - 128));
    EXPECT_EQ(Identity(path_), before);
    EXPECT_EQ(InodeOf(path_) == inode, r.inPlace);
    if (std::string(r.name) == "hard_link") {
      EXPECT_EQ(Slurp(music_ + "/b.mp3"), now);
    }
  }
}

TEST_F(WriteKeepsTest, WithoutAJournalAFileThatANewFileCannotReplaceFails) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give files away";
  // A state folder that nobody may not write: no journal.
  const std::string closed = root_ + "/closed";
  ASSERT_EQ(::mkdir(closed.c_str(), 0755), 0);
  const struct Row {
    const char* name;
    std::string setup;
    const char* as;
    const char* reason;
  } rows[] = {
      {"hard_link", "ln \"$f\" \"$d/b.mp3\" && chmod 0666 \"$f\"", AsNobody, "it has 2 hard links"},
      {"owner", "chmod 0666 \"$f\"", AsNobody, "its owner cannot be kept"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_EQ(std::system(("rm -f " + Quoted(music_) + "/*").c_str()), 0);
    Put(path_, OldFile);
    ASSERT_EQ(std::system(("f=" + Quoted(path_) + " d=" + Quoted(music_) + "; " + r.setup).c_str()),
              0);
    const ino_t inode = InodeOf(path_);
    std::string said;
    EXPECT_EQ(Write(r.as, said, closed), 1) << said;
    EXPECT_NE(said.find(r.reason), std::string::npos) << said;
    EXPECT_EQ(Slurp(path_), OldFile);
    EXPECT_EQ(InodeOf(path_), inode);
  }
}

// A full disk is named by where it is mounted, for a rewrite and for a
// write in place (an ID3v1 block appended) alike.
TEST_F(WriteKeepsTest, AFullDiskIsNamed) {
  const std::string disk = root_ + "/small";
  ASSERT_EQ(::mkdir(disk.c_str(), 0700), 0);
  if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=128k") != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs here";
  }
  struct Unmount {
    std::string at;
    ~Unmount() { ::umount(at.c_str()); }
  } unmount{disk};
  const std::string path = disk + "/a.mp3";
  const struct {
    const char* name;
    std::string old;
    bool v1;  // also write an ID3v1 tag (appended in place)
  } rows[] = {
      {"rewrite", OldFile, false},
      // Just filling its last block: the ID3v1 block needs a new one.
      {"in_place", PaddedFile.substr(0, PaddedFile.size() - 128) +
                       std::string(8192 - (PaddedFile.size() - 128) % 4096, '\0'), true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_EQ(std::system(("rm -f " + Quoted(disk) + "/*").c_str()), 0);
    Put(path, r.old);
    // Whatever room is left goes to another file.
    ASSERT_NE(std::system(("cat /dev/zero > " + Quoted(disk + "/filler") + " 2>/dev/null").c_str()),
              -1);
    TagFileEdit edit;
    ASSERT_TRUE(edit.Open(path, {}));
    SetTagText(edit.v2, SlotTitle, r.v1 ? "New" : NewTitle);
    edit.v1.title = "New";
    Error why;
    EXPECT_FALSE(testsupport::Done(
        edit.Commit(TagFileEdit::Change::Write,
                    r.v1 ? TagFileEdit::Change::Write : TagFileEdit::Change::Keep,
                    testsupport::Writes()),
        &why));
    EXPECT_EQ(why.System(), ENOSPC) << why;
    EXPECT_EQ(why.Context(), "the disk at " + disk + " is full");
    EXPECT_EQ(Slurp(path), r.old);
  }
}

// ---- another program at work during the write ----------------------------------

using testsupport::HaveStrace;

// Waits (up to 10 s) until `ready` holds.
bool WaitFor(const std::function<bool()>& ready) {
  for (int i = 0; i < 1000; ++i) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

bool FolderHas(const std::string& folder, const std::function<bool(const std::string&)>& match) {
  for (const std::string& name : testsupport::ListNames(folder)) {
    if (match(folder + "/" + name)) return true;
  }
  return false;
}

struct RaceRow {
  const char* name;
  std::string old;  // the file before
  // The call that is slowed, and when the other program acts: once the
  // call is reached (`reached`, given the folders) and then `settle` ms.
  const char* syscall;
  std::function<bool(const std::string& music, const std::string& state)> reached;
  // What the other program does to the file; returns what it leaves.
  std::function<std::string(const std::string& path)> act;
};

// One row of the table below per test, so that ctest runs them side by side
// (each waits out a held-up call of a second or more).
class WriteRaceTest : public WriteKeepsTest, public ::testing::WithParamInterface<int> {};
constexpr const char* RaceNames[] = {"rename_during_swap", "edit_during_swap",
                                     "edit_during_journal_sync", "truncate_during_journal_sync",
                                     "rename_during_journal_sync"};

TEST_P(WriteRaceTest, AnotherProgramsChangeDuringTheWriteIsKept) {
  if (!HaveStrace()) GTEST_SKIP() << "strace is not installed";
  auto temporaryNamed = [](const std::string& music, const std::string&) {
    return FolderHas(music, [](const std::string& p) { return p.find("/.vorel-") != std::string::npos; });
  };
  // The journal holds the write's record: its sync is under way.
  auto journalRecorded = [](const std::string&, const std::string& state) {
    return FolderHas(state + "/vorel", [](const std::string& p) {
      return testsupport::FileSize(p) > 16;
    });
  };
  auto renameOver = [this](const std::string& path) {
    const std::string other = Tag(3, Frame3("TIT2", "\0Other file"_b)) + Audio(1000);
    Put(music_ + "/other", other);
    EXPECT_EQ(::rename((music_ + "/other").c_str(), path.c_str()), 0);
    return other;
  };
  auto editInPlace = [](const std::string& path) {
    // As another tagger does: same length, new title bytes.
    std::string now = Slurp(path);
    now.replace(21, 3, "Mid");
    FILE* f = std::fopen(path.c_str(), "r+b");
    std::fwrite(now.data(), 1, now.size(), f);
    std::fclose(f);
    return now;
  };
  auto truncate = [](const std::string& path) {
    EXPECT_EQ(::truncate(path.c_str(), 20000), 0);
    return Slurp(path);
  };
  const RaceRow rows[] = {
      {RaceNames[0], OldFile, "renameat2", temporaryNamed, renameOver},
      {RaceNames[1], OldFile, "renameat2", temporaryNamed, editInPlace},
      {RaceNames[2], PaddedFile, "fdatasync", journalRecorded, editInPlace},
      {RaceNames[3], PaddedFile, "fdatasync", journalRecorded, truncate},
      {RaceNames[4], PaddedFile, "fdatasync", journalRecorded, renameOver},
  };
  static_assert(std::size(rows) == std::size(RaceNames));
  {
    const RaceRow& r = rows[GetParam()];
    SCOPED_TRACE(r.name);
    ASSERT_EQ(std::system(("rm -rf " + Quoted(music_) + "/* " + Quoted(state_) + "/*").c_str()), 0);
    Put(path_, r.old);
    const std::string command = "ASAN_OPTIONS=detect_leaks=0 XDG_STATE_HOME=" + Quoted(state_) +
                                " strace -f -o /dev/null -e trace=" + r.syscall +
                                " -e inject=" + r.syscall +
                                ":delay_enter=1500000 '" VOREL_REWRITE_TOOL "' " + Quoted(path_) +
                                " " + Quoted(NewTitle) + " 2>&1; echo rc=$?";
    FILE* tool = ::popen(command.c_str(), "r");
    ASSERT_NE(tool, nullptr);
    const bool reached = WaitFor([&] { return r.reached(music_, state_); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::string left = r.act(path_);
    std::string said;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, tool)) said += buffer;
    ::pclose(tool);
    ASSERT_TRUE(reached) << said;
    EXPECT_NE(said.find("changed by another program"), std::string::npos) << said;
    EXPECT_NE(said.find("rc=1"), std::string::npos) << said;
    EXPECT_EQ(Slurp(path_), left);
    const std::string recovered = Output("XDG_STATE_HOME=" + Quoted(state_) +
                                         " '" VOREL_REWRITE_TOOL "' --recover");
    EXPECT_EQ(recovered, "");
    EXPECT_EQ(Slurp(path_), left);
    EXPECT_EQ(testsupport::ListNames(music_), std::vector<std::string>{"a.mp3"});
  }
}

INSTANTIATE_TEST_SUITE_P(Races, WriteRaceTest, ::testing::Range(0, static_cast<int>(std::size(RaceNames))),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(RaceNames[info.param]);
                         });

// Where the file system cannot swap two names (renameat2 refused, as on
// network shares), the rewrite checks the file right before a plain rename:
// it still keeps what the file had, and a rename of the file by another
// program in that window is reported, not taken for success.
TEST_F(WriteKeepsTest, WithoutASwapTheRewriteChecksRightBeforeItsRename) {
  if (!HaveStrace()) GTEST_SKIP() << "strace is not installed";
  if (!Have("setfattr")) GTEST_SKIP() << "needs the attr tools";
  auto run = [&](const std::string& more) {
    return "ASAN_OPTIONS=detect_leaks=0 XDG_STATE_HOME=" + Quoted(state_) +
           " strace -f -o /dev/null -e inject=renameat2:error=EINVAL " + more + " '" VOREL_REWRITE_TOOL
           "' " + Quoted(path_) + " " + Quoted(NewTitle) + " 2>&1; echo rc=$?";
  };
  Put(path_, OldFile);
  ASSERT_EQ(std::system(("chmod 0640 " + Quoted(path_) + " && setfattr -n user.note -v kept " +
                         Quoted(path_)).c_str()),
            0);
  const std::string before = Identity(path_);
  std::string said = Output(run(""));
  EXPECT_NE(said.find("rc=0"), std::string::npos) << said;
  EXPECT_NE(Slurp(path_).find(NewTitle), std::string::npos);
  EXPECT_EQ(Identity(path_), before);

  // Renamed away while the rename is held up.
  Put(path_, OldFile);
  FILE* tool = ::popen(run("-e inject=rename,renameat:delay_enter=1500000").c_str(), "r");
  ASSERT_NE(tool, nullptr);
  const bool reached = WaitFor([&] {
    return FolderHas(music_, [](const std::string& p) { return p.find("/.vorel-") != std::string::npos; });
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(::rename(path_.c_str(), (music_ + "/moved.mp3").c_str()), 0);
  said.clear();
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, tool)) said += buffer;
  ::pclose(tool);
  ASSERT_TRUE(reached) << said;
  EXPECT_NE(said.find("changed by another program"), std::string::npos) << said;
  EXPECT_NE(said.find("rc=1"), std::string::npos) << said;
  EXPECT_EQ(Slurp(music_ + "/moved.mp3"), OldFile);
}

}  // namespace
}  // namespace vorel::tags
