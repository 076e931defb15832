// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/utf8.h"

#include <cstdint>
#include <cstring>

#include <unicode/utf8.h>

#include "text/cp1251.h"

namespace vorel::text {

namespace {

// Length of a valid sequence starting at `pos`, or 0 when it is not valid
// (ICU rejects overlong forms, surrogates and values past the last plane).
std::size_t ValidSequenceLength(std::string_view s, std::size_t pos, char32_t* out) {
  // ICU's macro works on unsigned bytes; with plain char, bytes from 0x80 up could turn negative
  // and be misread.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(s.data());
  std::size_t next = pos;
  UChar32 cp = 0;
  // The first byte is read without a bounds check, so `pos` must be below s.size(). E2 82 AC gives
  // U+20AC and moves `next` by 3; an ill-formed sequence sets `cp` below zero.
  U8_NEXT(bytes, next, s.size(), cp);
  if (cp < 0) return 0;
  if (out) *out = static_cast<char32_t>(cp);
  return next - pos;
}

}  // namespace

char32_t DecodeUtf8(std::string_view s, std::size_t& pos) {
  char32_t cp = ReplacementChar;
  const std::size_t len = ValidSequenceLength(s, pos, &cp);
  if (len == 0) {
    // Stepping one byte even on failure keeps the loops of the callers moving towards the end.
    ++pos;
    return ReplacementChar;
  }
  pos += len;
  return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
  // U8_APPEND_UNSAFE does not check its code point, so the replacement has to come before it.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = ReplacementChar;
  std::uint8_t buffer[U8_MAX_LENGTH];
  std::size_t length = 0;
  U8_APPEND_UNSAFE(buffer, length, static_cast<UChar32>(cp));
  out.append(reinterpret_cast<const char*>(buffer), length);
}

bool IsValidUtf8(std::string_view s) {
  for (std::size_t pos = 0; pos < s.size();) {
    // Most names and tags are ASCII: skip eight such bytes at a time.
    if (s.size() - pos >= 8) {
      std::uint64_t word;
      // Copied rather than cast, as the address need not be aligned for a 64-bit read.
      std::memcpy(&word, s.data() + pos, 8);
      // Tests the top bit of eight bytes at once, in either byte order. One byte from 0x80 up
      // sends the loop to the decoder for a single sequence, after which the fast path is tried
      // again.
      if ((word & 0x8080808080808080ull) == 0) {
        pos += 8;
        continue;
      }
    }
    const std::size_t len = ValidSequenceLength(s, pos, nullptr);
    if (len == 0) return false;
    pos += len;
  }
  return true;
}

std::size_t Utf8Length(std::string_view s) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < s.size(); ++count) DecodeUtf8(s, pos);
  return count;
}

std::size_t Utf8Offset(std::string_view s, std::size_t chars) {
  std::size_t pos = 0;
  // Stops at the end of the text, so a count that is too large gives s.size().
  for (std::size_t i = 0; i < chars && pos < s.size(); ++i) DecodeUtf8(s, pos);
  return pos;
}

std::string_view Utf8Prefix(std::string_view s, std::size_t chars) {
  return s.substr(0, Utf8Offset(s, chars));
}

std::string ToValidUtf8(std::string_view s) {
  if (IsValidUtf8(s)) return std::string(s);
  std::string out;
  out.reserve(s.size() + s.size() / 2);
  for (std::size_t pos = 0; pos < s.size();) {
    const std::size_t len = ValidSequenceLength(s, pos, nullptr);
    if (len == 0) {
      // Only the byte at `pos` is converted, then decoding starts afresh at the next one. Old
      // bytes that happen to form valid UTF-8 are therefore kept as they are.
      AppendUtf8(out, Cp1251ToUnicode(static_cast<unsigned char>(s[pos])));
      ++pos;
    } else {
      out.append(s.substr(pos, len));
      pos += len;
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
  std::string out;
  out.reserve(bytes.size());
  const std::size_t units = bytes.size() / 2;
  auto unit = [&](std::size_t i) -> char32_t {
    const auto a = static_cast<unsigned char>(bytes[2 * i]);
    const auto b = static_cast<unsigned char>(bytes[2 * i + 1]);
    return bigEndian ? (a << 8 | b) : (b << 8 | a);
  };
  for (std::size_t i = 0; i < units; ++i) {
    const char32_t u = unit(i);
    // A high surrogate pairs only with a low one right after it: D83D DE00 gives 0x10000 + 0xF400
    // + 0x200 = U+1F600.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
      const char32_t low = unit(i + 1);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    AppendUtf8(out, u);  // a lone surrogate becomes U+FFFD here
  }
  return out;
}

std::string Utf8ToUtf16(std::string_view s, bool bigEndian) {
  std::string out;
  // An upper bound: no input byte, valid or not, leads to more than two output bytes.
  out.reserve(s.size() * 2);
  auto put = [&](char32_t u) {
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    if (bigEndian) {
      out += hi;
      out += lo;
    } else {
      out += lo;
      out += hi;
    }
  };
  for (std::size_t pos = 0; pos < s.size();) {
    const char32_t cp = DecodeUtf8(s, pos);
    if (cp >= 0x10000) {
      // The reverse of the pairing above: U+1F600 leaves 0xF600, split into D83D and DE00.
      put(0xD800 + ((cp - 0x10000) >> 10));
      put(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      put(cp);
    }
  }
  return out;
}

}  // namespace vorel::text
