// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/vorbis_comment.h"

#include <algorithm>
#include <array>

#include "text/utf8.h"

namespace vorel::tags {

namespace {

// Turns the comment packet of an Ogg stream into a VorbisComment and back, and carries its
// NAME=value strings to and from the text slots of a TagV2. Parsing drops the codec's prefix or
// block header, then takes length-prefixed fields off the front of one shrinking view; what
// remains becomes kept bytes or a padding count. Rendering writes the same layout for Vorbis and
// Opus, and VorbisCommentSize must stay in step with it. Reading a slot and editing it both pick
// the comment name through NameInStream, so they address the same comments.
constexpr std::string_view VorbisPrefix("\x03vorbis", 7);
constexpr std::string_view OpusPrefix("OpusTags", 8);

struct SlotName {
  std::size_t slot;
  std::string_view name;
  std::string_view fallback;  // read, and written, when the stream lacks `name`
};

// Every slot's comment name; the other slots (URL, recording time, content
// group) have no common name in Vorbis comments.
constexpr std::array<SlotName, 13> SlotNames{{
    {SlotTitle, "TITLE", {}},
    {SlotArtist, "ARTIST", {}},
    {SlotAlbum, "ALBUM", {}},
    {SlotTrack, "TRACKNUMBER", {}},
    {SlotYear, "DATE", {}},
    {SlotGenre, "GENRE", {}},
    {SlotComment, "COMMENT", "DESCRIPTION"},
    {SlotComposer, "COMPOSER", {}},
    {SlotEncodedBy, "ENCODEDBY", {}},
    {SlotCopyright, "COPYRIGHT", {}},
    {SlotLanguage, "LANGUAGE", {}},
    {SlotOrigArtist, "ORIGINALARTIST", {}},
    {SlotOrigAlbum, "ORIGINALALBUM", {}},
}};

// Null means the slot has no comment name, so callers test the result before using it. The pointer
// leads into the constant table and stays valid for the whole run.
const SlotName* FindSlot(std::size_t slot) {
  for (const SlotName& s : SlotNames) {
    if (s.slot == slot) return &s;
  }
  return nullptr;
}

// Does no bounds check: the caller makes sure four bytes stand at `at`. The bytes are read as
// unsigned because a signed char of 0x80 or more would spread its sign over the higher bits. Bytes
// 10 01 00 00 give 0x110, that is 272.
std::uint32_t Le32(std::string_view bytes, std::size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
         (std::uint32_t{p[3]} << 24);
}

// Writes the low 32 bits of the value, lowest byte first: 300 becomes 2C 01 00 00.
void PutLe32(std::string& out, std::uint64_t value) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::string_view PrefixOf(OggCodec codec) {
  switch (codec) {
    case OggCodec::Vorbis:
      return VorbisPrefix;
    case OggCodec::Opus:
      return OpusPrefix;
    default:
      return {};
  }
}

// The name a slot's comments go under in this stream: its fallback only
// where the stream has comments of that name and none of the first.
std::string_view NameInStream(const VorbisComment& comment, const SlotName& s) {
  // A stream with only DESCRIPTION yields DESCRIPTION; one with both names, or with neither,
  // yields COMMENT.
  if (s.fallback.empty() || !CommentValues(comment, s.name).empty()) return s.name;
  return CommentValues(comment, s.fallback).empty() ? s.name : s.fallback;
}

// No value tells "no such comment" from an empty one: a lone "TITLE=" gives an empty string.
// ARTIST comments A and B give "A/B".
std::optional<std::string> JoinedValues(const VorbisComment& comment, std::string_view name) {
  const std::vector<std::string_view> values = CommentValues(comment, name);
  if (values.empty()) return std::nullopt;
  std::string joined;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) joined += SlotValueSeparator;
    // Only the slot's copy is repaired; the comment keeps its bytes. An unedited slot therefore
    // still compares equal in ApplySlotEdits, and the original bytes stay in the stream.
    joined += text::ToValidUtf8(values[i]);
  }
  return joined;
}

// The packet from its vendor on: behind the codec's own prefix (Vorbis,
// Opus) or metadata block header (FLAC).
Result<std::string_view> FieldsOf(OggCodec codec, std::string_view packet) {
  switch (codec) {
    case OggCodec::Vorbis:
    case OggCodec::Opus:
      if (!packet.starts_with(PrefixOf(codec))) {
        return Error::Message("the Ogg " + std::string(OggCodecName(codec)) +
                              " stream has no comment header where it should be");
      }
      return packet.substr(PrefixOf(codec).size());
    case OggCodec::Flac:
      // A metadata block header of type 4 (VORBIS_COMMENT), the last bit the "last block" flag.
      if (packet.size() < 4 || (static_cast<unsigned char>(packet[0]) & 0x7F) != 4) {
        return Error::Message("the Ogg FLAC stream has no comment block where it should be");
      }
      // The three bytes after the type hold the block's length. They are skipped unread, since the
      // size of the packet already bounds what is parsed.
      return packet.substr(4);
    // Speex has nothing in front of the vendor, so the whole packet is returned below.
    case OggCodec::Speex:
      break;
    case OggCodec::Other:
      return Error::Message("the Ogg stream is not Vorbis, Opus, Speex or FLAC");
  }
  return packet;
}

// A 32-bit little-endian number taken off the front of `rest`.
bool TakeLe32(std::string_view& rest, std::uint32_t& value) {
  // When this fails, both `rest` and `value` are left as they were.
  if (rest.size() < 4) return false;
  value = Le32(rest, 0);
  rest.remove_prefix(4);
  return true;
}

// A string behind its 32-bit length taken off the front of `rest`.
bool TakeSized(std::string_view& rest, std::string_view& value) {
  std::uint32_t size = 0;
  // The size is compared with what remains after the length itself was taken, and nothing is added
  // to it, so a huge claim cannot wrap around. `value` is a view into the packet, not a copy.
  if (!TakeLe32(rest, size) || size > rest.size()) return false;
  value = rest.substr(0, size);
  rest.remove_prefix(size);
  return true;
}

// The vendor, the count and the comments; false where they are cut short.
bool TakeVendorAndComments(std::string_view& rest, VorbisComment& out) {
  std::string_view vendor;
  if (!TakeSized(rest, vendor)) return false;
  out.vendor.assign(vendor);
  std::uint32_t count = 0;
  if (!TakeLe32(rest, count)) return false;
  // Each comment takes at least its 4-byte length: a count the packet cannot
  // hold is refused before anything is reserved.
  if (count > rest.size() / 4) return false;
  out.comments.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string_view comment;
    if (!TakeSized(rest, comment)) return false;
    out.comments.emplace_back(comment);
  }
  return true;
}

}  // namespace

std::string_view OggCodecName(OggCodec codec) {
  switch (codec) {
    case OggCodec::Vorbis:
      return "Vorbis";
    case OggCodec::Opus:
      return "Opus";
    case OggCodec::Speex:
      return "Speex";
    case OggCodec::Flac:
      return "FLAC";
    case OggCodec::Other:
      break;
  }
  return "unknown codec";
}

// Expects the stream's first packet, not its comment packet: Vorbis marks the first with byte 1
// and the comments with byte 3. The three blanks belong to the Speex signature.
OggCodec OggCodecOf(std::string_view firstPacket) {
  if (firstPacket.starts_with("\x01vorbis")) return OggCodec::Vorbis;
  if (firstPacket.starts_with("OpusHead")) return OggCodec::Opus;
  if (firstPacket.starts_with("Speex   ")) return OggCodec::Speex;
  // The literal is split because F is a hex digit: written in one piece, the escape would swallow
  // the F of FLAC.
  if (firstPacket.starts_with("\x7F" "FLAC")) return OggCodec::Flac;
  return OggCodec::Other;
}

Result<VorbisComment> ParseVorbisComment(OggCodec codec, std::string_view packet) {
  VorbisComment out;
  out.codec = codec;
  Result<std::string_view> fields = FieldsOf(codec, packet);
  if (!fields) return fields.error();
  std::string_view rest = *fields;
  if (!TakeVendorAndComments(rest, out)) return Error::Message("the Ogg comment header is cut short");
  if (codec == OggCodec::Vorbis) {
    // The framing byte stands directly behind the last comment. It is removed afterwards so that
    // it does not count as padding.
    if (rest.empty() || (static_cast<unsigned char>(rest[0]) & 1) == 0) {
      return Error::Message("the Ogg Vorbis comment header lacks its framing bit");
    }
    rest.remove_prefix(1);
  }
  // Kept data includes the byte that carries the flag, so rendering puts it back unchanged, and
  // `padding` stays 0. In all other cases the remaining bytes are only counted, whatever they
  // hold.
  if (codec == OggCodec::Opus && !rest.empty() && (static_cast<unsigned char>(rest[0]) & 1) != 0) {
    out.kept.assign(rest);
  } else {
    out.padding = rest.size();
  }
  return out;
}

std::uint64_t VorbisCommentSize(const VorbisComment& comment) {
  // The 8 covers two 4-byte numbers, the vendor's length and the comment count. An Opus record
  // with vendor "abc" and the one comment "TITLE=x" takes 8 + 8 + 3 + 4 + 7 = 30 bytes.
  std::uint64_t size = PrefixOf(comment.codec).size() + 8 + comment.vendor.size();
  for (const std::string& c : comment.comments) size += 4 + c.size();
  if (comment.codec == OggCodec::Vorbis) size += 1;
  return size + comment.kept.size();
}

// The padding written is the argument; `comment.padding`, the amount found while parsing, plays no
// part here.
std::string RenderVorbisComment(const VorbisComment& comment, std::uint64_t padding) {
  std::string out(PrefixOf(comment.codec));
  out.reserve(static_cast<std::size_t>(VorbisCommentSize(comment) + padding));
  PutLe32(out, comment.vendor.size());
  out += comment.vendor;
  PutLe32(out, comment.comments.size());
  for (const std::string& c : comment.comments) {
    PutLe32(out, c.size());
    out += c;
  }
  if (comment.codec == OggCodec::Vorbis) out += '\x01';
  out += comment.kept;
  out.append(static_cast<std::size_t>(padding), '\0');
  return out;
}

// Splits at the first "=", so "a=b=c" has the name "a" and the value "b=c". The result is empty
// both for a comment without "=" and for one that begins with it, and it is a view into the
// argument.
std::string_view CommentName(std::string_view comment) {
  const std::size_t eq = comment.find('=');
  return eq == std::string_view::npos ? std::string_view() : comment.substr(0, eq);
}

std::string_view CommentValue(std::string_view comment) {
  const std::size_t eq = comment.find('=');
  return eq == std::string_view::npos ? comment : comment.substr(eq + 1);
}

bool SameCommentName(std::string_view a, std::string_view b) {
  // Names of different lengths are never equal. Folding by hand touches only A to Z, so the locale
  // has no say and bytes above 0x7F must match exactly.
  return std::ranges::equal(a, b, [](char x, char y) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

std::vector<std::string_view> CommentValues(const VorbisComment& comment, std::string_view name) {
  std::vector<std::string_view> values;
  for (const std::string& c : comment.comments) {
    // The search for "=" comes first because a comment without one has an empty name and would
    // otherwise match an empty `name`. The values are views into `comment.comments` and do not
    // outlive a change to those strings.
    if (c.find('=') != std::string::npos && SameCommentName(CommentName(c), name)) {
      values.push_back(CommentValue(c));
    }
  }
  return values;
}

std::string PictureComment(std::uint8_t type, std::string_view mime, std::string_view description,
                           std::string_view data) {
  std::string block;
  // The picture block stores its numbers highest byte first, the opposite of the lengths in the
  // comment packet.
  const auto be32 = [&block](std::uint64_t v) {
    for (int i = 3; i >= 0; --i) block += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  be32(type);
  be32(mime.size());
  block += mime;
  be32(description.size());
  block += description;
  for (int i = 0; i < 4; ++i) be32(0);  // width, height, depth, colours: not known
  be32(data.size());
  block += data;
  static constexpr char Alphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out = "METADATA_BLOCK_PICTURE=";
  // Base64 turns every 3 bytes, the last group rounded up, into 4 characters: 4 bytes need (4 + 2)
  // / 3 * 4 = 8.
  out.reserve(out.size() + (block.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < block.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, block.size() - i);
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      v = (v << 8) | (k < n ? static_cast<unsigned char>(block[i + k]) : 0u);
    }
    for (std::size_t k = 0; k < 4; ++k) {
      // A group of n bytes gives n + 1 letters and fills up with "=". A last group of the single
      // byte 0x4D becomes v = 0x4D0000, whose first two 6-bit pieces are 19 and 16, so it reads
      // "TQ==".
      out += k <= n ? Alphabet[(v >> (18 - 6 * k)) & 0x3F] : '=';
    }
  }
  return out;
}

bool IsPictureCommentName(std::string_view name) {
  return SameCommentName(name, "METADATA_BLOCK_PICTURE") || SameCommentName(name, "COVERART");
}

std::optional<std::string_view> CommentNameOfSlot(std::size_t slot) {
  // Gives the table's first name without looking at a stream, so the COMMENT slot answers COMMENT
  // even where NameInStream would pick DESCRIPTION.
  if (const SlotName* s = FindSlot(slot)) return s->name;
  return std::nullopt;
}

std::vector<std::string_view> SlotValues(const VorbisComment& comment, std::size_t slot) {
  const SlotName* s = FindSlot(slot);
  if (s == nullptr) return {};
  return CommentValues(comment, NameInStream(comment, *s));
}

void CommentsToSlots(const VorbisComment& comment, TagV2& tag) {
  for (const SlotName& s : SlotNames) {
    tag.text[s.slot] = JoinedValues(comment, NameInStream(comment, s));
  }
}

// Slots are handled in index order and changed directly in `comment`, so an error at a later slot
// returns with the earlier ones already applied. Extra frames are refused before anything changes.
Result<void> ApplySlotEdits(VorbisComment& comment, const TagV2& asRead, const TagV2& edited) {
  if (!edited.extraFrames.empty()) {
    return Error::Message("an Ogg file keeps its tags in its Vorbis comment, which takes no ID3v2 " +
                          edited.extraFrames.front().id + " frame");
  }
  for (std::size_t slot = 0; slot < FrameSlotCount; ++slot) {
    if (edited.text[slot] == asRead.text[slot]) continue;
    const SlotName* s = FindSlot(slot);
    if (s == nullptr) {
      return Error::Message("an Ogg file keeps its tags in its Vorbis comment, which has no field for " +
                            std::string(FrameIds[slot]));
    }
    // Chosen before the comments are taken apart: once DESCRIPTION is removed, the same call would
    // answer COMMENT. The view points into the constant table, so moving the comments does not
    // disturb it.
    const std::string_view name = NameInStream(comment, *s);
    std::string spelling(name);
    std::optional<std::size_t> first;  // where the first of them stood
    std::vector<std::string> others;
    others.reserve(comment.comments.size());
    for (std::string& c : comment.comments) {
      if (c.find('=') != std::string::npos && SameCommentName(CommentName(c), name)) {
        if (!first) {
          // The index counts only the comments that stay, so it fits the filtered list. With
          // ALBUM=x, artist=A, DATE=1, ARTIST=B and the new text C, `first` is 1 and the result is
          // ALBUM=x, artist=C, DATE=1.
          first = others.size();
          spelling.assign(CommentName(c));
        }
        continue;
      }
      others.push_back(std::move(c));
    }
    comment.comments = std::move(others);
    // An unset or empty text ends here with the old comments removed. Any other text becomes one
    // single comment, even when it holds several values joined by the separator.
    if (edited.text[slot] && !edited.text[slot]->empty()) {
      const std::size_t at = first.value_or(comment.comments.size());
      comment.comments.insert(comment.comments.begin() + static_cast<std::ptrdiff_t>(at),
                              spelling + "=" + *edited.text[slot]);
    }
  }
  return {};
}

}  // namespace vorel::tags
