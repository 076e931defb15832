// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorel::tags {

// One Ogg page (RFC 3533): a 27-byte header, the segment table (lacing
// values) and the body. A packet ends at the first lacing value below 255.
struct OggPage {
  static constexpr std::size_t HeaderSize = 27;
  static constexpr std::uint8_t Continued = 0x01;  // the page goes on with a packet
  static constexpr std::uint8_t FirstPage = 0x02;  // beginning of stream
  static constexpr std::uint8_t LastPage = 0x04;   // end of stream

  std::uint8_t version = 0;
  std::uint8_t flags = 0;
  std::uint64_t granule = 0;  // all ones: no packet ends on the page
  std::uint32_t serial = 0;
  std::uint32_t sequence = 0;
  std::uint32_t crc = 0;      // as stored
  std::string lacing;         // the segment table
  std::string body;

  std::size_t Size() const { return HeaderSize + lacing.size() + body.size(); }
};

// CRC-32 of the Ogg pages: polynomial 0x04c11db7, not reflected, starting
// at 0, no final exclusive or; computed with the CRC field as zero.
std::uint32_t OggCrc(std::string_view bytes);

enum class PageRead : std::uint8_t {
  Page,       // a whole page
  NotAPage,   // no "OggS" with version 0 here
  Truncated,  // a page header whose page runs past the end of the bytes
};

// Parses the page at the start of `bytes`.
PageRead ParseOggPage(std::string_view bytes, OggPage& page);

// The page's bytes with its CRC computed anew.
std::string RenderOggPage(const OggPage& page);

// Whether the page's stored CRC is the CRC of its bytes.
bool OggCrcMatches(const OggPage& page);

// The CRC to store in a page whose bytes changed from `before` to `after`
// (the same length, CRC fields as they are): the CRC is linear, so a page
// whose stored CRC was right gets the right one, and a damaged page stays
// exactly as damaged instead of being made to look whole.
std::uint32_t CarriedOggCrc(const OggPage& before, const OggPage& after);

// The packets that end on the page, as body byte counts, and whether the
// page's last packet goes on to the next page.
struct PageLacing {
  std::vector<std::size_t> ends;  // body offsets just behind each packet that ends here
  bool openAtEnd = false;
};
PageLacing LacingOf(const OggPage& page);

// Lays packets out into pages of one stream: each packet's lacing is its
// size in 255s and a last value below 255; a page takes at most 255 lacing
// values. Pages on which no packet ends get the granule position of all
// ones, the others `granule`. The pages are numbered from `firstSequence`;
// their CRCs are left for RenderOggPage.
std::vector<OggPage> PaginatePackets(const std::vector<std::string_view>& packets,
                                     std::uint8_t version, std::uint32_t serial,
                                     std::uint32_t firstSequence, std::uint64_t granule);

}  // namespace vorel::tags
