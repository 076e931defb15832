// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "tags/tag_v2.h"

namespace vorel::tags {

// The codec of an Ogg stream, told by its first packet.
enum class OggCodec : std::uint8_t { Vorbis, Opus, Speex, Flac, Other };

std::string_view OggCodecName(OggCodec codec);  // "Vorbis", "Opus", ...
OggCodec OggCodecOf(std::string_view firstPacket);
// Ogg Vorbis and Opus comments are written; the others only read.
inline bool OggCodecWritable(OggCodec codec) {
  return codec == OggCodec::Vorbis || codec == OggCodec::Opus;
}

// The comment header of an Ogg stream: a vendor string and a list of
// "NAME=value" comments (UTF-8 values, names of ASCII 0x20-0x7D without
// "=", compared without regard to case). Vorbis puts "\x03vorbis" in front
// and a framing bit behind; Opus "OpusTags" in front and may keep binary
// data behind (kept when its first byte has the low bit set); Speex has no
// prefix; FLAC a metadata block header. Zero bytes behind the comments are
// padding, there for later edits to fit in place.
struct VorbisComment {
  OggCodec codec = OggCodec::Vorbis;
  std::string vendor;
  std::vector<std::string> comments;  // as in the file, byte for byte
  std::string kept;                   // Opus: binary data behind the comments
  std::uint64_t padding = 0;          // bytes behind the comments not kept
};

// Reads a comment packet. The lengths inside it are checked against the
// packet before anything is taken, whatever they claim.
Result<VorbisComment> ParseVorbisComment(OggCodec codec, std::string_view packet);
// The packet of a Vorbis or Opus comment with `padding` zero bytes behind.
std::string RenderVorbisComment(const VorbisComment& comment, std::uint64_t padding);
// Its size without padding.
std::uint64_t VorbisCommentSize(const VorbisComment& comment);

// The name of a comment ("TITLE" of "title=Song"), and its value; a comment
// without "=" has no name and is all value.
std::string_view CommentName(std::string_view comment);
std::string_view CommentValue(std::string_view comment);
// Names compared as Vorbis compares them, ASCII letters without case.
bool SameCommentName(std::string_view a, std::string_view b);

// The values of every comment of that name, in file order.
std::vector<std::string_view> CommentValues(const VorbisComment& comment, std::string_view name);

// Several values of one field stand in the field's slot joined by this.
inline constexpr std::string_view SlotValueSeparator = "/";

// The slots of the ID3v2 record that stand for comments, and their names:
// TITLE, ARTIST, ALBUM, TRACKNUMBER, DATE, GENRE, COMMENT (DESCRIPTION when
// the stream has no COMMENT), COMPOSER and a few more; the names of the
// slots outside the table are none.
std::optional<std::string_view> CommentNameOfSlot(std::size_t slot);

// The comment that holds a picture as FLAC's METADATA_BLOCK_PICTURE does:
// the picture block (type, MIME type, description, sizes, data) in base64.
std::string PictureComment(std::uint8_t type, std::string_view mime, std::string_view description,
                           std::string_view data);
bool IsPictureCommentName(std::string_view name);  // METADATA_BLOCK_PICTURE, COVERART

// The values a slot stands for, in file order (none for a slot without a name).
std::vector<std::string_view> SlotValues(const VorbisComment& comment, std::size_t slot);

// Fills the slots of a cleared record from the comments: each slot the
// values of its name joined by SlotValueSeparator (invalid UTF-8 as U+FFFD).
void CommentsToSlots(const VorbisComment& comment, TagV2& tag);

// Changes the comments where `edited` differs from `asRead` (both made by
// CommentsToSlots from `comment` or an edit of it): the comments of a
// changed slot's name give way to the new value, which takes the place of
// the first of them (keeping its spelling of the name) or goes at the end;
// an empty slot leaves none. Every other comment stays byte for byte. An
// error when a slot without a comment name, or an ID3v2 frame, was set.
Result<void> ApplySlotEdits(VorbisComment& comment, const TagV2& asRead, const TagV2& edited);

}  // namespace vorel::tags
