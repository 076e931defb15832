// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/mp3_bytes.h"

#include <cstdint>

namespace vorel::testsupport {

namespace {

// Builds MP3 parts in memory as byte strings that a caller joins into a file. Fixed() cuts or
// zero-fills a text to its field, and Bytes32() writes the sizes that the ID3v2 tag needs in two
// different forms.
std::string Fixed(const std::string& text, std::size_t width) {
  std::string out = text.substr(0, width);
  out.resize(width, '\0');
  return out;
}

// Four bytes of `value`, `bits` bits to a byte, the highest first: 8 for a
// plain big-endian size, 7 for an ID3v2 syncsafe one.
std::string Bytes32(std::uint32_t value, int bits) {
  std::string out(4, '\0');
  const std::uint32_t mask = (1u << bits) - 1;
  // 300 gives 00 00 01 2C with 8 bits, but 00 00 02 2C with 7, as 300 = 2 * 128 + 44.
  for (int i = 0; i < 4; ++i) out[3 - i] = static_cast<char>((value >> (bits * i)) & mask);
  return out;
}

}  // namespace

std::string MpegFrames(int count) {
  // 144 * 128000 / 44100 is 417.96, cut to 417 for a frame without padding.
  std::string frame(417, '\0');
  frame[0] = '\xFF';
  frame[1] = '\xFB';
  frame[2] = '\x90';
  std::string out;
  for (int i = 0; i < count; ++i) out += frame;
  return out;
}

std::string Id3v1Block(const V1Fields& f) {
  std::string block = "TAG";
  block += Fixed(f.title, 30) + Fixed(f.artist, 30) + Fixed(f.album, 30) + Fixed(f.year, 4);
  // Two bytes short of 30, leaving room for the zero and the track.
  block += Fixed(f.comment, 28);
  block += '\0';
  block += static_cast<char>(f.track);
  block += static_cast<char>(f.genre);
  return block;
}

std::string Id3v23Tag(const std::vector<std::pair<std::string, std::string>>& frames,
                      std::size_t padding) {
  std::string body;
  for (const auto& [id, text] : frames) {
    std::string content(1, '\0');  // encoding 0
    if (id == "COMM") content += std::string("eng") + '\0';
    content += text;
    body += id;
    body += Bytes32(static_cast<std::uint32_t>(content.size()), 8);
    body += std::string(2, '\0');  // flags
    body += content;
  }
  // Added before the size is taken, so the tag size counts the padding.
  body.append(padding, '\0');
  std::string tag = "ID3";
  tag += std::string("\x03\x00\x00", 3);  // version 2.3, no flags
  tag += Bytes32(static_cast<std::uint32_t>(body.size()), 7);
  return tag + body;
}

}  // namespace vorel::testsupport
