// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <functional>
#include <string>

#include "support/files.h"
#include "support/mp3_bytes.h"
#include "tags/mpeg_info.h"
#include "tags/tag_file.h"
#include "tags/tag_v1.h"
#include "tags/tag_v2.h"

namespace vorel::tags {
namespace {

using testsupport::TempFolder;

// The readers keep the cause of a false result, so that a caller can tell
// "this file has no such tag" from a file that cannot be read, without
// comparing words.
TEST(ReadErrors, EachReaderSaysWhyByCode) {
  TempFolder folder;
  const std::string audio = testsupport::MpegFrames(3);
  testsupport::WriteFile(folder / "plain.mp3", audio);
  testsupport::WriteFile(folder / "short.mp3", "abcde");
  testsupport::WriteFile(folder / "zeros.mp3", std::string(4096, '\0'));
  ASSERT_EQ(::mkfifo((folder / "fifo.mp3").c_str(), 0600), 0);

  using Read = std::function<Result<void>(const std::string&)>;
  const Read v1 = [](const std::string& p) { TagV1 t; return ReadTagV1(t, p, {}); };
  const Read v2 = [](const std::string& p) { TagV2 t; return ReadTagV2(t, p, {}); };
  const Read mpeg = [](const std::string& p) { MpegInfo i; return ReadMpegInfo(i, p); };
  const Read edit = [](const std::string& p) { TagFileEdit e; return e.Open(p, {}); };
  struct Row {
    const char* name;
    Read read;
    std::string path;
    Error::Code code;
    int system;  // the error number of a System error
  };
  const Row rows[] = {
      {"ID3v1, audio without a block", v1, folder / "plain.mp3", Error::Code::NoTagV1, 0},
      {"ID3v1, shorter than a block", v1, folder / "short.mp3", Error::Code::NoTagV1, 0},
      {"ID3v1, missing file", v1, folder / "none.mp3", Error::Code::System, ENOENT},
      {"ID3v1, a folder", v1, folder.path(), Error::Code::System, EISDIR},
      {"ID3v1, a FIFO", v1, folder / "fifo.mp3", Error::Code::NotRegularFile, 0},
      {"ID3v2, shorter than a header", v2, folder / "short.mp3",
       Error::Code::ShortForTagV2Header, 0},
      {"ID3v2, missing file", v2, folder / "none.mp3", Error::Code::System, ENOENT},
      {"MPEG, no frame", mpeg, folder / "zeros.mp3", Error::Code::NoMpegFrame, 0},
      {"MPEG, a folder", mpeg, folder.path(), Error::Code::System, EISDIR},
      {"edit, a FIFO", edit, folder / "fifo.mp3", Error::Code::NotRegularFile, 0},
      {"edit, missing file", edit, folder / "none.mp3", Error::Code::System, ENOENT},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Result<void> read = row.read(row.path);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().code(), row.code) << read.error();
    EXPECT_EQ(read.error().System(), row.system);
  }
  // A file without either tag is no failure for the ID3v2 reader.
  EXPECT_TRUE(v2(folder / "plain.mp3"));
}

// A file that another program changed between the read and the write is
// told apart from a failed write by its code.
TEST(ReadErrors, AFileChangedSinceItWasReadSaysSoByCode) {
  TempFolder folder;
  const std::string path = folder / "a.mp3";
  testsupport::WriteFile(path, testsupport::MpegFrames(2));
  TagFileEdit edit;
  ASSERT_TRUE(edit.Open(path, {}));
  testsupport::WriteFile(path, testsupport::MpegFrames(3));  // another program
  SetTagText(edit.v2, SlotTitle, "New");
  const Result<void> written =
      edit.Commit(TagFileEdit::Change::Write, TagFileEdit::Change::Keep, TagWriteContext{});
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().code(), Error::Code::ChangedByAnotherProgram);
  EXPECT_EQ(testsupport::ReadFile(path), testsupport::MpegFrames(3));
}

}  // namespace
}  // namespace vorel::tags
