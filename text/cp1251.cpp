// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/cp1251.h"

#include <array>

#include "text/single_byte_codec.h"
#include "text/utf8.h"

namespace vorel::text {

namespace {

// Bytes 0x80 to 0xBF; 0xC0 to 0xFF are U+0410 to U+044F in order. 0x98 has no
// character in CP1251; it maps to U+0098, the C1 control of the same number, so every byte
// survives a round trip.
constexpr std::array<char16_t, 64> HighHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

}  // namespace

char32_t Cp1251ToUnicode(unsigned char byte) {
  if (byte < 0x80) return byte;
  if (byte >= 0xC0) return 0x0410 + (byte - 0xC0);
  return HighHalf[byte - 0x80];
}

int UnicodeToCp1251(char32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  if (cp >= 0x0410 && cp <= 0x044F) return static_cast<int>(0xC0 + (cp - 0x0410));
  for (std::size_t i = 0; i < HighHalf.size(); ++i) {
    if (HighHalf[i] == cp) return static_cast<int>(0x80 + i);
  }
  return -1;
}

std::string Cp1251ToUtf8(std::string_view bytes) {
  return detail::SingleByteToUtf8(bytes, Cp1251ToUnicode);
}

std::string Utf8ToCp1251(std::string_view utf8, char replacement, bool* lossless) {
  return detail::Utf8ToSingleByte(utf8, UnicodeToCp1251, replacement, lossless);
}

bool FitsCp1251(std::string_view utf8) {
  for (std::size_t pos = 0; pos < utf8.size();) {
    if (UnicodeToCp1251(DecodeUtf8(utf8, pos)) < 0) return false;
  }
  return true;
}

}  // namespace vorel::text
