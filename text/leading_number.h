// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string_view>
#include <system_error>

namespace vorel::text {

// The decimal number the text starts with ("03" and "3/12" give 3), 0
// without one; a number past `cap` (or past 64 bits) gives `cap`.
inline std::uint64_t LeadingNumber(std::string_view text, std::uint64_t cap) {
  const char* const end = std::find_if(text.data(), text.data() + text.size(),
                                       [](char c) { return c < '0' || c > '9'; });
  if (end == text.data()) return 0;
  std::uint64_t value = 0;
  const std::from_chars_result result = std::from_chars(text.data(), end, value);
  if (result.ec == std::errc::result_out_of_range) return cap;
  return std::min(value, cap);
}

}  // namespace vorel::text
