// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vorel::jobs {

// A mask text: "%0" to "%7" are placeholders when renaming, "%0" to "%5"
// when parsing names; every other character is literal.
using NameMask = std::string;

// Which tags a job reads (renaming) or reads and writes (tags from names):
// the index of the tag combo box. Any other value reads no tag.
enum class TagSource : std::uint8_t {
  V1 = 0,       // "ID3v1"
  V2 = 1,       // "ID3v2"
  V2AndV1 = 2,  // "ID3v2 & v1": ID3v2 first, ID3v1 for what it lacks
};

// Item texts of the tag source combo box, by TagSource value.
inline constexpr std::array<std::string_view, 3> TagSourceNames = {"ID3v1", "ID3v2",
                                                                   "ID3v2 & v1"};

// The preset masks of the rename page, in the order of the window's string
// table (the combo box shows them sorted).
inline constexpr std::array<std::string_view, 15> RenameMaskPresets = {
    "%0 - %1",      "%0 - %1 - %2", "%0 - %2 - %1", "%0. %1",       "%0. %1 - %2",
    "%0. %2 - %1",  "%1",           "%1 - %2",      "%2 - %1",      "%7 - %1",
    "%7 - %1 - %2", "%7 - %2 - %1", "%7. %1",       "%7. %1 - %2",  "%7. %2 - %1",
};

// The path preset mask: nine blanks stand for a folder prefix such as "/Music/1/"
// that the user adapts to the path.
inline constexpr std::string_view PathMaskPreset = "         %2/%3/%0. %1";

// The preset masks of the tags-from-names page: the first nine of the rename
// page's, then the path mask.
inline constexpr std::array<std::string_view, 10> ParseMaskPresets = {
    "%0 - %1", "%0 - %1 - %2", "%0 - %2 - %1", "%0. %1",  "%0. %1 - %2",
    "%0. %2 - %1", "%1",       "%1 - %2",      "%2 - %1", PathMaskPreset,
};

// Widest zero padding of a number ("%7", numbered lines): a file name holds
// at most 255 bytes, and a wider padding would only fill memory.
inline constexpr unsigned MaxNumberWidth = 255;

// The mask used when the settings hold none (the first preset).
inline constexpr std::string_view DefaultMask = "%0 - %1";

}  // namespace vorel::jobs
