// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "config/settings_store.h"
#include "tests/support/files.h"
#include "support/outcome.h"

namespace vorel::config {
namespace {

using testsupport::ListNames;
using testsupport::ReadFile;
using testsupport::RunAsNobodyText;
using testsupport::TempFolder;
using testsupport::WriteFile;

// Puts the settings store in front of obstacles and of other writers. The SettingsFailure tests
// place a folder, a FIFO, missing rights or a size limit in its way and expect three things: reads
// fall back to defaults, a refused write names its cause, and the old file stays byte for byte as
// it was. The SettingsCache tests keep one store alive while the file changes behind it, so a
// stale copy would show. kOld is the content to be preserved; its width of 700 differs from the
// default 578, so a read tells whether the file was used.
const std::string kOld = "[Main]\r\nWidth=700\r\nini=eng.ini\r\n";

TEST(SettingsFailure, FolderInPlaceOfTheFileGivesDefaultsAndIsNotReplaced) {
  TempFolder folder;
  const std::string path = folder / "Vorel.ini";
  ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
  SettingsStore store(path);
  EXPECT_EQ(store.ReadInt(keys::MainWidth), 578);
  // Reading still answers with the default, so the cause has to be asked for separately through
  // readProblem.
  EXPECT_EQ(store.readProblem().System(), EISDIR);
  Error why;
  EXPECT_FALSE(testsupport::Done(store.WriteInt(keys::MainWidth, 1), &why));
  EXPECT_EQ(why.System(), EISDIR);
}

// The store keeps the cause of what it could not read or write, not only
// its words.
TEST(SettingsFailure, TheCauseIsKept) {
  TempFolder folder;
  ASSERT_EQ(::mkdir((folder / "dir.ini").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo((folder / "fifo.ini").c_str(), 0600), 0);
  SettingsStore folderInPlace(folder / "dir.ini");
  EXPECT_EQ(folderInPlace.ReadInt(keys::MainWidth), 578);
  EXPECT_EQ(folderInPlace.readProblem().System(), EISDIR);
  SettingsStore fifoInPlace(folder / "fifo.ini");
  EXPECT_EQ(fifoInPlace.ReadInt(keys::MainWidth), 578);
  // Finding a FIFO is no failed system call, so the cause is told by the store's own code and not
  // by an errno value.
  EXPECT_EQ(fifoInPlace.readProblem().code(), Error::Code::NotRegularFile);
  const Result<void> refused = fifoInPlace.WriteInt(keys::MainWidth, 1);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code(), Error::Code::NotRegularFile);
  // The second constructor argument is left out, so the missing folder is not made and the write
  // ends with ENOENT.
  const Result<void> noFolder =
      SettingsStore(folder / "none/Vorel.ini").WriteInt(keys::MainWidth, 1);
  ASSERT_FALSE(noFolder);
  EXPECT_EQ(noFolder.error().System(), ENOENT);
  // A missing file is no problem: the defaults apply.
  SettingsStore missing(folder / "Vorel.ini");
  EXPECT_EQ(missing.ReadInt(keys::MainWidth), 578);
  EXPECT_TRUE(missing.readProblem().empty());
}

TEST(SettingsFailure, FileInPlaceOfTheFolderGivesDefaults) {
  TempFolder folder;
  WriteFile(folder / "plain", "x");
  // The path runs through a regular file as if it were a folder, which the system reports as
  // ENOTDIR rather than ENOENT.
  SettingsStore store(folder / "plain/Vorel.ini");
  EXPECT_EQ(store.ReadText(keys::MainIni), "rus.ini");
  Error why;
  EXPECT_FALSE(testsupport::Done(store.WriteInt(keys::MainWidth, 1), &why));
  EXPECT_EQ(why.System(), ENOTDIR);
}

TEST(SettingsFailure, MissingFolderIsMadeOnlyWhenAsked) {
  TempFolder folder;
  const std::string path = folder / "config/vorel/Vorel.ini";
  Error why;
  EXPECT_FALSE(testsupport::Done(SettingsStore(path).WriteInt(keys::MainWidth, 1), &why));
  EXPECT_EQ(why.System(), ENOENT);
  // Two levels are missing here, config and vorel, and both have to be made before the file can
  // be.
  SettingsStore creating(path, true);
  ASSERT_TRUE(testsupport::Done(creating.WriteInt(keys::MainWidth, 1), &why)) << why;
  EXPECT_EQ(ReadFile(path), "[Main]\r\nWidth=1\r\n");
  struct stat st {};
  ASSERT_EQ(::stat((folder / "config/vorel").c_str(), &st), 0);
  // The new folder is open to its owner alone. The mask drops the file type bits that st_mode also
  // carries.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// Permission bits do not bind the superuser: the store runs as "nobody"
// when the tests run as root.
TEST(SettingsFailure, ReadOnlyFolderLeavesTheOldFileWhole) {
  TempFolder folder;
  // Opens the temporary folder for others to pass through; otherwise "nobody" could not reach the
  // program folder and would fail for the wrong reason.
  ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
  const std::string dir = folder / "program";
  ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
  const std::string path = dir + "/Vorel.ini";
  WriteFile(path, kOld);
  // Putting a new file in the place of an old one needs the write right on the folder, and 0555
  // takes that away.
  ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);
  // The result comes back as one text, so outcome, error number and width are packed together and
  // compared after the user switch.
  std::optional<std::string> seen = RunAsNobodyText([&] {
    SettingsStore store(path);
    Error why;
    const bool written = testsupport::Done(store.WriteInt(keys::MainWidth, 1), &why);
    // The width is read after the refused write on purpose: 700 shows that the value 1 did not
    // linger in the store.
    return std::string(written ? "written" : "refused") + " (" + std::to_string(why.System()) +
           "), width " + std::to_string(store.ReadInt(keys::MainWidth));
  });
  ASSERT_TRUE(seen) << "cannot run as nobody";
  EXPECT_EQ(*seen, "refused (" + std::to_string(EACCES) + "), width 700");
  ::chmod(dir.c_str(), 0755);
  EXPECT_EQ(ReadFile(path), kOld);
  // A leftover temporary file would show up here as a second name.
  EXPECT_EQ(ListNames(dir), (std::vector<std::string>{"Vorel.ini"}));
}

// A file nobody may write stays as it is, for the superuser too.
TEST(SettingsFailure, ReadOnlyFileIsNotReplaced) {
  TempFolder folder;
  const std::string path = folder / "Vorel.ini";
  WriteFile(path, kOld);
  // The folder stays writable, so a rename over the file would succeed whatever the file's own
  // mode is. The superuser also passes ordinary permission checks, which is why EACCES has to
  // follow from the mode bits themselves.
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  Error why;
  EXPECT_FALSE(testsupport::Done(SettingsStore(path).WriteInt(keys::MainWidth, 1), &why));
  EXPECT_EQ(why.System(), EACCES);
  EXPECT_EQ(ReadFile(path), kOld);
}

// The file belongs to the user who runs the store ("nobody" under root), who
// may write it and its folder but not read it.
TEST(SettingsFailure, UnreadableFileIsNotReplacedByOneKey) {
  TempFolder folder;
  // "nobody" has to create the file here itself, or it would belong to the user who started the
  // tests.
  ASSERT_EQ(::chmod(folder.path().c_str(), 0777), 0);
  const std::string path = folder / "Vorel.ini";
  std::optional<std::string> seen = RunAsNobodyText([&] {
    try {
      WriteFile(path, kOld);
      // With 0200 the file can be written but not read. A write of one key could then not carry
      // over the other lines: accepting it would leave Height alone and lose the width and the
      // language choice.
      if (::chmod(path.c_str(), 0200) != 0) return std::string("cannot take the read right");
      SettingsStore store(path);
      const int width = store.ReadInt(keys::MainWidth);
      const bool written = store.WriteInt(keys::MainHeight, 1).ok();
      return std::string(written ? "written" : "refused") + ", width " + std::to_string(width);
    } catch (const std::exception& e) {
      return std::string(e.what());
    }
  });
  // Empty means that the switch of user failed, which says nothing about the store.
  ASSERT_TRUE(seen) << "cannot run as nobody";
  EXPECT_EQ(*seen, "refused, width 578");
  // Gives the read right back so that the content can be compared.
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  EXPECT_EQ(ReadFile(path), kOld);
  EXPECT_EQ(ListNames(folder.path()), (std::vector<std::string>{"Vorel.ini"}));
}

// A disk that fills up during the write: the file size limit makes the write
// fail with EFBIG, which binds the superuser too.
TEST(SettingsFailure, FailedWriteLeavesTheOldFileAndNoTemporaryFile) {
  TempFolder folder;
  const std::string path = folder / "Vorel.ini";
  WriteFile(path, kOld);
  SettingsStore store(path);
  // Loads the old content first, so that the final check also covers what the store holds in
  // memory after the failure.
  ASSERT_EQ(store.ReadInt(keys::MainWidth), 700);

  struct sigaction ignore {};
  struct sigaction old {};
  // By default SIGXFSZ ends the process. Ignored, it lets the write return with EFBIG, which the
  // store can then report.
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &old);
  rlimit before {};
  ::getrlimit(RLIMIT_FSIZE, &before);
  rlimit small = before;
  // Lowers the soft limit alone, so it can be raised again without special rights. The 32 bytes of
  // kOld fit into 512, the value of 4096 letters does not.
  small.rlim_cur = 512;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  Error why;
  // The outcome is kept and checked further down, because the limit and the signal setting bind
  // the whole process and must be put back before a failed check can leave the test.
  const bool written =
      testsupport::Done(store.WriteText(keys::FileFolder, std::string(4096, 'a')), &why);
  ::setrlimit(RLIMIT_FSIZE, &before);
  ::sigaction(SIGXFSZ, &old, nullptr);

  EXPECT_FALSE(written);
  EXPECT_EQ(why.System(), EFBIG);
  EXPECT_EQ(ReadFile(path), kOld);
  EXPECT_EQ(ListNames(folder.path()).size(), 1u);
  // The key is still absent, so the caller's default comes back and not the long value that failed
  // to reach the disk.
  EXPECT_EQ(store.ReadText(keys::FileFolder, "/cwd"), "/cwd");
}

TEST(SettingsFailure, ReplacedFileKeepsItsPermissionsAndLink) {
  TempFolder folder;
  const std::string real = folder / "real.ini";
  const std::string link = folder / "Vorel.ini";
  WriteFile(real, kOld);
  ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
  // The target is relative and is resolved from the folder of the link.
  ASSERT_EQ(::symlink("real.ini", link.c_str()), 0);
  ASSERT_TRUE(SettingsStore(link).WriteInt(keys::MainWidth, 800));
  struct stat st {};
  // lstat looks at the link itself. Had the new file been renamed over the path as given, the link
  // would now be a regular file and real.ini would still hold the old width.
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(::stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(ReadFile(real), "[Main]\r\nWidth=800\r\nini=eng.ini\r\n");
}

TEST(SettingsFailure, FifoInPlaceOfTheFileDoesNotHang) {
  TempFolder folder;
  const std::string path = folder / "Vorel.ini";
  ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
  // Opening a FIFO normally waits for the other end, and nobody opens it here; a store that opened
  // it in the plain way would block this test forever.
  SettingsStore store(path);
  EXPECT_EQ(store.ReadInt(keys::MainHeight), 563);
  EXPECT_FALSE(store.WriteInt(keys::MainHeight, 1));
}

TEST(SettingsFailure, TenMegabytesOfJunkReadAndGrowByOneKey) {
  TempFolder folder;
  const std::string path = folder / "Vorel.ini";
  std::string junk = "[Main]\r\nWidth=640\r\n";
  // A constant seed makes the junk the same on each run, so a failure can be repeated.
  std::mt19937 random(20261220);
  while (junk.size() < (10u << 20)) {
    std::string line(1 + random() % 200, ' ');
    // Gives characters from '!' (33) to 'z' (122): brackets, equals signs and semicolons occur,
    // blanks and line breaks do not, so each string stays one line.
    for (char& c : line) c = static_cast<char>('!' + random() % 90);
    junk += line + ((random() % 3 == 0) ? "\n" : "\r\n");
  }
  junk += "[Main]\r\nini=late.ini\r\n";
  WriteFile(path, junk);
  SettingsStore store(path);
  EXPECT_EQ(store.ReadInt(keys::MainWidth), 640);
  Error why;
  ASSERT_TRUE(testsupport::Done(store.WriteInt(keys::MainHeight, 480), &why)) << why;
  const std::string after = ReadFile(path);
  // The file may grow by the 12 bytes of the new line and nothing more, which shows that the mixed
  // line ends and the junk were not tidied up.
  EXPECT_EQ(after.size(), junk.size() + std::string("Height=480\r\n").size());
  EXPECT_EQ(SettingsStore(path).ReadInt(keys::MainHeight), 480);
}

TEST(SettingsFailure, BinaryFileKeepsWorking) {
  TempFolder folder;
  const std::string path = folder / "Vorel.ini";
  // 64 KiB of arbitrary bytes, zeros included. The rewritten bytes are not compared, as text that
  // is not UTF-8 may change its encoding on a write; what counts is that the added key can be
  // found again.
  std::string bytes(64 << 10, '\0');
  std::mt19937 random(7);
  for (char& c : bytes) c = static_cast<char>(random());
  WriteFile(path, bytes);
  SettingsStore store(path);
  EXPECT_EQ(store.ReadText(keys::GrRenMask), "%0 - %1");
  ASSERT_TRUE(store.WriteText(keys::GrRenMask, "  %1"));
  EXPECT_EQ(SettingsStore(path).ReadText(keys::GrRenMask), "  %1");
}

// Another process changes the file between two reads.
void SetModified(const std::string& path, time_t seconds) {
  // Sets access and modification time alike, to a whole second. A failed ASSERT leaves this helper
  // but not the test that called it.
  timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(SettingsCache, ChangeByRenameIsSeen) {
  TempFolder folder;
  const std::string path = folder / "Vorel.ini";
  WriteFile(path, "[Main]\r\nWidth=100\r\n");
  SetModified(path, 1000000000);
  SettingsStore store(path);
  ASSERT_EQ(store.ReadInt(keys::MainWidth), 100);
  WriteFile(folder / "next", "[Main]\r\nWidth=200\r\n");
  // Old and new file have the same size and the same modification time, so comparing those two
  // would miss the swap.
  SetModified(folder / "next", 1000000000);
  ASSERT_EQ(std::rename((folder / "next").c_str(), path.c_str()), 0);
  EXPECT_EQ(store.ReadInt(keys::MainWidth), 200);
}

TEST(SettingsCache, SameSizeChangeInPlaceIsSeen) {
  TempFolder folder;
  const std::string path = folder / "Vorel.ini";
  WriteFile(path, "[Main]\r\nWidth=100\r\n");
  SetModified(path, 1000000000);
  SettingsStore store(path);
  ASSERT_EQ(store.ReadInt(keys::MainWidth), 100);
  WriteFile(path, "[Main]\r\nWidth=300\r\n");
  // utimensat can set the modification time back but not the change time, which the system moves
  // forward by itself.
  SetModified(path, 1000000000);  // only the change time tells
  EXPECT_EQ(store.ReadInt(keys::MainWidth), 300);
}

TEST(SettingsCache, FreshChangeWithinTheSameSecondIsSeen) {
  TempFolder folder;
  const std::string path = folder / "Vorel.ini";
  SettingsStore store(path);
  ASSERT_TRUE(store.WriteInt(keys::MainWidth, 100));
  ASSERT_EQ(store.ReadInt(keys::MainWidth), 100);
  // No time is set back here: the two writes follow each other closely and have the same length,
  // so size and a stamp in whole seconds may both be equal.
  WriteFile(path, "[Main]\r\nWidth=400\r\n");
  EXPECT_EQ(store.ReadInt(keys::MainWidth), 400);
  ASSERT_EQ(std::remove(path.c_str()), 0);
  // Once the file is gone its last known values go too, and the default returns.
  EXPECT_EQ(store.ReadInt(keys::MainWidth), 578);
}

TEST(SettingsCache, WriteStartsFromTheFileAsAnotherProcessLeftIt) {
  TempFolder folder;
  const std::string path = folder / "Vorel.ini";
  WriteFile(path, "[Main]\r\nWidth=100\r\n");
  SetModified(path, 1000000000);
  SettingsStore store(path);
  ASSERT_EQ(store.ReadInt(keys::MainWidth), 100);
  WriteFile(path, "[Main]\r\nWidth=100\r\n[File]\r\nFolder=/other\r\n");
  SetModified(path, 1000000000);
  // The store last saw a file without [File]. Writing from that copy would erase the other
  // process's section, so the file has to be read again before the key is added.
  ASSERT_TRUE(store.WriteInt(keys::MainHeight, 5));
  EXPECT_EQ(ReadFile(path), "[Main]\r\nWidth=100\r\nHeight=5\r\n[File]\r\nFolder=/other\r\n");
}

}  // namespace
}  // namespace vorel::config
