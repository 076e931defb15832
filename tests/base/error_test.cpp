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
  // Each row owns a finished Error, so the loop below only has to compare its Text() with the
  // expected words.
  struct Row {
    const char* name;
    Error error;
    const char* text;
  };
  // In() puts its words in front of those already there, so the call made last stands first:
  // In("b").In("a") reads "a: b: ...". An Error without a reason stays empty even under a context.
  // The system rows expect the C library's English wording for the errno.
  const Row rows[] = {
      {"no reason", Error(), ""},
      {"no reason stays none under a context", Error().In("cannot read"), ""},
      {"message", Error("the file is not open"), "the file is not open"},
      {"message in a context", Error("the file is not open").In("cannot write"),
       "cannot write: the file is not open"},
      {"system", Error::FromErrno(ENOENT), "No such file or directory"},
      {"system with its context", Error::FromErrno(EACCES, "cannot open"),
       "cannot open: Permission denied"},
      {"own code", Error::Of(Error::Code::NoTagV1), "no ID3v1 tag"},
      {"own code, two contexts", Error::Of(Error::Code::ShortForTagV2Header).In("b").In("a"),
       "a: b: shorter than an ID3v2 header"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.error.Text(), row.text);
  }
}

TEST(ErrorTest, AContextKeepsTheCause) {
  // The context changes only the words; callers can still branch on code() and on the errno in
  // System().
  const Error read = Error::FromErrno(EIO).In("cannot read the ID3v2 tag");
  EXPECT_EQ(read.code(), Error::Code::System);
  EXPECT_EQ(read.System(), EIO);
  EXPECT_EQ(read.Context(), "cannot read the ID3v2 tag");

  const Error changed = Error::Of(Error::Code::ChangedByAnotherProgram).In("a.mp3");
  EXPECT_EQ(changed.code(), Error::Code::ChangedByAnotherProgram);
  // A reason of the program's own carries no errno, so System() gives 0.
  EXPECT_EQ(changed.System(), 0);
  EXPECT_EQ(changed.Context(), "a.mp3");
}

TEST(ErrorTest, ResultHoldsTheValueOrTheError) {
  // Both a plain value and an Error convert to a Result. The ASSERT comes before the dereference
  // because *value needs a held value.
  const Result<int> value = 7;
  ASSERT_TRUE(value);
  EXPECT_EQ(*value, 7);
  const Result<int> failed = Error::FromErrno(ENOSPC);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().System(), ENOSPC);
  const Result<void> failedVoid = Error::Of(Error::Code::NotRegularFile);
  EXPECT_FALSE(failedVoid);
  EXPECT_EQ(failedVoid.error().Text(), "Not a regular file");
  // A default-built Result<void> means success.
  EXPECT_TRUE(Result<void>());
}

}  // namespace
}  // namespace vorel
