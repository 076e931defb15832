// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vorel::tags {

// 148 genre names and the empty name at index 148 (no genre).
extern const std::array<std::string_view, 149> GenreNames;

// Index of the first name equal to `name` (exact, case-sensitive); 148 when none.
std::uint8_t GenreIndex(std::string_view name);

// The genre a user means by `text`: its number (0-147) or its name in any
// letter case; none for anything else.
std::optional<std::uint8_t> FindGenre(std::string_view text);

// The name at `index`; the empty name for 148 and anything above.
std::string_view GenreName(unsigned index);

}  // namespace vorel::tags
