// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vorel::text {

// Every text inside the program is UTF-8. These helpers never split a
// multi-byte sequence and never produce invalid UTF-8.

inline constexpr char32_t ReplacementChar = 0xFFFD;

// Decodes the code point starting at `pos` and advances `pos` past it.
// An invalid or truncated sequence yields U+FFFD and advances by one byte.
char32_t DecodeUtf8(std::string_view s, std::size_t& pos);

// Appends the UTF-8 form of `cp` (surrogates and values past U+10FFFF
// become U+FFFD).
void AppendUtf8(std::string& out, char32_t cp);

bool IsValidUtf8(std::string_view s);

// Number of code points (invalid bytes count one each).
std::size_t Utf8Length(std::string_view s);

// The first `chars` code points of `s` (a view into `s`).
std::string_view Utf8Prefix(std::string_view s, std::size_t chars);

// Byte offset of the code point with index `chars` (s.size() when past the end).
std::size_t Utf8Offset(std::string_view s, std::size_t chars);

// Valid UTF-8 stays as it is; each byte of an invalid sequence is decoded
// as code page 1251, so names from older tools still read as Cyrillic.
std::string ToValidUtf8(std::string_view s);

// UTF-16 code units (as bytes) to UTF-8. Unpaired surrogates become U+FFFD;
// an odd trailing byte is dropped.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian);

// UTF-8 to UTF-16 code units as bytes, without a byte-order mark.
std::string Utf8ToUtf16(std::string_view s, bool bigEndian);

}  // namespace vorel::text
