// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "platform/journal.h"
#include "platform/safe_replace.h"
#include "tags/ogg_page.h"
#include "tags/tag_v1.h"
#include "tags/tag_v2.h"
#include "tags/vorbis_comment.h"

namespace vorel::tags {

class FileReader;  // tags/file_reader.h

// Reads up to `count` bytes at `offset` (fewer only at the end of the file).
using ReadBytes =
    std::function<Result<void>(void* data, std::size_t count, std::uint64_t offset, std::size_t& got)>;
ReadBytes ReadBytesOf(FileReader& file);
ReadBytes ReadBytesOf(int fd);

// Where the Ogg stream of a file begins: 0 for a file that begins with
// "OggS"; the end of the ID3v2 tag for one that begins with an ID3v2 tag
// (which an earlier tagger put there) followed by "OggS"; none for any other
// file, whatever its name.
std::optional<std::uint64_t> OggStreamStart(const ReadBytes& read, std::uint64_t fileSize);

// The comment header of an Ogg file and the pages that hold it.
struct OggComments {
  std::uint64_t streamStart = 0;  // behind an ID3v2 tag in front, else 0
  std::uint64_t streamEnd = 0;    // before an ID3v1 block behind the last page, else the size
  std::uint64_t fileSize = 0;
  std::uint32_t serial = 0;
  OggCodec codec = OggCodec::Other;
  // The pages of the stream from the one where the comment packet begins
  // to the one where the last header packet ends (Vorbis: the setup header),
  // with their offsets.
  std::vector<std::uint64_t> offsets;
  std::vector<OggPage> pages;
  // The packets that begin on those pages, as [begin, end) in their bodies
  // put end to end; the first is the comment packet.
  std::vector<std::pair<std::size_t, std::size_t>> packets;
  bool lastPacketOpen = false;  // the last page goes on with a packet (audio)
  VorbisComment comment;
  std::uint64_t packetSize = 0;  // the comment packet as read
  bool hasId3Front() const { return streamStart > 0; }
  bool hasId3Back() const { return streamEnd < fileSize; }
};

// Reads the comment header of the stream that begins at `streamStart`. An
// error for a stream that is no Ogg stream, is cut short before its headers
// end, or whose comment header cannot be read.
Result<OggComments> ReadOggComments(const ReadBytes& read, std::uint64_t fileSize,
                                    std::uint64_t streamStart);

// The ID3v2 record an Ogg file shows: its comments in the slots, `vorbis`
// set. A file that an earlier tagger gave an ID3v2 tag (or an ID3v1 block)
// shows, in the slots its comment leaves empty, the values of that tag, as
// a write (which takes the ID3 tags out) puts them into the comment.
void OggCommentsToTagV2(const OggComments& ogg, const TagV2* id3Front, const TagV1* id3Back,
                        TagV2& tag);

// Reads the tags of an Ogg file for showing (`vorbis` set in the record):
// done with `tag` untouched when the file is no Ogg stream.
Result<bool> ReadOggTagV2(TagV2& tag, FileReader& file, const ReadOptions& options);
// Whether the file is an Ogg stream (with or without ID3 tags around it),
// for the readers that must not take its bytes for ID3 tags.
bool IsOggFile(FileReader& file);

// How a new comment reaches the file.
struct OggWrite {
  bool inPlace = false;
  platform::InPlaceChange change;  // in place: the changed pages
  std::string headerPages;         // a rewrite: the new pages of the headers
  std::int64_t sequenceShift = 0;  // a rewrite: added to the later pages' numbers
};

// Plans the write of `comment` into the file `ogg` was read from: in place
// when the new packet, with its padding, has the old packet's size and
// the file has no ID3 tags to lose (the pages keep their layout, the CRCs
// are computed anew); otherwise a rewrite of the header pages with
// `padding` bytes of padding (always when `inPlaceAllowed` is false). An error for a stream that cannot be written
// (not Vorbis or Opus, a header page with a bad CRC, headers that share a
// page with audio).
Result<OggWrite> PlanOggWrite(const OggComments& ogg, const VorbisComment& comment,
                              std::uint64_t padding, std::uint64_t keptPaddingLimit,
                              bool inPlaceAllowed = true);

// Writes the new file of a rewrite: the stream without the ID3 tags, the new
// header pages, and every later page with its bytes kept but, in the
// comment's stream, its sequence number shifted (and its CRC carried).
Result<void> WriteRewrittenOgg(const ReadBytes& read, const OggComments& ogg, const OggWrite& plan,
                               platform::FileSink& out);

}  // namespace vorel::tags
