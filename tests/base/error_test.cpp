// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace vorel {
namespace {

// The words each kind of reason becomes, with and without what was being
// done in front; the cause stays readable under any number of contexts.
TEST(ErrorTest, TextPutsEachContextBeforeTheReason) {
  // The errors are built while the table is filled, so the loop below only renders them. `name`
  // serves the failure output alone.
  struct Row {
    const char* name;
    Error error;
    const char* text;
  };
  // The last In() stands frontmost: In("b").In("a") prints "a: b: ". Details fill the places of
  // the message in the order of the With() calls, and one that itself reads "%2" has to come out
  // as typed. A missing detail leaves its place empty, which is why "it has  hard links" expects
  // two blanks.
  const Row rows[] = {
      {"no reason", Error(), ""},
      {"no reason stays none under a context", Error().In("cannot read"), ""},
      {"message", Error::Message("the file is not open"), "the file is not open"},
      {"message in a context", Error::Message("the file is not open").In("cannot write"),
       "cannot write: the file is not open"},
      {"system", Error::FromErrno(ENOENT), "No such file or directory"},
      {"system with its context", Error::FromErrno(EACCES, "cannot open"),
       "cannot open: Permission denied"},
      {"own code", Error::Of(Error::Code::NoTagV1), "no ID3v1 tag"},
      {"own code, two contexts", Error::Of(Error::Code::ShortForTagV2Header).In("b").In("a"),
       "a: b: shorter than an ID3v2 header"},
      {"own code with details in order",
       Error::Of(Error::Code::UndoRunDamaged).With("3").With("/u").In("undo"),
       "undo: the record of run 3 is damaged; it was set aside in /u"},
      {"a detail is not filled in again", Error::Of(Error::Code::LineHoldsNul).With("%2"),
       "line %2 holds a NUL byte"},
      {"a missing detail is left empty", Error::Of(Error::Code::HardLinks), "it has  hard links"},
  };
  for (const Row& row : rows) {
    // All rows fail at the same source line, so the trace is what tells which one it was.
    // EXPECT_EQ lets the remaining rows run after a failure.
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.error.Text(), row.text);
  }
}

// The codes that took the place of text reasons print what those texts
// printed, byte for byte: vorel-cli and the window show them.
TEST(ErrorTest, CodesForFormerTextReasonsKeepTheirWords) {
  using Code = Error::Code;
  // This table has no name column: the expected text is different in each row and serves as the
  // trace too.
  struct Row {
    Error error;
    const char* text;
  };
  // A second argument to Of() is a context and prints in front with ": ", just as In() does;
  // With() fills places inside the message. The row for another user's journal folder shows both:
  // the path comes from the context, 65534 from the detail. The comparison is exact, including
  // capitals such as in "No desktop folder", so rewording a message means changing its row here.
  const Row rows[] = {
      {Error::Of(Code::TagV2UnreadableForCopy, "ID3v2").With("1"),
       "ID3v2: the tag is not readable (version 2.1); the ID3v1 tag is left as it is"},
      {Error::Of(Code::TagV2UnreadableForRemove, "ID3v2").With("2"),
       "ID3v2: the tag is not readable (version 2.2 or a size past the end) and cannot be removed"},
      {Error::Of(Code::TagV2PastEnd),
       "the ID3v2 tag's size runs past the end of the file; it is left as it is"},
      {Error::Of(Code::TagV2FramesUnread),
       "the frames of the ID3v2 tag cannot be read (a damaged extended header or a compressed "
       "version 2.2 tag); it is left as it is"},
      {Error::Of(Code::TagV1AlreadyPresent), "the file already ends in an ID3v1 block"},
      {Error::Of(Code::NoTagV1ToReplace), "the file holds no ID3v1 block to replace"},
      {Error::Of(Code::NoTagV1ToRemove), "the file holds no ID3v1 block to remove"},
      {Error::Of(Code::OggBadChecksum).With("4096"),
       "the Ogg page at byte 4096 has a bad checksum: the file is left as it is"},
      {Error::Of(Code::MaskNameTooLong).With("255"),
       "the mask makes a name longer than 255 bytes; the old name is kept"},
      {Error::Of(Code::UndoRunTooLarge).With("64"),
       "its before states take more than the 64 MB the undo record keeps of a run"},
      {Error::Of(Code::UndoRecordDamaged), "the undo record is damaged"},
      {Error::Of(Code::UndoRunDamaged).With("7").With("/home/u/.local/state/vorel/undo"),
       "the record of run 7 is damaged; it was set aside in /home/u/.local/state/vorel/undo"},
      {Error::Of(Code::UntrustedUndoFolder),
       "the undo folder is not the user's own or others may write to it"},
      {Error::Of(Code::JournalFolderOfAnotherUser, "the journal folder /s is not used")
           .With("65534"),
       "the journal folder /s is not used: it belongs to another user (65534)"},
      {Error::Of(Code::JournalFolderOpenToOthers), "other users may write to it"},
      {Error::Of(Code::NoDesktopFolder), "No desktop folder"},
      {Error::Of(Code::NoApplicationsFolder), "No applications folder"},
      {Error::Of(Code::ProgramPathNotUtf8).With("/opt/x"),
       "the program's path is not UTF-8, so no desktop entry can start it: /opt/x"},
      {Error::Of(Code::HardLinks).With("2"), "it has 2 hard links"},
      {Error::Of(Code::LineHoldsNul).With("2"), "line 2 holds a NUL byte"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(row.error.Text(), row.text);
  }
}

// An empty text must collapse to the code None, so that empty() and code() agree on whether there
// is a reason. One character is enough to make it a Message, and its context starts out empty.
TEST(ErrorTest, AnEmptyMessageIsNoReason) {
  EXPECT_TRUE(Error::Message("").empty());
  EXPECT_EQ(Error::Message("").code(), Error::Code::None);
  EXPECT_EQ(Error::Message("x").code(), Error::Code::Message);
  EXPECT_EQ(Error::Message("x").Context(), "");
}

// Adding a context may change only the words in front. The code and the errno value must survive
// it, so that a caller can still branch on the cause after lower layers have described what they
// were doing. Context() returns the words alone, without the ": " that Text() puts behind them.
TEST(ErrorTest, AContextKeepsTheCause) {
  const Error read = Error::FromErrno(EIO).In("cannot read the ID3v2 tag");
  EXPECT_EQ(read.code(), Error::Code::System);
  EXPECT_EQ(read.System(), EIO);
  EXPECT_EQ(read.Context(), "cannot read the ID3v2 tag");

  const Error changed = Error::Of(Error::Code::ChangedByAnotherProgram).In("a.mp3");
  EXPECT_EQ(changed.code(), Error::Code::ChangedByAnotherProgram);
  // An error that did not come from errno reports 0 as its system number.
  EXPECT_EQ(changed.System(), 0);
  EXPECT_EQ(changed.Context(), "a.mp3");
}

TEST(ErrorTest, ResultHoldsTheValueOrTheError) {
  // Both a plain value and an Error convert to a Result implicitly, which lets a function return
  // either one directly.
  const Result<int> value = 7;
  // ASSERT stops the test on failure, so the value below is read only when there is one; the same
  // holds for the error after ASSERT_FALSE.
  ASSERT_TRUE(value);
  EXPECT_EQ(*value, 7);
  const Result<int> failed = Error::FromErrno(ENOSPC);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().System(), ENOSPC);
  const Result<void> failedVoid = Error::Of(Error::Code::NotRegularFile);
  EXPECT_FALSE(failedVoid);
  EXPECT_EQ(failedVoid.error().Text(), "Not a regular file");
  // A default-made Result<void> means success. ApplySlotEdits relies on this when it ends with an
  // empty pair of braces.
  EXPECT_TRUE(Result<void>());
}

}  // namespace
}  // namespace vorel
