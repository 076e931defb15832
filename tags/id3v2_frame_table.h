// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the program knows of each ID3v2 frame, in one place: the layout of
// its body, the versions that have it, its version 2 name, and what makes
// two frames "the same". The reader, the listing, the writer and the
// version conversions all look here.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tags/tag_v2.h"

namespace vorel::tags {

// The body layouts. Each is read by ParseFrameBody and written by
// RenderFrameBody; a layout the program cannot read field by field
// (Binary) is carried as bytes.
enum class FrameLayout : std::uint8_t {
  Text,         // T...: encoding, values separated by NUL
  Url,          // W...: the URL, 8-bit
  UserText,     // TXXX: encoding, description, values
  UserUrl,      // WXXX: encoding, description, URL (8-bit)
  Described,    // COMM, USLT: encoding, language (3), description, text
  Picture,      // APIC: encoding, MIME type, picture type, description, data
  Object,       // GEOB: encoding, MIME type, file name, description, data
  Popularimeter,  // POPM: e-mail, rating (1), play count (0 or more bytes)
  Owned,        // PRIV, UFID: owner, data
  People,       // IPLS, TIPL, TMCL: encoding, role and name pairs
  Chapter,      // CHAP: element ID, four times, embedded frames
  TableOfContents,  // CTOC: element ID, flags, child IDs, embedded frames
  Binary,       // anything else
};

FrameLayout LayoutOf(std::string_view id);

// A frame's fields as ParseFrameBody reads them. Strings are UTF-8 except
// `raw8`, which holds the 8-bit strings (encoding 0) as their bytes so that
// a conversion can put them back unchanged.
struct FrameFields {
  unsigned char encoding = 0;
  std::string language;     // Described: the three bytes as stored
  std::string description;  // UserText, UserUrl, Described, Picture, Object
  std::vector<std::string> values;  // Text, UserText, People: every value; Described: the text
  std::string url;          // Url, UserUrl
  std::string mime;         // Picture, Object
  std::string fileName;     // Object
  std::uint8_t pictureType = 0;
  std::string owner;        // Owned; Popularimeter: the e-mail
  std::uint8_t rating = 0;  // Popularimeter
  std::optional<std::uint64_t> count;  // Popularimeter
  std::string data;         // Picture, Object, Owned: the bytes that follow
  std::string elementId;    // Chapter, TableOfContents
};

// Decodes a string of an encoding: 1 UTF-16 with byte-order mark, 2
// UTF-16BE, 3 UTF-8; 0 (8-bit) through `eightBit`.
std::string DecodeFrameString(unsigned char encoding, std::string_view bytes,
                              EightBitDecoderRef eightBit);
// One terminated string off the front of `rest` (one NUL, or two at an
// even offset for UTF-16); the terminator is consumed.
std::string_view TakeFrameString(unsigned char encoding, std::string_view& rest);

// The fields of a frame's content (the body without a group byte or a
// data-length indicator); none when the content is too short for its layout.
std::optional<FrameFields> ParseFrameBody(std::string_view id, std::string_view content,
                                          EightBitDecoderRef eightBit);

// What makes two frames the same frame (mutagen's HashKey): the ID, and
// for TXXX, WXXX, APIC, GEOB the description, for COMM and USLT the
// description and language, for PRIV and UFID the owner, for POPM the
// e-mail, for CHAP and CTOC the element ID.
std::string FrameIdentity(std::string_view id, const FrameFields& fields);

// The content of a frame (group byte and data-length indicator off); none
// for a compressed or encrypted frame, whose content cannot be read here.
std::optional<std::string_view> FrameContent(const RawFrame& raw, std::uint8_t version);

// The version 3 ID of a version 2 frame, empty when it has none.
std::string_view V3IdOfV2(std::string_view id);
// A version 2 frame's body in version 3 form (PIC's image format becomes
// a MIME type; LNK names a version 3 frame).
std::string V2BodyToV3(std::string_view id, std::string_view body);

// Whether a frame ID exists in version 3 or only in version 4 (and the
// reverse): frames that the target version lacks are dropped by a
// conversion.
bool OnlyInVersion4(std::string_view id);
bool OnlyInVersion3(std::string_view id);

// One frame converted between versions 3 and 4 (flags, size indicators,
// encodings, lists, embedded frames); none when it cannot be (a compressed
// or encrypted version 4 frame into version 3, an encrypted one anywhere).
std::optional<RawFrame> ConvertFrame(const RawFrame& raw, std::uint8_t from, std::uint8_t to);

// Builds a frame body: `encoding` with the strings in it.
std::string EncodeFrameString(unsigned char encoding, std::string_view utf8, bool terminated);

}  // namespace vorel::tags
