// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/ogg_page.h"

#include <array>
#include <algorithm>

namespace vorel::tags {

namespace {

// Converts between the bytes of Ogg pages and OggPage values, and cuts packets into new pages.
// Parsing checks the sizes but not the CRC, which a caller compares separately. The checksum
// functions share one table built at compile time and one header writer, so rendering and checking
// run over the same byte layout. Paginated pages carry no CRC until they are rendered. No state is
// kept between calls.
constexpr std::array<std::uint32_t, 256> CrcTable = [] {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t r = i << 24;
    for (int bit = 0; bit < 8; ++bit) r = (r & 0x80000000u) ? (r << 1) ^ 0x04c11db7u : r << 1;
    table[i] = r;
  }
  return table;
}();

std::uint32_t CrcUpdate(std::uint32_t crc, std::string_view bytes) {
  for (const char c : bytes) {
    // The top byte of the running value, mixed with the next input byte, picks the table entry,
    // which stands for eight single-bit steps. The cast keeps bytes above 127 from being
    // sign-extended.
    crc = (crc << 8) ^ CrcTable[((crc >> 24) ^ static_cast<unsigned char>(c)) & 0xFF];
  }
  return crc;
}

std::uint32_t Le32(const unsigned char* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
         (std::uint32_t{p[3]} << 24);
}

void PutLe(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::string HeaderBytes(const OggPage& page, std::uint32_t crc) {
  std::string out = "OggS";
  out += static_cast<char>(page.version);
  out += static_cast<char>(page.flags);
  PutLe(out, page.granule, 8);
  PutLe(out, page.serial, 4);
  PutLe(out, page.sequence, 4);
  PutLe(out, crc, 4);
  // The segment count is a single byte, so a page with more than 255 lacing values would get a
  // wrong count.
  out += static_cast<char>(page.lacing.size());
  return out;
}

std::uint32_t ComputedCrc(const OggPage& page) {
  std::uint32_t crc = CrcUpdate(0, HeaderBytes(page, 0));
  crc = CrcUpdate(crc, page.lacing);
  return CrcUpdate(crc, page.body);
}

}  // namespace

std::uint32_t OggCrc(std::string_view bytes) { return CrcUpdate(0, bytes); }

PageRead ParseOggPage(std::string_view bytes, OggPage& page) {
  // Fewer than five bytes count as no page, even if they begin like one; Truncated needs the
  // capture pattern and version 0.
  if (bytes.size() < 5 || bytes.substr(0, 4) != "OggS" || bytes[4] != 0) {
    return PageRead::NotAPage;
  }
  if (bytes.size() < OggPage::HeaderSize) return PageRead::Truncated;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t segments = p[26];
  if (bytes.size() < OggPage::HeaderSize + segments) return PageRead::Truncated;
  std::size_t bodySize = 0;
  for (std::size_t i = 0; i < segments; ++i) bodySize += p[OggPage::HeaderSize + i];
  if (bytes.size() < OggPage::HeaderSize + segments + bodySize) return PageRead::Truncated;
  // The fields are filled only after the whole page is known to be there, so a failed parse leaves
  // the caller's page as it was.
  page.version = p[4];
  page.flags = p[5];
  page.granule = std::uint64_t{Le32(p + 6)} | (std::uint64_t{Le32(p + 10)} << 32);
  page.serial = Le32(p + 14);
  page.sequence = Le32(p + 18);
  page.crc = Le32(p + 22);
  page.lacing.assign(bytes.substr(OggPage::HeaderSize, segments));
  page.body.assign(bytes.substr(OggPage::HeaderSize + segments, bodySize));
  return PageRead::Page;
}

std::string RenderOggPage(const OggPage& page) {
  std::string out = HeaderBytes(page, ComputedCrc(page));
  out += page.lacing;
  out += page.body;
  return out;
}

bool OggCrcMatches(const OggPage& page) { return ComputedCrc(page) == page.crc; }

std::uint32_t CarriedOggCrc(const OggPage& before, const OggPage& after) {
  return before.crc ^ ComputedCrc(before) ^ ComputedCrc(after);
}

PageLacing LacingOf(const OggPage& page) {
  PageLacing out;
  std::size_t at = 0;
  for (const char c : page.lacing) {
    const auto value = static_cast<unsigned char>(c);
    at += value;
    // Lacing 255, 10, 255 gives the one end 265, and the last 255 leaves a packet open.
    if (value < 255) out.ends.push_back(at);
  }
  out.openAtEnd = !page.lacing.empty() && static_cast<unsigned char>(page.lacing.back()) == 255;
  return out;
}

std::vector<OggPage> PaginatePackets(const std::vector<std::string_view>& packets,
                                     std::uint8_t version, std::uint32_t serial,
                                     std::uint32_t firstSequence, std::uint64_t granule) {
  std::vector<OggPage> pages;
  OggPage page;
  bool packetEnded = false;  // on the page being filled
  bool continued = false;    // the page being filled goes on with a packet
  auto close = [&] {
    page.version = version;
    page.serial = serial;
    page.sequence = firstSequence + static_cast<std::uint32_t>(pages.size());
    page.flags = continued ? OggPage::Continued : 0;
    page.granule = packetEnded ? granule : ~std::uint64_t{0};
    pages.push_back(std::move(page));
    page = OggPage{};
    packetEnded = false;
  };
  for (const std::string_view packet : packets) {
    std::size_t at = 0;
    while (true) {
      // A full page is closed only when another lacing value needs room. A lone packet of 65025
      // bytes fills one page with 255 values of 255, and its closing 0 goes on a second, continued
      // page with an empty body.
      if (page.lacing.size() == 255) {
        close();
        // In the middle of a packet (its last value was 255) the next page
        // goes on with it.
        continued = at > 0;
      }
      // A size that is a multiple of 255 still gets a closing 0: 510 bytes become 255, 255, 0, and
      // an empty packet a single 0.
      const std::size_t chunk = std::min<std::size_t>(255, packet.size() - at);
      page.lacing += static_cast<char>(chunk);
      page.body.append(packet.substr(at, chunk));
      at += chunk;
      if (chunk < 255) {
        packetEnded = true;
        break;
      }
    }
  }
  if (!page.lacing.empty()) close();
  return pages;
}

}  // namespace vorel::tags
