// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/ogg_bytes.h"

namespace vorel::testsupport {

namespace {

// Builds Ogg streams as byte strings and takes such strings apart again. OggFileBytes makes the
// header packets, has Lay split them into lacing values and bodies, and passes these with rising
// sequence numbers to OggPageBytes, which adds the page header and checksum. In the other
// direction OggPagesOf cuts a file into pages, and OggPacketsOf joins their segments into packets.
// No state is kept between calls.
void Le(std::string& out, std::uint64_t v, int n) {
  for (int i = 0; i < n; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Goes from the highest byte down: the bytes 2C 01 give 0x01, then 0x012C, which is 300. The
// caller makes sure that `n` bytes from `at` on exist.
std::uint64_t ReadLe(const std::string& s, std::size_t at, int n) {
  std::uint64_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
  return v;
}

// Pages of `packets`, at most `segments` lacing values each.
std::vector<std::pair<std::string, std::string>> Lay(const std::vector<std::string>& packets,
                                                      std::size_t segments,
                                                      std::vector<bool>& continued,
                                                      std::vector<bool>& ends) {
  // The three lists grow together, one entry a page. `segments` must be from 1 to 255, since a
  // page stores its lacing count in one byte.
  std::vector<std::pair<std::string, std::string>> pages(1);
  continued.assign(1, false);
  ends.assign(1, false);
  for (const std::string& p : packets) {
    std::size_t at = 0;
    while (true) {
      if (pages.back().first.size() == segments) {
        pages.emplace_back();
        // Bytes of this packet already placed mean that the new page starts in the middle of it.
        continued.push_back(at > 0);
        ends.push_back(false);
      }
      const std::size_t n = std::min<std::size_t>(255, p.size() - at);
      pages.back().first += static_cast<char>(n);
      pages.back().second += p.substr(at, n);
      at += n;
      // Only a value below 255 ends a packet, so one of 510 bytes is laced 255, 255, 0, and an
      // empty one gets a single 0.
      if (n < 255) {
        ends.back() = true;
        break;
      }
    }
  }
  return pages;
}

}  // namespace

std::uint32_t OggPageCrc(const std::string& page) {
  std::uint32_t crc = 0;
  for (std::size_t i = 0; i < page.size(); ++i) {
    // The checksum's own field counts as zero, so the result is the same before and after it is
    // filled in.
    const auto byte = static_cast<unsigned char>(i >= 22 && i < 26 ? 0 : page[i]);
    crc ^= std::uint32_t{byte} << 24;
    for (int b = 0; b < 8; ++b) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04c11db7u : crc << 1;
  }
  return crc;
}

std::string OggPageBytes(std::uint8_t flags, std::uint64_t granule, std::uint32_t serial,
                         std::uint32_t sequence, const std::string& lacing, const std::string& body,
                         const std::uint32_t* crc) {
  std::string page = "OggS";
  page += '\0';
  page += static_cast<char>(flags);
  Le(page, granule, 8);
  Le(page, serial, 4);
  Le(page, sequence, 4);
  // Holds the place of the checksum at bytes 22 to 25; it can be computed only once lacing and
  // body are in.
  Le(page, 0, 4);
  page += static_cast<char>(lacing.size());
  page += lacing;
  page += body;
  // A checksum passed in is written as it is, even when it does not match the page.
  const std::uint32_t value = crc ? *crc : OggPageCrc(page);
  for (int i = 0; i < 4; ++i) page[22 + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return page;
}

std::string CommentPacket(OggKind kind, const std::string& vendor,
                          const std::vector<std::string>& comments, std::size_t padding) {
  std::string out = kind == OggKind::Vorbis ? std::string("\x03vorbis") : std::string("OpusTags");
  Le(out, vendor.size(), 4);
  out += vendor;
  Le(out, comments.size(), 4);
  for (const std::string& c : comments) {
    Le(out, c.size(), 4);
    out += c;
  }
  if (kind == OggKind::Vorbis) out += '\x01';
  out.append(padding, '\0');
  return out;
}

std::string OggFileBytes(const OggFileLayout& layout) {
  // The lengths are given because the literals contain zero bytes, at which a plain conversion
  // would stop. The packet has 30 bytes for Vorbis and 19 for Opus, so one lacing value holds it.
  std::string id = layout.kind == OggKind::Vorbis
                       ? std::string("\x01vorbis", 7) + std::string("\0\0\0\0\x02\x44\xac\0\0", 9) +
                             std::string(12, '\0') + "\xb8\x01"
                       : std::string("OpusHead\x01\x02\x38\x01\x80\xbb\0\0\0\0\0", 19);
  std::string out = OggPageBytes(0x02, 0, layout.serial, 0, std::string(1, static_cast<char>(id.size())), id);
  std::vector<std::string> headers{CommentPacket(layout.kind, layout.vendor, layout.comments, layout.padding)};
  if (layout.kind == OggKind::Vorbis) headers.push_back("\x05vorbis" + std::string(300, '\x55'));
  std::vector<bool> continued, ends;
  const auto pages = Lay(headers, layout.headerSegments, continued, ends);
  std::uint32_t sequence = 1;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    // A page on which no packet ends carries the granule position of all ones, as Ogg prescribes;
    // the other header pages carry 0.
    out += OggPageBytes(continued[i] ? 1 : 0, ends[i] ? 0 : ~std::uint64_t{0}, layout.serial, sequence++,
                        pages[i].first, pages[i].second);
  }
  for (int p = 0; p < layout.audioPages; ++p) {
    std::string body;
    std::string lacing;
    for (int k = 0; k < 2; ++k) {
      // At most 249 bytes: one lacing value holds the packet, as it does in a
      // page of small audio packets.
      const std::string packet(100 + (7 * p + k) % 150, static_cast<char>('a' + (2 * p + k) % 26));
      lacing += static_cast<char>(packet.size());
      body += packet;
    }
    // With `audioPages` 0 no page gets the end-of-stream flag.
    const bool last = p + 1 == layout.audioPages;
    out += OggPageBytes(last ? 0x04 : 0, 960u * static_cast<unsigned>(p + 1), layout.serial, sequence++, lacing, body);
  }
  return out;
}

std::vector<OggPageView> OggPagesOf(const std::string& file) {
  std::vector<OggPageView> pages;
  std::size_t at = 0;
  // Reading stops without an error at the first bytes that are no complete page; the pages before
  // them are returned. Checksums are stored, not compared.
  while (at + 27 <= file.size() && file.compare(at, 4, "OggS") == 0) {
    OggPageView p;
    p.offset = at;
    p.flags = static_cast<std::uint8_t>(file[at + 5]);
    p.granule = ReadLe(file, at + 6, 8);
    p.serial = static_cast<std::uint32_t>(ReadLe(file, at + 14, 4));
    p.sequence = static_cast<std::uint32_t>(ReadLe(file, at + 18, 4));
    p.crc = static_cast<std::uint32_t>(ReadLe(file, at + 22, 4));
    const std::size_t n = static_cast<unsigned char>(file[at + 26]);
    if (at + 27 + n > file.size()) break;
    p.lacing = file.substr(at + 27, n);
    std::size_t body = 0;
    // Without the cast a lacing value of 255 would count as -1 where char is signed.
    for (char c : p.lacing) body += static_cast<unsigned char>(c);
    if (at + 27 + n + body > file.size()) break;
    p.body = file.substr(at + 27 + n, body);
    p.size = 27 + n + body;
    at += p.size;
    pages.push_back(std::move(p));
  }
  return pages;
}

std::vector<std::pair<std::string, std::uint64_t>> OggPacketsOf(const std::string& file,
                                                                 std::size_t first) {
  std::vector<std::pair<std::string, std::uint64_t>> packets;
  // Lives across pages, so a packet continued on the next page is joined; one still unfinished at
  // the end is dropped.
  std::string current;
  std::size_t index = 0;
  for (const OggPageView& p : OggPagesOf(file)) {
    std::size_t at = 0;
    for (char c : p.lacing) {
      const std::size_t n = static_cast<unsigned char>(c);
      current += p.body.substr(at, n);
      at += n;
      if (n < 255) {
        if (index++ >= first) packets.emplace_back(current, p.granule);
        current.clear();
      }
    }
  }
  return packets;
}

}  // namespace vorel::testsupport
