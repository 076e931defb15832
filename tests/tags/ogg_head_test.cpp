// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/ogg_head.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "tests/support/files.h"

namespace vorel::tags {
namespace {

using testsupport::TempFolder;
using testsupport::WriteFile;

// Checks what ReadOggHead reports for a path: the file's size, the text at its start and the
// signed byte behind that text. Each row's bytes go into a file in a new temporary folder and are
// read back, and a short or empty file must still succeed, with complete false. A path that names
// no regular file must give an error instead.
struct HeadRow {
  const char* name;
  std::string bytes;
  std::string capture;
  int version;
  bool complete;
};

class OggHeadTest : public ::testing::TestWithParam<HeadRow> {};

TEST_P(OggHeadTest, ReadsSizeCaptureAndVersion) {
  const HeadRow& row = GetParam();
  TempFolder folder;
  const std::string path = folder / "a.ogg";
  WriteFile(path, row.bytes);
  const Result<OggHead> head = ReadOggHead(path);
  ASSERT_TRUE(head) << head.error();
  EXPECT_EQ(head->fileSize, row.bytes.size());
  EXPECT_EQ(head->capture, row.capture);
  EXPECT_EQ(head->version, row.version);
  EXPECT_EQ(head->complete, row.complete);
}

// Five bytes are enough for a complete head: "OggS\xFF" gives version -1, while the three bytes
// "Ogg" give version 0 and complete false. The explicit lengths 6 and 5 keep the bytes behind an
// embedded NUL.
INSTANTIATE_TEST_SUITE_P(
    Heads, OggHeadTest,
    ::testing::Values(HeadRow{"first_page", std::string("OggS\0\x02", 6) + std::string(22, 'x'),
                              "OggS", 0, true},
                      HeadRow{"version_is_signed", "OggS\xFF", "OggS", -1, true},
                      HeadRow{"capture_stops_at_nul", std::string("Og\0S\x01", 5), "Og", 1, true},
                      HeadRow{"short_file", "Ogg", "Ogg", 0, false},
                      HeadRow{"empty_file", "", "", 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A folder, a pipe or a missing file has no head, and says why.
TEST(OggHeadTest, ReasonForAFolderAPipeOrAMissingFile) {
  TempFolder folder;
  const std::string fifo = folder / "pipe.ogg";
  // Nothing opens this pipe for writing, so a plain blocking open for reading would hang the test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const Result<OggHead> ofFolder = ReadOggHead(folder.path());
  ASSERT_FALSE(ofFolder);
  EXPECT_EQ(ofFolder.error().System(), EISDIR);
  const Result<OggHead> ofPipe = ReadOggHead(fifo);
  ASSERT_FALSE(ofPipe);
  EXPECT_EQ(ofPipe.error().code(), Error::Code::NotRegularFile);
  const Result<OggHead> missing = ReadOggHead(folder / "missing.ogg");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().System(), ENOENT);
}

}  // namespace
}  // namespace vorel::tags
