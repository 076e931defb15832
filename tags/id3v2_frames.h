// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tags/tag_v2.h"

namespace vorel::tags {

// One frame of an ID3v2 tag as a listing shows it. Texts are UTF-8.
struct FrameInfo {
  std::string id;
  std::string description;  // TXXX, WXXX, COMM, USLT, APIC
  std::string language;     // COMM, USLT: the three bytes as stored (may be empty)
  std::string text;         // text and URL frames, TXXX, WXXX, COMM, USLT; several values joined by "/"
  std::vector<std::string> values;  // the values one by one (a text frame may hold several)
  bool hasText = false;     // false for pictures and frames of other layouts
  std::uint64_t size = 0;   // bytes of the frame's body
  // APIC: the picture type byte, the MIME type and the picture's bytes.
  std::optional<std::uint8_t> pictureType;
  std::string mime;
  std::string data;
};

// Every frame the tag holds, as a write under `options` would put it back:
// the slots in slot order (the year only when the tag held a TYER), then the
// carried frames in their order. A slot still holding the text it was read
// with shows the frame it was read from (description, language, size).
std::vector<FrameInfo> ListFrames(const TagV2& tag, const TagWriteOptions& options);

// The name of an APIC picture type ("Cover (front)"); "Other" past the table.
std::string_view PictureTypeName(std::uint8_t type);
inline constexpr std::uint8_t PictureTypeCount = 21;

// The MIME type of picture bytes by their signature (JPEG, PNG, GIF, WebP,
// BMP); empty when none matches.
std::string_view PictureMimeType(std::string_view bytes);

// One change to the frames of a tag.
struct FrameEdit {
  enum class Kind {
    SetText,         // a text frame (T...) or URL frame (W...) by `id`; empty text removes it
    Remove,          // every frame with `id`
    SetUserText,     // TXXX with `description`; empty text removes it
    SetComment,      // COMM with `description` and `language`; empty text removes it
    SetLyrics,       // USLT with `description` and `language`; empty text removes it
    AddPicture,      // APIC of `pictureType` and `description` from `data`, `mime`
    RemovePictures,  // every APIC, or those of `pictureType` when given
    SetUserUrl,      // WXXX with `description` (empty: the URL field); empty text removes it
    SetRating,       // POPM of the e-mail `description`: `text` is "RATING" or
                     // "RATING/COUNT" (0-255, a play count); empty text removes it
  };
  Kind kind = Kind::SetText;
  std::string id;
  std::string description;
  // COMM, USLT: three letters; empty matches any language and gives "eng"
  // to a new frame.
  std::string language;
  std::string text;
  std::string data;
  std::string mime;
  std::optional<std::uint8_t> pictureType;
};

// Whether `id` is four characters A-Z and 0-9 beginning with a letter.
bool IsValidFrameId(std::string_view id);

// Checks an edit before any file is touched: the ID fits its kind (SetText
// takes T... other than TXXX, and W... other than WXXX; COMM, TXXX, USLT and
// APIC have their own kinds), a language is three letters, a picture has a
// MIME type. The reason otherwise.
Result<void> CheckFrameEdit(const FrameEdit& edit);

// Applies a checked edit to the record; true when it changed a frame. The
// record is written as every other change is (WriteTagV2).
bool ApplyFrameEdit(TagV2& tag, const FrameEdit& edit);

}  // namespace vorel::tags
