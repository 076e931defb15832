// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"
#include "jobs/names_list.h"

namespace vorel::cli {

// Reads the whole of a file, or of standard input for "-".
[[nodiscard]] Result<std::string> ReadNamesInput(const std::string& file);

// A text that a user hands in (a names list, lyrics) as UTF-8: a byte-order
// mark is dropped, UTF-16 with a byte-order mark is decoded, valid UTF-8
// stays and only bytes that are not (from an older tool) are decoded as code
// page 1251. A text holding a NUL is refused, with the line number.
[[nodiscard]] Result<std::string> DecodeTextInput(std::string_view raw);

// A text file of the command line has lines ending in LF (or CR LF); the
// names list separates lines by CR LF. A text that is not valid UTF-8 is
// read as code page 1251. Every LF not already behind a CR
// becomes CR LF, and one final line break, which ends the last line rather
// than starting an empty one, is dropped.
jobs::NamesText UnixTextToNamesText(std::string_view text);

// Every LF not already behind a CR becomes CR LF; nothing is dropped (for
// texts given as arguments, such as the WHAT of a replacement).
std::string LfToCrLf(std::string_view text);

// The way back: CR LF becomes LF, and the text ends with one LF.
std::string NamesTextToUnixText(std::string_view names);

}  // namespace vorel::cli
