// The rewrite is killed at each of its write calls in turn (and at its
// fsync and rename): every time the file afterwards holds its old or its
// new content byte for byte.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <climits>
#include <cstdlib>

#include "tags/tag_v2.h"
#include "v2_test_util.h"

namespace vorel::tags {
namespace {

using namespace testing;  // NOLINT: the byte builders

bool HaveStrace() { return std::system("strace -V >/dev/null 2>&1") == 0; }

// Runs the rewrite tool on `path` under strace, counting for the injection
// only the calls on `traced` (the temporary file, or the folder): the
// program's other writes (a sanitizer's, say) do not shift the count.
// True when the tool ran to its end with success.
bool RunKilled(const std::string& path, const std::string& traced, const std::string& inject) {
  // LeakSanitizer cannot run under ptrace; a sanitized build turns it off here.
  const std::string command = "ASAN_OPTIONS=detect_leaks=0 strace -f -o /dev/null -P '" + traced +
                              "' -e trace=write,fsync,rename -e inject=" + inject + " '" VOREL_REWRITE_TOOL
                              "' '" + path + "' 'New title' 2>/dev/null";
  const int status = std::system(command.c_str());
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(KillDuringRewrite, FileIsAlwaysOldOrNew) {
  if (!HaveStrace()) GTEST_SKIP() << "strace is not installed";
  TempFolder folder;
  char* real = ::realpath(folder.path().c_str(), nullptr);
  ASSERT_NE(real, nullptr);
  const std::string realFolder = real;
  std::free(real);
  const std::string path = realFolder + "/a.mp3";
  const std::string temporary = path + "~";
  // Audio of several copy buffers, so that the copy takes several writes.
  const std::string old = Tag(3, Frame3("TIT2", "\0Old title"_b) +
                                     Frame3("APIC", "\0image/png\0\x03\0\x89PNG"_b), 512) +
                          Audio((3 << 20) + 12345) + V1Block();
  Put(path, old);
  const std::string command = "'" VOREL_REWRITE_TOOL "' '" + path + "' 'New title'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string fresh = Slurp(path);
  ASSERT_NE(fresh, old);

  int kills = 0;
  bool finished = false;
  for (int n = 1; n <= 16 && !finished; ++n) {
    Put(path, old);
    finished = RunKilled(path, temporary, "write:signal=KILL:when=" + std::to_string(n));
    const std::string now = Slurp(path);
    EXPECT_TRUE(now == old || now == fresh) << "killed at write " << n;
    if (finished) {
      EXPECT_EQ(now, fresh);
    } else {
      EXPECT_EQ(now, old) << "killed at write " << n;
      ++kills;
    }
  }
  EXPECT_TRUE(finished);
  EXPECT_GE(kills, 4);  // the tag and at least three pieces of the copy
  EXPECT_LE(kills, 8);

  // Killed before the rename the old content stays; killed at the folder's
  // fsync, after the rename, the new content is there.
  const struct {
    const char* inject;
    bool onFolder;
    bool fresh;
  } later[] = {{"fsync:signal=KILL:when=1", false, false},
               {"rename:signal=KILL:when=1", false, false},
               {"fsync:signal=KILL:when=1", true, true}};
  for (const auto& k : later) {
    Put(path, old);
    EXPECT_FALSE(RunKilled(path, k.onFolder ? realFolder : temporary, k.inject)) << k.inject;
    EXPECT_EQ(Slurp(path), k.fresh ? fresh : old) << k.inject;
  }
}

}  // namespace
}  // namespace vorel::tags
