// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// File helpers of the ID3v1 and MPEG tests beyond tests/support: files of
// many megabytes that cost nothing, and checks that need an unprivileged user.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>

#include "tests/support/files.h"

namespace vorel::tags::testing {

// Grows (or cuts) the file to `size` bytes; the new bytes are zeros and take
// no disk space, so files of many megabytes cost nothing.
inline void ResizeFile(const std::string& path, std::uint64_t size) {
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0) << path;
}

// Expects `check` to hold for an unprivileged user; skips the test where no
// such user can be had.
#define EXPECT_AS_UNPRIVILEGED(check)                                         \
  do {                                                                        \
    std::optional<bool> result = ::vorel::testsupport::RunAsNobody(check);    \
    if (!result) GTEST_SKIP() << "cannot run as an unprivileged user";        \
    EXPECT_TRUE(*result);                                                     \
  } while (false)

}  // namespace vorel::tags::testing
