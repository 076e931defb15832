// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace vorel::text {

// Code page 1252 (Western European), which readers take ISO-8859-1
// ID3 text for: Latin-1 in 0xA0-0xFF, typographic punctuation and a few
// letters (Š, Œ, Ž, š, œ, ž, Ÿ, ƒ) in 0x80-0x9F.

// The code point of one CP1252 byte. The five bytes CP1252 leaves unassigned
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to U+0081 and so on, as in Latin-1, so
// that every byte survives a round trip.
char32_t Cp1252ToUnicode(unsigned char byte);

// The CP1252 byte of a code point, or -1 when CP1252 cannot hold it. The
// C1 controls U+0080-U+009F take their Latin-1 byte only where CP1252 has
// nothing else there.
int UnicodeToCp1252(char32_t cp);

std::string Cp1252ToUtf8(std::string_view bytes);

// Encodes UTF-8 text as CP1252; a character that CP1252 cannot hold becomes
// `replacement`. `lossless`, when given, tells whether every character fit.
std::string Utf8ToCp1252(std::string_view utf8, char replacement = '?',
                         bool* lossless = nullptr);

}  // namespace vorel::text
