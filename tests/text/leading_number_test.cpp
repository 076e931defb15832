// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/leading_number.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace vorel::text {
namespace {

// Checks that the digits at the start of a text are read as a number, held to a cap given by the
// caller, with one row for each input, cap and result.
struct NumberRow {
  std::string_view text;
  std::uint64_t cap;
  std::uint64_t number;
};

// A sign, a space or a letter in front means no digits, hence 0. The cap applies to the value, not
// the digit count: a long run of zeros before 12 still gives 12 under cap 255.
TEST(LeadingNumberTest, ReadsTheDigitsInFrontUpToTheCap) {
  constexpr std::uint64_t Max32 = 0xFFFFFFFFu;
  for (const NumberRow& row : {
           NumberRow{"03", Max32, 3},
           NumberRow{"3/12", Max32, 3},
           NumberRow{"", Max32, 0},
           NumberRow{"x5", Max32, 0},
           NumberRow{"-5", Max32, 0},
           NumberRow{"+5", Max32, 0},
           NumberRow{" 5", Max32, 0},
           NumberRow{"4294967295", Max32, Max32},
           NumberRow{"4294967296", Max32, Max32},
           NumberRow{"99999999999999999999999", Max32, Max32},  // past 64 bits
           NumberRow{"256", 255, 255},
           NumberRow{"0000000000000000000000012", 255, 12},
       }) {
    EXPECT_EQ(LeadingNumber(row.text, row.cap), row.number) << row.text << " cap " << row.cap;
  }
}

}  // namespace
}  // namespace vorel::text
