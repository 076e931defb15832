// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Small Ogg Vorbis and Opus files built from bytes: pages with their lacing
// and CRC (computed here bit by bit, apart from the program's own table),
// the comment packet, a few audio pages.

#include <cstdint>
#include <string>
#include <vector>

namespace vorel::testsupport {

// The CRC of an Ogg page (polynomial 0x04c11db7, initial 0), bit by bit.
std::uint32_t OggPageCrc(const std::string& page);

// One page; `crc` none computes it.
std::string OggPageBytes(std::uint8_t flags, std::uint64_t granule, std::uint32_t serial,
                         std::uint32_t sequence, const std::string& lacing, const std::string& body,
                         const std::uint32_t* crc = nullptr);

enum class OggKind { Vorbis, Opus };

// A comment packet: "\x03vorbis" or "OpusTags", the vendor, the comments,
// the framing bit (Vorbis), `padding` zero bytes.
std::string CommentPacket(OggKind kind, const std::string& vendor,
                          const std::vector<std::string>& comments, std::size_t padding = 0);

struct OggFileLayout {
  OggKind kind = OggKind::Vorbis;
  std::string vendor = "test vendor";
  std::vector<std::string> comments;
  std::size_t padding = 0;
  // At most this many lacing values per header page (a small number spreads
  // the comment over many pages).
  std::size_t headerSegments = 255;
  int audioPages = 3;
  std::uint32_t serial = 0x1234abcd;
};

// The whole file: the identification page, the header pages, audio pages
// of two packets each (the last page ends the stream).
std::string OggFileBytes(const OggFileLayout& layout);

// The pages of a file (header, lacing, body), for checks.
struct OggPageView {
  std::uint8_t flags = 0;
  std::uint64_t granule = 0;
  std::uint32_t serial = 0, sequence = 0, crc = 0;
  std::string lacing, body;
  std::size_t offset = 0, size = 0;
};
std::vector<OggPageView> OggPagesOf(const std::string& file);

// The packets of a stream with the granule position of the page each ends
// on, from packet `first` on.
std::vector<std::pair<std::string, std::uint64_t>> OggPacketsOf(const std::string& file,
                                                                 std::size_t first = 0);

}  // namespace vorel::testsupport
