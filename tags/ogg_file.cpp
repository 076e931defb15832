// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/ogg_file.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/file_io.h"
#include "tags/file_reader.h"
#include "tags/syncsafe.h"

namespace vorel::tags {

namespace {

// The largest page: header, 255 lacing values of 255 bytes each.
constexpr std::size_t MaxPageSize = OggPage::HeaderSize + 255 + 255 * 255;

Result<std::string> ReadRange(const ReadBytes& read, std::uint64_t offset, std::size_t count) {
  std::string out(count, '\0');
  std::size_t got = 0;
  if (Result<void> r = read(out.data(), count, offset, got); !r) return r.error();
  out.resize(got);
  return out;
}

// The size of an ID3v2 tag from its header (any version), footer included;
// the size bytes are taken whole, as the ID3v2 reader takes them, so that
// both agree where the tag ends.
std::uint64_t Id3TagSize(std::string_view header) {
  if (header.size() < 10 || !header.starts_with("ID3")) return 0;
  std::uint64_t size = ParseSyncsafeWhole(header.substr(6, 4)) + 10;
  if (static_cast<unsigned char>(header[5]) & 0x10) size += 10;
  return size;
}

enum class PageAt : std::uint8_t { Page, NotAPage, Truncated };

// The page at `offset`, read within [offset, end).
Result<PageAt> ReadPageAt(const ReadBytes& read, std::uint64_t offset, std::uint64_t end,
                          OggPage& page) {
  if (offset >= end) return PageAt::Truncated;
  const std::size_t most = static_cast<std::size_t>(std::min<std::uint64_t>(MaxPageSize, end - offset));
  Result<std::string> head = ReadRange(read, offset, std::min(most, OggPage::HeaderSize));
  if (!head) return head.error();
  OggPage scratch;
  if (ParseOggPage(*head, scratch) == PageRead::NotAPage) return PageAt::NotAPage;
  if (head->size() < OggPage::HeaderSize) return PageAt::Truncated;
  const std::size_t segments = static_cast<unsigned char>((*head)[26]);
  Result<std::string> lacing = ReadRange(read, offset + OggPage::HeaderSize, segments);
  if (!lacing) return lacing.error();
  if (lacing->size() < segments) return PageAt::Truncated;
  std::size_t body = 0;
  for (const char c : *lacing) body += static_cast<unsigned char>(c);
  const std::size_t total = OggPage::HeaderSize + segments + body;
  if (total > most) return PageAt::Truncated;
  Result<std::string> bytes = ReadRange(read, offset, total);
  if (!bytes) return bytes.error();
  if (ParseOggPage(*bytes, page) != PageRead::Page) return PageAt::Truncated;
  return PageAt::Page;
}

// The end of the Ogg data: before an ID3v1 block that follows the last page.
// The block is taken for one only when a whole page ends right before it.
Result<std::uint64_t> StreamEnd(const ReadBytes& read, std::uint64_t fileSize,
                                std::uint64_t streamStart) {
  if (fileSize < streamStart + TagV1BlockSize + OggPage::HeaderSize) return fileSize;
  Result<std::string> tail = ReadRange(read, fileSize - TagV1BlockSize, 3);
  if (!tail) return tail.error();
  if (*tail != "TAG") return fileSize;
  const std::uint64_t end = fileSize - TagV1BlockSize;
  const std::uint64_t from = std::max<std::uint64_t>(streamStart, end > MaxPageSize ? end - MaxPageSize : 0);
  Result<std::string> window = ReadRange(read, from, static_cast<std::size_t>(end - from));
  if (!window) return window.error();
  for (std::size_t at = window->rfind("OggS"); at != std::string::npos;
       at = at == 0 ? std::string::npos : window->rfind("OggS", at - 1)) {
    OggPage page;
    if (ParseOggPage(std::string_view(*window).substr(at), page) == PageRead::Page &&
        from + at + page.Size() == end) {
      return end;
    }
  }
  return fileSize;
}

}  // namespace

ReadBytes ReadBytesOf(FileReader& file) {
  return [&file](void* data, std::size_t count, std::uint64_t offset, std::size_t& got) {
    return file.ReadAt(data, count, offset, got);
  };
}

ReadBytes ReadBytesOf(int fd) {
  return [fd](void* data, std::size_t count, std::uint64_t offset, std::size_t& got) {
    return platform::ReadAt(fd, data, count, offset, got);
  };
}

std::optional<std::uint64_t> OggStreamStart(const ReadBytes& read, std::uint64_t fileSize) {
  std::array<char, 10> head{};
  std::size_t got = 0;
  if (!read(head.data(), head.size(), 0, got) || got < 4) return std::nullopt;
  const std::string_view bytes(head.data(), got);
  if (bytes.starts_with("OggS")) return 0;
  const std::uint64_t tagSize = Id3TagSize(bytes);
  if (tagSize == 0 || tagSize + 4 > fileSize) return std::nullopt;
  // As much as the MPEG analysis reads first behind the tag, so that the
  // two share one read of a file's reader.
  std::string behind(static_cast<std::size_t>(std::min<std::uint64_t>(4096, fileSize - tagSize)), '\0');
  if (!read(behind.data(), behind.size(), tagSize, got) || got < 4) return std::nullopt;
  if (!behind.starts_with("OggS")) return std::nullopt;
  return tagSize;
}

Result<OggComments> ReadOggComments(const ReadBytes& read, std::uint64_t fileSize,
                                    std::uint64_t streamStart) {
  OggComments out;
  out.fileSize = fileSize;
  out.streamStart = streamStart;
  Result<std::uint64_t> end = StreamEnd(read, fileSize, streamStart);
  if (!end) return end.error();
  out.streamEnd = *end;

  const auto cutShort = [] { return Error::Message("the Ogg file is cut short before its headers end"); };
  std::uint64_t offset = streamStart;
  OggPage page;
  Result<PageAt> first = ReadPageAt(read, offset, out.streamEnd, page);
  if (!first) return first.error();
  if (*first == PageAt::NotAPage) return Error::Message("no Ogg page at the start of the stream");
  if (*first == PageAt::Truncated) return cutShort();
  if ((page.flags & OggPage::FirstPage) == 0) return Error::Message("the Ogg stream lacks its first page");
  out.serial = page.serial;

  // Packets are gathered page by page; pages of other streams (a file with
  // several) are passed over. Packet 0 is the identification header, 1 the
  // comments; Vorbis has its setup header as packet 2.
  std::string idPacket;
  std::size_t packetIndex = 0;
  std::size_t lastHeader = 1;
  bool inRange = false;
  std::size_t rangeBytes = 0;  // body bytes of the pages in the range so far
  std::size_t packetBegin = 0;  // where the packet being read begins, in the range
  std::string comment;
  bool done = false;
  bool firstPage = true;
  while (!done) {
    if (!firstPage) {
      Result<PageAt> next = ReadPageAt(read, offset, out.streamEnd, page);
      if (!next) return next.error();
      if (*next != PageAt::Page) return cutShort();
    }
    firstPage = false;
    const std::uint64_t pageOffset = offset;
    offset += page.Size();
    if (page.serial != out.serial) continue;
    std::size_t at = 0;
    bool pageInRange = inRange;
    for (std::size_t i = 0; i < page.lacing.size() && !done; ++i) {
      const std::size_t value = static_cast<unsigned char>(page.lacing[i]);
      if (packetIndex == 1 && !inRange) {
        inRange = pageInRange = true;
        out.offsets.push_back(pageOffset);
        out.pages.push_back(page);
        rangeBytes = 0;
        packetBegin = at;
      }
      const std::string_view chunk = std::string_view(page.body).substr(at, value);
      if (packetIndex == 0) idPacket.append(chunk);
      if (packetIndex == 1) comment.append(chunk);
      at += value;
      if (value < 255) {
        if (packetIndex == 0) {
          out.codec = OggCodecOf(idPacket);
          if (out.codec == OggCodec::Vorbis) lastHeader = 2;
        }
        if (packetIndex >= 1) {
          out.packets.emplace_back(packetBegin, rangeBytes + at);
          packetBegin = rangeBytes + at;
        }
        if (packetIndex == lastHeader) {
          done = true;
          out.lastPacketOpen = i + 1 < page.lacing.size();
        }
        ++packetIndex;
      }
    }
    if (pageInRange) {
      if (out.pages.empty() || out.offsets.back() != pageOffset) {
        out.offsets.push_back(pageOffset);
        out.pages.push_back(page);
      }
      if (!done) rangeBytes += page.body.size();
    }
    if ((page.flags & OggPage::LastPage) != 0 && !done) return cutShort();
  }
  out.packetSize = comment.size();
  Result<VorbisComment> parsed = ParseVorbisComment(out.codec, comment);
  if (!parsed) return parsed.error();
  out.comment = std::move(*parsed);
  return out;
}

void OggCommentsToTagV2(const OggComments& ogg, const TagV2* id3Front, const TagV1* id3Back,
                        TagV2& tag) {
  const std::uint64_t length = ogg.fileSize;
  ClearTagV2(tag);
  tag.fileLength = length;
  tag.present = true;
  tag.tagSize = ogg.packetSize;
  tag.vorbis = std::make_shared<const VorbisComment>(ogg.comment);
  CommentsToSlots(ogg.comment, tag);
  for (std::size_t slot = 0; slot < FrameSlotCount; ++slot) {
    if (tag.text[slot] || !CommentNameOfSlot(slot)) continue;
    if (id3Front != nullptr && id3Front->text[slot]) tag.text[slot] = id3Front->text[slot];
  }
  if (id3Back == nullptr || !id3Back->present) return;
  const auto fill = [&tag](std::size_t slot, const std::string& text) {
    if (!tag.text[slot] && !text.empty()) tag.text[slot] = text;
  };
  fill(SlotTitle, id3Back->title);
  fill(SlotArtist, id3Back->artist);
  fill(SlotAlbum, id3Back->album);
  fill(SlotYear, id3Back->year);
  fill(SlotComment, id3Back->comment);
  if (id3Back->track != 0) fill(SlotTrack, std::to_string(id3Back->track & 0xFF));
}

bool IsOggFile(FileReader& file) {
  return OggStreamStart(ReadBytesOf(file), file.Size()).has_value();
}

Result<bool> ReadOggTagV2(TagV2& tag, FileReader& file, const ReadOptions& options) {
  const ReadBytes read = ReadBytesOf(file);
  const std::optional<std::uint64_t> start = OggStreamStart(read, file.Size());
  if (!start) return false;
  Result<OggComments> ogg = ReadOggComments(read, file.Size(), *start);
  if (!ogg) return ogg.error();
  const TagV2 front = tag;
  TagV1 back;
  if (ogg->hasId3Back()) {
    TagV1Block block{};
    std::size_t got = 0;
    if (Result<void> r = file.ReadAt(block.data(), block.size(), ogg->streamEnd, got); !r) {
      return r.error();
    }
    if (got == TagV1BlockSize) back.present = ParseTagV1(block, {}, back, options);
  }
  OggCommentsToTagV2(*ogg, front.present ? &front : nullptr, &back, tag);
  return true;
}

Result<OggWrite> PlanOggWrite(const OggComments& ogg, const VorbisComment& comment,
                              std::uint64_t padding, std::uint64_t keptPaddingLimit,
                              bool inPlaceAllowed) {
  if (!OggCodecWritable(ogg.codec)) {
    return Error::Message("an Ogg " + std::string(OggCodecName(ogg.codec)) +
                          " stream is only read: its comments are not written");
  }
  for (std::size_t i = 0; i < ogg.pages.size(); ++i) {
    if (!OggCrcMatches(ogg.pages[i])) {
      return Error::Of(Error::Code::OggBadChecksum).With(std::to_string(ogg.offsets[i]));
    }
  }
  OggWrite plan;
  const std::uint64_t size = VorbisCommentSize(comment);
  const auto [commentBegin, commentEnd] = ogg.packets.front();
  const std::uint64_t oldSize = commentEnd - commentBegin;
  if (inPlaceAllowed && !ogg.hasId3Front() && !ogg.hasId3Back() && size <= oldSize &&
      oldSize - size <= keptPaddingLimit) {
    // The pages keep their lacing: only the bytes of their bodies change.
    plan.inPlace = true;
    const std::string packet = RenderVorbisComment(comment, oldSize - size);
    std::size_t base = 0;
    for (std::size_t i = 0; i < ogg.pages.size(); ++i) {
      const OggPage& before = ogg.pages[i];
      OggPage after = before;
      const std::size_t from = std::max(base, commentBegin);
      const std::size_t to = std::min(base + before.body.size(), commentEnd);
      if (from < to) {
        after.body.replace(from - base, to - from, packet, from - commentBegin, to - from);
      }
      base += before.body.size();
      if (after.body == before.body) continue;
      std::string oldBytes = RenderOggPage(before);
      // The stored CRC, which matched (checked above).
      plan.change.regions.push_back({ogg.offsets[i], std::move(oldBytes), RenderOggPage(after)});
    }
    plan.change.newSize = ogg.fileSize;
    return plan;
  }
  if (commentBegin != 0 || (ogg.pages.front().flags & OggPage::Continued) != 0 ||
      ogg.lastPacketOpen) {
    return Error::Message("the Ogg stream's headers share their pages with other packets; "
                          "the comment does not fit in place and the pages cannot be laid out anew");
  }
  for (std::size_t i = 1; i < ogg.pages.size(); ++i) {
    if (ogg.offsets[i] != ogg.offsets[i - 1] + ogg.pages[i - 1].Size()) {
      return Error::Message("the Ogg file holds several streams whose header pages interleave; "
                            "the comment does not fit in place");
    }
  }
  std::size_t bodies = 0;
  for (const OggPage& p : ogg.pages) bodies += p.body.size();
  std::string joined;
  joined.reserve(bodies);
  for (const OggPage& p : ogg.pages) joined += p.body;
  const std::string packet = RenderVorbisComment(comment, padding);
  std::vector<std::string_view> packets{packet};
  for (std::size_t i = 1; i < ogg.packets.size(); ++i) {
    packets.push_back(std::string_view(joined).substr(
        ogg.packets[i].first, ogg.packets[i].second - ogg.packets[i].first));
  }
  const OggPage& first = ogg.pages.front();
  const std::vector<OggPage> pages =
      PaginatePackets(packets, first.version, ogg.serial, first.sequence, ogg.pages.back().granule);
  for (const OggPage& p : pages) plan.headerPages += RenderOggPage(p);
  plan.sequenceShift =
      static_cast<std::int64_t>(pages.size()) - static_cast<std::int64_t>(ogg.pages.size());
  return plan;
}

Result<void> WriteRewrittenOgg(const ReadBytes& read, const OggComments& ogg, const OggWrite& plan,
                               platform::FileSink& out) {
  const std::uint64_t headersBegin = ogg.offsets.front();
  const std::uint64_t headersEnd = ogg.offsets.back() + ogg.pages.back().Size();
  constexpr std::size_t Chunk = std::size_t{1} << 20;
  const auto copy = [&](std::uint64_t from, std::uint64_t to) -> Result<void> {
    std::string buffer;
    while (from < to) {
      const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(Chunk, to - from));
      Result<std::string> bytes = ReadRange(read, from, want);
      if (!bytes) return bytes.error();
      // The file got shorter.
      if (bytes->empty()) return Error::Of(Error::Code::ChangedByAnotherProgram);
      if (Result<void> w = out.Write(*bytes); !w) return w;
      from += bytes->size();
    }
    return {};
  };
  if (Result<void> r = copy(ogg.streamStart, headersBegin); !r) return r;
  if (Result<void> w = out.Write(plan.headerPages); !w) return w;
  if (plan.sequenceShift == 0) return copy(headersEnd, ogg.streamEnd);

  // Every later page of the stream gets its new number; pages of other
  // streams, and bytes that are no page, go on as they are. The pages go out
  // in pieces of about a megabyte, not one write each.
  std::string pending;
  const auto put = [&](std::string_view bytes) -> Result<void> {
    pending += bytes;
    if (pending.size() < Chunk) return {};
    const Result<void> w = out.Write(pending);
    pending.clear();
    return w;
  };
  std::string buffer;
  std::uint64_t bufferAt = headersEnd;
  std::uint64_t at = headersEnd;
  bool streamEnded = false;
  while (at < ogg.streamEnd) {
    // Keep at least a whole page ahead in the buffer.
    if (at + MaxPageSize > bufferAt + buffer.size() && bufferAt + buffer.size() < ogg.streamEnd) {
      buffer.erase(0, static_cast<std::size_t>(at - bufferAt));
      bufferAt = at;
      const std::uint64_t want =
          std::min<std::uint64_t>(Chunk, ogg.streamEnd - (bufferAt + buffer.size()));
      Result<std::string> more =
          ReadRange(read, bufferAt + buffer.size(), static_cast<std::size_t>(want));
      if (!more) return more.error();
      if (more->empty()) return Error::Of(Error::Code::ChangedByAnotherProgram);
      buffer += *more;
    }
    const std::string_view rest =
        std::string_view(buffer).substr(static_cast<std::size_t>(at - bufferAt));
    OggPage page;
    const PageRead parsed = ParseOggPage(rest, page);
    if (parsed != PageRead::Page) {
      // Not a page here: the bytes up to the next "OggS" (or the end) go
      // on unchanged; a page cut short at the end of the file too.
      std::size_t next =
          parsed == PageRead::NotAPage ? rest.find("OggS", 1) : std::string_view::npos;
      if (next == std::string_view::npos) {
        next = bufferAt + buffer.size() >= ogg.streamEnd
                   ? rest.size()
                   : std::max<std::size_t>(1, rest.size() - 3);
      }
      if (Result<void> w = put(rest.substr(0, next)); !w) return w;
      at += next;
      continue;
    }
    if (page.serial == ogg.serial && !streamEnded) {
      OggPage renumbered = page;
      renumbered.sequence =
          static_cast<std::uint32_t>(static_cast<std::int64_t>(page.sequence) + plan.sequenceShift);
      std::string pageBytes = RenderOggPage(renumbered);
      // RenderOggPage computes the CRC; the carried one goes in its place.
      const std::uint32_t carried = CarriedOggCrc(page, renumbered);
      for (std::size_t i = 0; i < 4; ++i) {
        pageBytes[22 + i] = static_cast<char>((carried >> (8 * i)) & 0xFF);
      }
      if (Result<void> w = put(pageBytes); !w) return w;
      if (page.flags & OggPage::LastPage) streamEnded = true;
    } else if (Result<void> w = put(rest.substr(0, page.Size())); !w) {
      return w;
    }
    at += page.Size();
  }
  if (pending.empty()) return {};
  return out.Write(pending);
}

}  // namespace vorel::tags
