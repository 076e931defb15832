// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace vorel::tags {

// An ID3v2 size that is syncsafe (the tag header's, an ID3v2.4 frame's or
// extended header's) is 28 bits kept in four bytes of seven, most
// significant first, so that no size byte has its top bit set and none can
// be taken for the start of an MPEG frame.
using SyncsafeBytes = std::array<unsigned char, 4>;

// The value of four size bytes; top bits a writer set by mistake are dropped.
constexpr std::uint32_t ParseSyncsafe(const unsigned char* p) {
  return (std::uint32_t{p[0] & 0x7Fu} << 21) | (std::uint32_t{p[1] & 0x7Fu} << 14) |
         (std::uint32_t{p[2] & 0x7Fu} << 7) | std::uint32_t{p[3] & 0x7Fu};
}
inline std::uint32_t ParseSyncsafe(std::string_view p) {
  return ParseSyncsafe(reinterpret_cast<const unsigned char*>(p.data()));
}

// The tag header's size as the end of the tag is found: each byte taken
// whole, top bit included, so that every reader of a header with such a
// size agrees where the tag ends.
constexpr std::uint64_t ParseSyncsafeWhole(const unsigned char* p) {
  return (std::uint64_t{p[0]} << 21) + (std::uint64_t{p[1]} << 14) + (std::uint64_t{p[2]} << 7) +
         std::uint64_t{p[3]};
}
inline std::uint64_t ParseSyncsafeWhole(std::string_view p) {
  return ParseSyncsafeWhole(reinterpret_cast<const unsigned char*>(p.data()));
}

// The four bytes of a value below 2^28 (higher bits are not kept).
constexpr SyncsafeBytes RenderSyncsafe(std::uint32_t v) {
  return {static_cast<unsigned char>((v >> 21) & 0x7F), static_cast<unsigned char>((v >> 14) & 0x7F),
          static_cast<unsigned char>((v >> 7) & 0x7F), static_cast<unsigned char>(v & 0x7F)};
}
inline std::string_view SyncsafeText(const SyncsafeBytes& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace vorel::tags
