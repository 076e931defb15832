// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/syncsafe.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace vorel::tags {
namespace {

struct SyncsafeCase {
  std::uint32_t value;
  SyncsafeBytes bytes;
};

// Each byte carries seven bits: 0x7F fills the last byte, 0x80 moves into
// the one before it, and 2^28 - 1 is the largest size the four bytes hold.
constexpr std::array<SyncsafeCase, 6> Cases = {{
    {0, {0x00, 0x00, 0x00, 0x00}},
    {0x7F, {0x00, 0x00, 0x00, 0x7F}},
    {0x80, {0x00, 0x00, 0x01, 0x00}},
    {4096, {0x00, 0x00, 0x20, 0x00}},
    {0x0FFFFFFE, {0x7F, 0x7F, 0x7F, 0x7E}},
    {0x0FFFFFFF, {0x7F, 0x7F, 0x7F, 0x7F}},
}};

TEST(SyncsafeTest, RenderAndParseArePairs) {
  for (const SyncsafeCase& c : Cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(RenderSyncsafe(c.value), c.bytes);
    EXPECT_EQ(ParseSyncsafe(c.bytes.data()), c.value);
    EXPECT_EQ(ParseSyncsafe(SyncsafeText(c.bytes)), c.value);
    EXPECT_EQ(ParseSyncsafeWhole(c.bytes.data()), c.value);
  }
}

TEST(SyncsafeTest, TopBitsAreDroppedFromAValueAndKeptInTheTagEnd) {
  const SyncsafeBytes set = {0x80, 0x00, 0x81, 0xFF};
  EXPECT_EQ(ParseSyncsafe(set.data()), (std::uint32_t{1} << 7) | 0x7F);
  EXPECT_EQ(ParseSyncsafeWhole(set.data()),
            (std::uint64_t{0x80} << 21) + (std::uint64_t{0x81} << 7) + 0xFF);
}

}  // namespace
}  // namespace vorel::tags
