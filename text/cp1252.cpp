// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/cp1252.h"

#include <array>

#include "text/single_byte_codec.h"
#include "text/utf8.h"

namespace vorel::text {

namespace {

// Bytes 0x80 to 0x9F; 0xA0 to 0xFF are U+00A0 to U+00FF.
constexpr std::array<char16_t, 32> Low = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98
};

}  // namespace

char32_t Cp1252ToUnicode(unsigned char byte) {
  // Outside 0x80-0x9F a byte equals its code point (0xE9 gives U+00E9); this test also keeps the
  // index into Low within 0 to 31.
  if (byte < 0x80 || byte >= 0xA0) return byte;
  return Low[byte - 0x80];
}

int UnicodeToCp1252(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  // The index in Low gives the byte back: U+201C stands at 19, so it becomes 0x93. U+0081 is found
  // at 1, but U+0080 is not in the table and gives -1.
  for (std::size_t i = 0; i < Low.size(); ++i) {
    if (Low[i] == cp) return static_cast<int>(0x80 + i);
  }
  return -1;
}

std::string Cp1252ToUtf8(std::string_view bytes) {
  return detail::SingleByteToUtf8(bytes, Cp1252ToUnicode);
}

std::string Utf8ToCp1252(std::string_view utf8, char replacement, bool* lossless) {
  // Each -1 from UnicodeToCp1252 becomes one `replacement` and makes `lossless` false.
  return detail::Utf8ToSingleByte(utf8, UnicodeToCp1252, replacement, lossless);
}

}  // namespace vorel::text
