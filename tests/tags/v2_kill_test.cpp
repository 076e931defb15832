// SPDX-License-Identifier: GPL-3.0-or-later
// A write of both tags is killed, or has a call fail, at each of its file
// system calls in turn, in place and by a rewrite: every time the file
// afterwards holds its old or its new content byte for byte, and after the
// recovery that the next start runs, nothing is left behind (no temporary
// file, no journal).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <climits>
#include <cstdlib>

#include "support/env.h"
#include "support/files.h"
#include "support/ogg_bytes.h"
#include "tags/tag_v2.h"
#include "v2_test_util.h"

namespace vorel::tags {
namespace {

using namespace testing;  // NOLINT: the byte builders

using testsupport::HaveStrace;

std::string RealPath(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  std::string out = real ? real : "";
  std::free(real);
  return out;
}

// Runs the tool under strace with one injection; its exit status, or -1
// when it was killed.
int RunInjected(const std::string& args, const std::string& syscall, const std::string& action,
                int n) {
  // LeakSanitizer cannot run under ptrace; a sanitized build turns it off here.
  const std::string command = "ASAN_OPTIONS=detect_leaks=0 strace -f -o /dev/null -e trace=" +
                              syscall + " -e inject=" + syscall + ":" + action +
                              ":when=" + std::to_string(n) + " '" VOREL_REWRITE_TOOL "' " + args +
                              " >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  if (status == -1 || !WIFEXITED(status)) return -1;
  const int code = WEXITSTATUS(status);
  return code >= 128 ? -1 : code;  // the shell reports a killed child as 128 + signal
}

std::string Recover() {
  std::string out;
  FILE* p = ::popen("'" VOREL_REWRITE_TOOL "' --recover", "r");
  if (!p) return "popen failed";
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
  ::pclose(p);
  return out;
}

// One write the tool makes: the file before it and the title it sets.
struct KillCase {
  const char* name;
  std::string old;
  const char* title;  // the new ID3v2 title
  // A rewrite replaces the file at once; a file changed in place halfway is
  // put back by the recovery.
  bool atomic;
};

std::string Frames() {
  return Frame3("TIT2", "\0Old title"_b) + Frame3("APIC", "\0image/png\0\x03\0\x89PNG"_b);
}

std::string OggFile(std::size_t padding, std::size_t headerSegments) {
  testsupport::OggFileLayout layout;
  layout.comments = {"TITLE=Old title", "ARTIST=A",
                   "METADATA_BLOCK_PICTURE=" + std::string(3000, 'P')};
  layout.padding = padding;
  layout.headerSegments = headerSegments;
  layout.audioPages = 3000;
  return testsupport::OggFileBytes(layout);
}

const KillCase& CaseNamed(std::string_view name) {
  static const KillCase cases[] = {
      // The new tag fits the old one's padding: written in place.
      {"in_place", Tag(3, Frames(), 2048) + Audio(300000) + V1Block(), "New title", false},
      // No padding and a longer title: the whole file is rewritten.
      {"rewrite", Tag(3, Frames()) + Audio((3 << 20) + 12345) + V1Block(), "A much longer new title", true},
      // No ID3v1 block yet: it is appended in place.
      {"v1_append", Tag(3, Frames(), 512) + Audio(5000), "New title", false},
      // An Ogg Vorbis file whose comment, over several pages, has padding:
      // the longer title moves the bytes behind it on each page, in place.
      {"ogg_in_place", OggFile(256, 4), "A longer new title", false},
      // No padding, the comment over many small pages: the header pages are
      // laid out anew and every audio page behind them renumbered.
      {"ogg_rewrite", OggFile(0, 4), "A much longer new title", true},
  };
  for (const KillCase& c : cases) {
    if (name == c.name) return c;
  }
  std::abort();
}

// The calls that are killed or failed, each at its first, second ... use.
const char* const Syscalls[] = {"write",  "pwrite64", "pwritev", "fsync",  "fdatasync", "ftruncate",
                                "linkat", "renameat", "renameat2", "rename",    "unlink",
                                "unlinkat", "openat"};

// One row: a write, and what is done to its calls. The rows run side by side
// (ctest -j), each in a folder and state folder of its own.
struct KillRow {
  const char* write;
  const char* action;  // strace's inject action
  // At least this many calls were reached and acted on.
  int minPoints;
};

void PrintTo(const KillRow& row, std::ostream* out) { *out << row.write << " " << row.action; }

class KillDuringWrite : public ::testing::TestWithParam<KillRow> {};

TEST_P(KillDuringWrite, FileIsAlwaysOldOrNewAndNothingIsLeft) {
  if (!HaveStrace()) GTEST_SKIP() << "strace is not installed";
  const KillRow& row = GetParam();
  const KillCase& c = CaseNamed(row.write);
  const bool kill = std::string(row.action) == "signal=KILL";
  TempFolder folder;
  const std::string realFolder = RealPath(folder.path());
  const std::string state = realFolder + "/state";
  const std::string music = realFolder + "/music";
  ASSERT_EQ(::mkdir(music.c_str(), 0755), 0);
  testsupport::ScopedEnv env("XDG_STATE_HOME", state.c_str());
  const std::string path = music + "/a.mp3";
  const std::string args = "'" + path + "' '" + c.title + "' 'New v1'";
  Put(path, c.old);
  ASSERT_EQ(RunInjected(args, "getpid", "retval=1", 1000), 0) << c.name;
  const std::string fresh = Slurp(path);
  ASSERT_NE(fresh, c.old);
  ASSERT_EQ(Recover(), "");

  int points = 0;
  int repaired = 0;  // recoveries that put a file back or removed a temporary
  for (const char* syscall : Syscalls) {
    for (int n = 1; n <= 64; ++n) {
      Put(path, c.old);
      const int code = RunInjected(args, syscall, row.action, n);
      const std::string at = std::string(c.name) + " " + syscall + " " + row.action + " #" +
                             std::to_string(n);
      const std::string now = Slurp(path);
      if (c.atomic || !kill) {
        EXPECT_TRUE(now == c.old || now == fresh) << at;
      }
      // A failed call is undone at once.
      if (!kill && code != 0) {
        EXPECT_EQ(now, c.old) << at;
      }
      const std::string said = Recover();
      const std::string after = Slurp(path);
      if (!said.empty()) ++repaired;
      EXPECT_TRUE(after == c.old || after == fresh) << at << ": " << said;
      EXPECT_EQ(testsupport::ListNames(music), std::vector<std::string>{"a.mp3"}) << at;
      EXPECT_TRUE(testsupport::ListNames(state + "/vorel").empty()) << at << ": " << said;
      if (code == 0) break;  // the call was not reached: this syscall is done
      ++points;
    }
  }
  EXPECT_GE(points, row.minPoints) << c.name << " " << row.action;
  // Some kills fell between the steps, and the next start mended them.
  if (kill) {
    EXPECT_GE(repaired, 1) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Writes, KillDuringWrite,
    // A kill is counted at every call. A failed call ends the write, so the
    // calls behind it are never reached; how many an error row reaches
    // depends on the build (a sanitizer's runtime makes calls of its own),
    // so it need only reach one.
    ::testing::Values(KillRow{"in_place", "signal=KILL", 10}, KillRow{"in_place", "error=EIO", 1},
                      KillRow{"in_place", "error=ENOSPC", 1}, KillRow{"rewrite", "signal=KILL", 10},
                      KillRow{"rewrite", "error=EIO", 1}, KillRow{"rewrite", "error=ENOSPC", 1},
                      KillRow{"v1_append", "signal=KILL", 10}, KillRow{"v1_append", "error=EIO", 1},
                      KillRow{"v1_append", "error=ENOSPC", 1},
                      KillRow{"ogg_in_place", "signal=KILL", 10}, KillRow{"ogg_in_place", "error=EIO", 1},
                      KillRow{"ogg_rewrite", "signal=KILL", 10}, KillRow{"ogg_rewrite", "error=EIO", 1},
                      KillRow{"ogg_rewrite", "error=ENOSPC", 1}),
    [](const ::testing::TestParamInfo<KillRow>& info) {
      std::string action = info.param.action;
      return std::string(info.param.write) + "_" + action.substr(action.find_first_of("=") + 1);
    });

}  // namespace
}  // namespace vorel::tags
