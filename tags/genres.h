// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vorel::tags {

// The ID3v1 genres 0-191, and the byte of no genre. Other readers take a
// byte of 192-254 for no genre as well; the program keeps such a byte as it
// is until the genre is edited, and writes 255 for none.
inline constexpr std::size_t GenreCount = 192;
inline constexpr std::uint8_t GenreNone = 255;

extern const std::array<std::string_view, GenreCount> GenreNames;

// Index of the first name equal to `name` (exact, case-sensitive);
// GenreNone when none is (the empty name included).
std::uint8_t GenreIndex(std::string_view name);

// The genre a user means by `text`: its number (0-191) or its name in any
// letter case; none for anything else.
std::optional<std::uint8_t> FindGenre(std::string_view text);

// The name at `index`; the empty name for 192 and above.
std::string_view GenreName(unsigned index);

}  // namespace vorel::tags
