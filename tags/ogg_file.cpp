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

Error CutShort() { return Error::Message("the Ogg file is cut short before its headers end"); }

// The page that begins the stream at `offset`, which must be its first.
Result<void> ReadFirstPage(const ReadBytes& read, std::uint64_t offset, std::uint64_t end,
                           OggPage& page) {
  Result<PageAt> first = ReadPageAt(read, offset, end, page);
  if (!first) return first.error();
  if (*first == PageAt::NotAPage) return Error::Message("no Ogg page at the start of the stream");
  if (*first == PageAt::Truncated) return CutShort();
  if ((page.flags & OggPage::FirstPage) == 0) return Error::Message("the Ogg stream lacks its first page");
  return {};
}

// The header packets of one stream, gathered page by page into `out`:
// packet 0 is the identification header, 1 the comments; Vorbis has its
// setup header as packet 2. The pages from the one where the comments begin
// to the one where the last header ends make the range kept in `out`, with
// the packets' places in their joined bodies.
class HeaderPackets {
 public:
  explicit HeaderPackets(OggComments& out) : out_(out) {}

  // One page of the stream, at `pageOffset` in the file.
  void Take(const OggPage& page, std::uint64_t pageOffset) {
    std::size_t at = 0;
    bool pageInRange = inRange_;
    for (std::size_t i = 0; i < page.lacing.size() && !done_; ++i) {
      const std::size_t value = static_cast<unsigned char>(page.lacing[i]);
      if (packetIndex_ == 1 && !inRange_) {
        pageInRange = true;
        BeginRange(page, pageOffset, at);
      }
      const std::string_view chunk = std::string_view(page.body).substr(at, value);
      if (packetIndex_ == 0) idPacket_.append(chunk);
      if (packetIndex_ == 1) comment_.append(chunk);
      at += value;
      if (value < 255) EndPacket(at, i + 1 < page.lacing.size());
    }
    if (pageInRange) KeepPage(page, pageOffset);
  }

  // The last header has ended.
  bool Done() const { return done_; }
  const std::string& Comment() const { return comment_; }

 private:
  void BeginRange(const OggPage& page, std::uint64_t pageOffset, std::size_t at) {
    inRange_ = true;
    out_.offsets.push_back(pageOffset);
    out_.pages.push_back(page);
    rangeBytes_ = 0;
    packetBegin_ = at;
  }

  // The packet ends `at` bytes into the page's body; `moreOnPage`: lacing
  // values follow it on the page.
  void EndPacket(std::size_t at, bool moreOnPage) {
    if (packetIndex_ == 0) {
      out_.codec = OggCodecOf(idPacket_);
      if (out_.codec == OggCodec::Vorbis) lastHeader_ = 2;
    }
    if (packetIndex_ >= 1) {
      out_.packets.emplace_back(packetBegin_, rangeBytes_ + at);
      packetBegin_ = rangeBytes_ + at;
    }
    if (packetIndex_ == lastHeader_) {
      done_ = true;
      out_.lastPacketOpen = moreOnPage;
    }
    ++packetIndex_;
  }

  void KeepPage(const OggPage& page, std::uint64_t pageOffset) {
    if (out_.pages.empty() || out_.offsets.back() != pageOffset) {
      out_.offsets.push_back(pageOffset);
      out_.pages.push_back(page);
    }
    if (!done_) rangeBytes_ += page.body.size();
  }

  OggComments& out_;
  std::string idPacket_;
  std::string comment_;
  std::size_t packetIndex_ = 0;
  std::size_t lastHeader_ = 1;
  bool inRange_ = false;
  std::size_t rangeBytes_ = 0;   // body bytes of the pages in the range so far
  std::size_t packetBegin_ = 0;  // where the packet being read begins, in the range
  bool done_ = false;
};

constexpr std::size_t CopyChunk = std::size_t{1} << 20;

// The bytes [from, to) of the file into `out`, a megabyte at most at a time.
Result<void> CopyRange(const ReadBytes& read, std::uint64_t from, std::uint64_t to,
                       platform::FileSink& out) {
  while (from < to) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(CopyChunk, to - from));
    Result<std::string> bytes = ReadRange(read, from, want);
    if (!bytes) return bytes.error();
    // The file got shorter.
    if (bytes->empty()) return Error::Of(Error::Code::ChangedByAnotherProgram);
    if (Result<void> w = out.Write(*bytes); !w) return w;
    from += bytes->size();
  }
  return {};
}

// The bytes of the file up to `end`, read a megabyte at a time, kept at
// least a whole page ahead of where the reading stands.
class ReadAhead {
 public:
  ReadAhead(const ReadBytes& read, std::uint64_t from, std::uint64_t end)
      : read_(read), bufferAt_(from), end_(end) {}

  // The bytes from `at` on (`at` at or past where the last call stood).
  Result<std::string_view> From(std::uint64_t at) {
    if (at + MaxPageSize > BufferEnd() && BufferEnd() < end_) {
      buffer_.erase(0, static_cast<std::size_t>(at - bufferAt_));
      bufferAt_ = at;
      const std::uint64_t want = std::min<std::uint64_t>(CopyChunk, end_ - BufferEnd());
      Result<std::string> more = ReadRange(read_, BufferEnd(), static_cast<std::size_t>(want));
      if (!more) return more.error();
      if (more->empty()) return Error::Of(Error::Code::ChangedByAnotherProgram);
      buffer_ += *more;
    }
    return std::string_view(buffer_).substr(static_cast<std::size_t>(at - bufferAt_));
  }

  // Every byte up to the end is in the buffer.
  bool AllRead() const { return BufferEnd() >= end_; }

 private:
  std::uint64_t BufferEnd() const { return bufferAt_ + buffer_.size(); }

  const ReadBytes& read_;
  std::string buffer_;
  std::uint64_t bufferAt_;
  std::uint64_t end_;
};

// Writes gathered into pieces of about a megabyte, not one write each.
class GatheredWrites {
 public:
  explicit GatheredWrites(platform::FileSink& out) : out_(out) {}

  Result<void> Put(std::string_view bytes) {
    pending_ += bytes;
    if (pending_.size() < CopyChunk) return {};
    const Result<void> w = out_.Write(pending_);
    pending_.clear();
    return w;
  }

  Result<void> Flush() {
    if (pending_.empty()) return {};
    return out_.Write(pending_);
  }

 private:
  platform::FileSink& out_;
  std::string pending_;
};

// How many of the bytes at the front of `rest`, where no whole page is
// (`parsed`), go on unchanged: up to the next "OggS", else all that is read
// when the rest of the file is (a page cut short at its end goes on too),
// else all but the last three, which may begin the next page.
std::size_t NoPageLength(std::string_view rest, PageRead parsed, bool allRead) {
  const std::size_t next = parsed == PageRead::NotAPage ? rest.find("OggS", 1) : std::string_view::npos;
  if (next != std::string_view::npos) return next;
  return allRead ? rest.size() : std::max<std::size_t>(1, rest.size() - 3);
}

// The page with its sequence number moved by `shift`, its CRC carried over.
std::string RenumberedPage(const OggPage& page, std::int64_t shift) {
  OggPage renumbered = page;
  renumbered.sequence = static_cast<std::uint32_t>(static_cast<std::int64_t>(page.sequence) + shift);
  std::string pageBytes = RenderOggPage(renumbered);
  // RenderOggPage computes the CRC; the carried one goes in its place.
  const std::uint32_t carried = CarriedOggCrc(page, renumbered);
  for (std::size_t i = 0; i < 4; ++i) {
    pageBytes[22 + i] = static_cast<char>((carried >> (8 * i)) & 0xFF);
  }
  return pageBytes;
}

// The file from `from` to the stream's end into `out`: every page of the
// stream up to its last gets its number moved by `shift`; pages of other
// streams, and bytes that are no page, go on as they are.
Result<void> CopyRenumbered(const ReadBytes& read, const OggComments& ogg, std::uint64_t from,
                            std::int64_t shift, platform::FileSink& out) {
  ReadAhead input(read, from, ogg.streamEnd);
  GatheredWrites output(out);
  bool streamEnded = false;
  for (std::uint64_t at = from; at < ogg.streamEnd;) {
    Result<std::string_view> rest = input.From(at);
    if (!rest) return rest.error();
    OggPage page;
    const PageRead parsed = ParseOggPage(*rest, page);
    if (parsed != PageRead::Page) {
      const std::size_t length = NoPageLength(*rest, parsed, input.AllRead());
      if (Result<void> w = output.Put(rest->substr(0, length)); !w) return w;
      at += length;
      continue;
    }
    if (page.serial == ogg.serial && !streamEnded) {
      if (Result<void> w = output.Put(RenumberedPage(page, shift)); !w) return w;
      if (page.flags & OggPage::LastPage) streamEnded = true;
    } else if (Result<void> w = output.Put(rest->substr(0, page.Size())); !w) {
      return w;
    }
    at += page.Size();
  }
  return output.Flush();
}

// The comment in place of the old one, `padding` bytes of zeros behind it:
// the pages keep their lacing, only the bytes of their bodies change.
OggWrite PlanInPlace(const OggComments& ogg, const VorbisComment& comment, std::uint64_t padding) {
  OggWrite plan;
  plan.inPlace = true;
  const auto [commentBegin, commentEnd] = ogg.packets.front();
  const std::string packet = RenderVorbisComment(comment, padding);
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
    // The stored CRC, which matched (checked before).
    plan.change.regions.push_back({ogg.offsets[i], std::move(oldBytes), RenderOggPage(after)});
  }
  plan.change.newSize = ogg.fileSize;
  return plan;
}

// Whether the header pages can be laid out anew: they hold the headers
// from the comment on and nothing else, one after the other.
Result<void> CanLayOutAnew(const OggComments& ogg) {
  if (ogg.packets.front().first != 0 || (ogg.pages.front().flags & OggPage::Continued) != 0 ||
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
  return {};
}

// New header pages: the comment with `padding` bytes of zeros, then the
// headers after it as they were; the later pages' numbers move by as many
// pages as the headers take more or fewer.
OggWrite PlanNewPages(const OggComments& ogg, const VorbisComment& comment, std::uint64_t padding) {
  OggWrite plan;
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
  // On the stack: this runs for every MP3 file with an ID3v2 tag.
  std::array<char, 4096> behind;
  const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(behind.size(), fileSize - tagSize));
  if (!read(behind.data(), count, tagSize, got) || got < 4) return std::nullopt;
  if (std::string_view(behind.data(), 4) != "OggS") return std::nullopt;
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

  OggPage page;
  if (Result<void> first = ReadFirstPage(read, streamStart, out.streamEnd, page); !first) {
    return first.error();
  }
  out.serial = page.serial;
  // Pages of other streams (a file with several) are passed over.
  HeaderPackets headers(out);
  std::uint64_t offset = streamStart;
  for (bool firstPage = true; !headers.Done(); firstPage = false) {
    if (!firstPage) {
      Result<PageAt> next = ReadPageAt(read, offset, out.streamEnd, page);
      if (!next) return next.error();
      if (*next != PageAt::Page) return CutShort();
    }
    const std::uint64_t pageOffset = offset;
    offset += page.Size();
    if (page.serial != out.serial) continue;
    headers.Take(page, pageOffset);
    if ((page.flags & OggPage::LastPage) != 0 && !headers.Done()) return CutShort();
  }
  out.packetSize = headers.Comment().size();
  Result<VorbisComment> parsed = ParseVorbisComment(out.codec, headers.Comment());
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
  const std::uint64_t size = VorbisCommentSize(comment);
  const auto [commentBegin, commentEnd] = ogg.packets.front();
  const std::uint64_t oldSize = commentEnd - commentBegin;
  if (inPlaceAllowed && !ogg.hasId3Front() && !ogg.hasId3Back() && size <= oldSize &&
      oldSize - size <= keptPaddingLimit) {
    return PlanInPlace(ogg, comment, oldSize - size);
  }
  if (Result<void> anew = CanLayOutAnew(ogg); !anew) return anew.error();
  return PlanNewPages(ogg, comment, padding);
}

Result<void> WriteRewrittenOgg(const ReadBytes& read, const OggComments& ogg, const OggWrite& plan,
                               platform::FileSink& out) {
  const std::uint64_t headersBegin = ogg.offsets.front();
  const std::uint64_t headersEnd = ogg.offsets.back() + ogg.pages.back().Size();
  if (Result<void> r = CopyRange(read, ogg.streamStart, headersBegin, out); !r) return r;
  if (Result<void> w = out.Write(plan.headerPages); !w) return w;
  if (plan.sequenceShift == 0) return CopyRange(read, headersEnd, ogg.streamEnd, out);
  return CopyRenumbered(read, ogg, headersEnd, plan.sequenceShift, out);
}

}  // namespace vorel::tags
