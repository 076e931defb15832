// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The two directions of an 8-bit code page, given its byte-to-character and
// character-to-byte maps (the latter gives -1 for a character it lacks).

#include <string>
#include <string_view>

#include "text/utf8.h"

namespace vorel::text::detail {

// Bytes below 0x80 are ASCII in both pages: the run of them at the front,
// most often the whole text, is copied as it stands.
template <typename ToUnicode>
std::string SingleByteToUtf8(std::string_view bytes, ToUnicode toUnicode) {
  std::size_t ascii = 0;
  while (ascii < bytes.size() && static_cast<unsigned char>(bytes[ascii]) < 0x80) ++ascii;
  if (ascii == bytes.size()) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() * 2);
  out.append(bytes.data(), ascii);
  for (const char c : bytes.substr(ascii)) AppendUtf8(out, toUnicode(static_cast<unsigned char>(c)));
  return out;
}

template <typename ToByte>
std::string Utf8ToSingleByte(std::string_view utf8, ToByte toByte, char replacement, bool* lossless) {
  std::string out;
  out.reserve(utf8.size());
  bool all = true;
  for (std::size_t pos = 0; pos < utf8.size();) {
    // An invalid byte decodes as U+FFFD, which no 8-bit page holds either.
    const int b = toByte(DecodeUtf8(utf8, pos));
    if (b < 0) {
      out += replacement;
      all = false;
    } else {
      out += static_cast<char>(b);
    }
  }
  if (lossless) *lossless = all;
  return out;
}

}  // namespace vorel::text::detail
