// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace vorel::text {

// Code page 1251 (Cyrillic), the 8-bit encoding of ID3v1 fields and
// of ID3v2 frames whose encoding byte is 0.

// The Unicode code point of one CP1251 byte. 0x98, the one unassigned byte,
// maps to U+0098, the C1 control of the same number, so that every byte comes back the
// same through Utf8ToCp1251.
char32_t Cp1251ToUnicode(unsigned char byte);

// The CP1251 byte of a code point, or -1 when CP1251 cannot hold it.
int UnicodeToCp1251(char32_t cp);

std::string Cp1251ToUtf8(std::string_view bytes);

// Encodes UTF-8 text as CP1251; a character that CP1251 cannot hold becomes
// `replacement`. `lossless`, when given, tells whether every character fit.
std::string Utf8ToCp1251(std::string_view utf8, char replacement = '?',
                         bool* lossless = nullptr);

// Whether every character of the UTF-8 text has a CP1251 byte.
bool FitsCp1251(std::string_view utf8);

}  // namespace vorel::text
