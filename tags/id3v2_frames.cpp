// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/id3v2_frames.h"

#include <algorithm>
#include <array>

#include "text/cp1251.h"
#include "text/utf8.h"

namespace vorel::tags {

namespace {

// Format flags of a version 3 frame (the second flag byte).
constexpr std::uint16_t Compressed = 0x0080;
constexpr std::uint16_t Encrypted = 0x0040;
// Such a frame has one group byte ahead of its content, which Content() drops.
constexpr std::uint16_t Grouped = 0x0020;

// Indexed by the type byte of an APIC frame.
constexpr std::array<std::string_view, PictureTypeCount> PictureTypes{{
    "Other", "File icon (32x32 PNG)", "Other file icon", "Cover (front)", "Cover (back)",
    "Leaflet page", "Media", "Lead artist", "Artist", "Conductor", "Band", "Composer",
    "Lyricist", "Recording location", "During recording", "During performance",
    "Video screen capture", "A bright coloured fish", "Illustration", "Band logotype",
    "Publisher logotype",
}};

// Strings of these two encodings end with two NUL bytes. Values above 3 count as single-byte here,
// and Decode() treats them as 8-bit text.
bool IsWide(unsigned char encoding) { return encoding == 1 || encoding == 2; }

// One string off the front of `rest` up to its terminator (one NUL, or two
// at an even offset for UTF-16), which is consumed.
std::string_view TakeString(unsigned char encoding, std::string_view& rest) {
  // Without a terminator the whole rest is the string. Either way a non-empty rest gets shorter,
  // which is what ends the loop in DecodeAll().
  std::size_t end = rest.size();
  std::size_t skip = 0;
  if (IsWide(encoding)) {
    // Steps by whole code units, because neighbouring units can hold zeros side by side: 41 00 00
    // 04 is "A" and U+0400 in little-endian, and the zeros at offsets 1 and 2 end nothing.
    for (std::size_t i = 0; i + 1 < rest.size(); i += 2) {
      if (rest[i] == '\0' && rest[i + 1] == '\0') {
        end = i;
        skip = 2;
        break;
      }
    }
  } else if (const std::size_t nul = rest.find('\0'); nul != std::string_view::npos) {
    end = nul;
    skip = 1;
  }
  const std::string_view s = rest.substr(0, end);
  rest.remove_prefix(end + skip);
  return s;
}

// Encodings: 0 8-bit (code page 1251 where it is not ASCII), 1 UTF-16 with
// byte-order mark, 2 UTF-16BE, 3 UTF-8.
std::string Decode(unsigned char encoding, std::string_view s) {
  if (IsWide(encoding)) {
    // A byte-order mark overrides the encoding byte and is removed from the text. Without a mark,
    // encoding 1 is read as little-endian and encoding 2 as big-endian.
    bool bigEndian = encoding == 2;
    if (s.size() >= 2 && static_cast<unsigned char>(s[0]) == 0xFF &&
        static_cast<unsigned char>(s[1]) == 0xFE) {
      bigEndian = false;
      s.remove_prefix(2);
    } else if (s.size() >= 2 && static_cast<unsigned char>(s[0]) == 0xFE &&
               static_cast<unsigned char>(s[1]) == 0xFF) {
      bigEndian = true;
      s.remove_prefix(2);
    }
    return text::Utf16ToUtf8(s, bigEndian);
  }
  if (encoding == 3) return text::ToValidUtf8(s);
  return text::Cp1251ToUtf8(s);
}

// The strings of a text frame; several values are joined by "/".
std::string DecodeAll(unsigned char encoding, std::string_view rest) {
  std::string out;
  while (!rest.empty()) {
    const std::string value = Decode(encoding, TakeString(encoding, rest));
    // Empty values leave no stray separator: "Rock", "" and "Pop" give "Rock/Pop".
    if (value.empty()) continue;
    if (!out.empty()) out += '/';
    out += value;
  }
  return out;
}

bool IsAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The strings of a new frame: ASCII under encoding 0, anything else as
// UTF-16 with its mark under encoding 1 (which every reader shows right).
struct NewText {
  // A frame has one encoding byte for all its strings, so they are judged together: an ASCII
  // description next to a Cyrillic text is written as UTF-16 too.
  explicit NewText(std::initializer_list<std::string_view> strings) {
    for (std::string_view s : strings) wide = wide || !IsAscii(s);
  }
  char encoding() const { return wide ? 1 : 0; }
  std::string Encode(std::string_view s, bool terminated) const {
    // FF FE is the little-endian mark, and each string carries its own. An empty wide description
    // with its terminator is therefore FF FE 00 00.
    std::string out = wide ? "\xFF\xFE" + text::Utf8ToUtf16(s, false) : std::string(s);
    if (terminated) out.append(wide ? 2 : 1, '\0');
    return out;
  }
  bool wide = false;
};

// The language field of a frame is three bytes wide, and nothing is padded or cut here, so the
// edit must have passed CheckFrameEdit() first.
std::string LanguageBytes(std::string_view language) {
  return language.empty() ? std::string("eng") : std::string(language);
}

// The frame's content, without a group byte; none for compressed or
// encrypted frames, which cannot be read here.
std::optional<std::string_view> Content(const RawFrame& raw) {
  if (raw.flags & (Compressed | Encrypted)) return std::nullopt;
  std::string_view data = raw.body;
  if (raw.flags & Grouped) {
    // A grouped frame with no body lacks even the group byte, and remove_prefix on an empty view
    // is undefined.
    if (data.empty()) return std::nullopt;
    data.remove_prefix(1);
  }
  return data;
}

// Splits a frame into its fields by the layout its ID calls for. The ID and the size of the whole
// body are filled in even when the content cannot be read; the other fields then keep their
// defaults. The ID must not be empty, since its first letter selects the layout.
FrameInfo Describe(const RawFrame& raw) {
  FrameInfo info;
  info.id = raw.id;
  info.size = raw.body.size();
  const std::optional<std::string_view> content = Content(raw);
  if (!content || content->empty()) return info;
  const std::string_view id = raw.id;
  std::string_view data = *content;
  // Plain URL frames have no encoding byte, so the text starts at the first byte; whatever follows
  // a NUL is ignored.
  if (id[0] == 'W' && id != "WXXX") {
    info.text = text::ToValidUtf8(TakeString(0, data));
    info.hasText = true;
    return info;
  }
  const auto encoding = static_cast<unsigned char>(data[0]);
  std::string_view rest = data.substr(1);
  if (id == "TXXX" || id == "WXXX") {
    info.description = Decode(encoding, TakeString(encoding, rest));
    // The encoding byte of WXXX covers its description only; the URL behind it is 8-bit.
    info.text = id == "TXXX" ? DecodeAll(encoding, rest) : text::ToValidUtf8(TakeString(0, rest));
    info.hasText = true;
  } else if (id[0] == 'T') {
    info.text = DecodeAll(encoding, rest);
    info.hasText = true;
  } else if (id == "COMM" || id == "USLT") {
    // Too short to hold a language: the frame is listed by ID and size alone.
    if (rest.size() < 3) return info;
    info.language = std::string(rest.substr(0, 3));
    // A language padded with NUL is cut at the first one, so "en\0" becomes "en".
    info.language.erase(std::find(info.language.begin(), info.language.end(), '\0'),
                        info.language.end());
    info.language = text::ToValidUtf8(info.language);
    rest.remove_prefix(3);
    info.description = Decode(encoding, TakeString(encoding, rest));
    // Takes the first string only; unlike text frames, comments and lyrics are not joined with
    // "/".
    info.text = Decode(encoding, TakeString(encoding, rest));
    info.hasText = true;
  } else if (id == "APIC") {
    info.mime = text::ToValidUtf8(TakeString(0, rest));
    if (rest.empty()) return info;
    info.pictureType = static_cast<std::uint8_t>(rest[0]);
    rest.remove_prefix(1);
    info.description = Decode(encoding, TakeString(encoding, rest));
    info.data = std::string(rest);
  }
  return info;
}

// A result of -1 means the frame has no text slot, and ApplyFrameEdit() then looks for it among
// the carried frames.
int SlotOf(std::string_view id) {
  for (std::size_t i = 0; i < FrameSlotCount; ++i) {
    if (FrameIds[i] == id) return static_cast<int>(i);
  }
  return -1;
}

// A slot that is set but holds an empty string counts as having no text.
bool HasText(const TagV2& tag, std::size_t slot) {
  return tag.text[slot] && !tag.text[slot]->empty();
}

// A slot frame as the writer would make it from the text alone.
FrameInfo FromSlotText(const TagV2& tag, std::size_t slot) {
  TagV2 one;
  one.text[slot] = tag.text[slot];
  if (slot == SlotRecordingTime) one.text[SlotYear] = tag.text[SlotYear];
  const std::string built = BuildTagV2(one);
  FrameInfo info;
  info.id = std::string(FrameIds[slot]);
  info.text = *tag.text[slot];
  info.hasText = true;
  // Ten bytes of tag header, then the frame: ten bytes of header and the body.
  if (built.size() >= 20) {
    // Offset 14 is the size field, behind the tag header and the four letters of the ID.
    const auto* p = reinterpret_cast<const unsigned char*>(built.data()) + 14;
    // Four full bytes, highest first: 00 00 01 05 gives 261.
    info.size = (std::uint64_t{p[0]} << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
  }
  if (slot == SlotComment) info.language.clear();
  return info;
}

// The described COMM or WXXX frame of a slot, while the slot keeps its text.
const RawFrame* SourceFrame(const TagV2& tag, std::size_t slot) {
  const auto& source = slot == SlotComment ? tag.commentSource
                       : slot == SlotUrl   ? tag.urlSource
                                           : tag.slotFrames[slot];
  // An edited text makes the remembered frame stale, so it counts only while both texts agree. The
  // pointer leads into the tag and must not outlive a change to it.
  if (source && tag.text[slot] && source->text == *tag.text[slot]) return &source->frame;
  // A comment or URL with no matching described source may still have been read from a plain
  // frame.
  const auto& read = tag.slotFrames[slot];
  if (read && tag.text[slot] && read->text == *tag.text[slot]) return &read->frame;
  return nullptr;
}

// Erases the carried frames that `match` accepts; returns where the first
// was, or the end.
template <typename Match>
std::size_t EraseCarried(TagV2& tag, Match match, std::vector<RawFrame>* erased = nullptr) {
  // The old size stands for "nothing matched". A real position is smaller, because the matching
  // frame itself is not kept.
  std::size_t first = tag.extraFrames.size();
  std::vector<RawFrame> kept;
  kept.reserve(tag.extraFrames.size());
  for (RawFrame& raw : tag.extraFrames) {
    if (match(raw)) {
      // The position counts kept frames only, so it is valid in the shortened list: erasing X from
      // A X B X leaves A B and gives 1.
      if (first == tag.extraFrames.size()) first = kept.size();
      if (erased) erased->push_back(std::move(raw));
    } else {
      kept.push_back(std::move(raw));
    }
  }
  // Must be settled before the list is replaced, since the comparison needs the old size.
  const bool none = first == tag.extraFrames.size();
  tag.extraFrames = std::move(kept);
  return none ? tag.extraFrames.size() : first;
}

// Replaces the frames that `match` accepts by `frame` (none when its body
// is empty), at the place of the first; true when the frames changed.
template <typename Match>
bool ReplaceCarried(TagV2& tag, Match match, RawFrame frame) {
  std::vector<RawFrame> erased;
  const std::size_t at = EraseCarried(tag, match, &erased);
  const bool adds = !frame.body.empty();
  // Unchanged means that exactly one frame matched and it had the same ID and body. Two identical
  // frames shrink to one, which is a change; removing counts as a change only if something was
  // erased.
  const bool same = adds ? erased.size() == 1 && erased[0].body == frame.body &&
                               erased[0].id == frame.id
                         : erased.empty();
  if (adds) {
    // When nothing matched, the position is the end of the list and the frame is appended.
    tag.extraFrames.insert(tag.extraFrames.begin() + static_cast<std::ptrdiff_t>(at),
                           std::move(frame));
  }
  return !same;
}

// Stores empty text as no value at all, so clearing a slot that has none reports no change.
bool SetSlot(TagV2& tag, std::size_t slot, const std::string& text) {
  std::optional<std::string> value;
  if (!text.empty()) value = text;
  if (tag.text[slot] == value) return false;
  tag.text[slot] = std::move(value);
  return true;
}

// Without a language in the edit the description alone decides, so frames of several languages can
// match, and ReplaceCarried() puts a single frame in place of them all.
bool MatchesDescribed(const RawFrame& raw, std::string_view id, const FrameEdit& edit) {
  if (raw.id != id) return false;
  const FrameInfo info = Describe(raw);
  return info.description == edit.description &&
         (edit.language.empty() || info.language == edit.language);
}

// Lays out a COMM or USLT body: encoding byte, language, terminated description, then the text,
// which runs to the end of the frame. Empty text gives an empty body, which ReplaceCarried() takes
// as a removal.
RawFrame DescribedFrame(std::string_view id, const FrameEdit& edit) {
  RawFrame frame{std::string(id), 0, {}};
  if (edit.text.empty()) return frame;
  const NewText e{edit.description, edit.text};
  frame.body = e.encoding() + LanguageBytes(edit.language) + e.Encode(edit.description, true) +
               e.Encode(edit.text, false);
  return frame;
}

}  // namespace

std::string_view PictureTypeName(std::uint8_t type) {
  // Type bytes beyond the table are shown as "Other".
  return type < PictureTypes.size() ? PictureTypes[type] : PictureTypes[0];
}

// Goes by the leading bytes alone. The empty result for unknown data matters, as CheckFrameEdit()
// refuses a picture without a MIME type.
std::string_view PictureMimeType(std::string_view b) {
  if (b.starts_with("\xFF\xD8\xFF")) return "image/jpeg";
  if (b.starts_with("\x89PNG\r\n\x1A\n")) return "image/png";
  if (b.starts_with("GIF87a") || b.starts_with("GIF89a")) return "image/gif";
  // RIFF is a container for other formats too, so the form name at bytes 8 to 11 decides; the
  // length test comes first because substr throws when it starts past the end.
  if (b.size() >= 12 && b.starts_with("RIFF") && b.substr(8, 4) == "WEBP") return "image/webp";
  if (b.starts_with("BM")) return "image/bmp";
  return {};
}

// Lists the slots in slot order and then the carried frames in their stored order.
std::vector<FrameInfo> ListFrames(const TagV2& tag) {
  std::vector<FrameInfo> frames;
  for (std::size_t slot = 0; slot < FrameSlotCount; ++slot) {
    if (!HasText(tag, slot)) continue;
    // A year the reader took from TDRC is no frame of the tag; a TDRC
    // that a write drops is not listed.
    if (slot == SlotYear && tag.yearFromRecordingTime && tag.text[SlotRecordingTime] &&
        *tag.text[SlotYear] == text::Utf8Prefix(*tag.text[SlotRecordingTime], 4)) {
      // With a recording time of "2004-05-01" the year "2004" is skipped; once edited to "2005" it
      // differs from the first four characters and is listed.
      continue;
    }
    if (slot == SlotRecordingTime && !WritesRecordingTime(tag)) continue;
    // The frame as read supplies the true size, language and description; only a text without one
    // is measured by building a frame.
    if (const RawFrame* raw = SourceFrame(tag, slot)) {
      FrameInfo info = Describe(*raw);
      info.text = *tag.text[slot];  // as the reader decoded it (genre names resolved)
      info.hasText = true;
      frames.push_back(std::move(info));
    } else {
      frames.push_back(FromSlotText(tag, slot));
    }
  }
  for (const RawFrame& raw : tag.extraFrames) {
    // Describe() relies on a usable ID, and a frame without a body has nothing to show.
    if (raw.id.size() != 4 || raw.body.empty()) continue;
    frames.push_back(Describe(raw));
  }
  return frames;
}

// Digits are allowed after the first letter: "TPE1" passes, "1TPE" and "tpe1" do not.
bool IsValidFrameId(std::string_view id) {
  if (id.size() != 4 || id[0] < 'A' || id[0] > 'Z') return false;
  return std::all_of(id.begin(), id.end(),
                     [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

// Has to come before ApplyFrameEdit(), which repeats none of these tests: it reads the first
// letter of the ID and writes the language into the frame as given.
Result<void> CheckFrameEdit(const FrameEdit& edit) {
  using Kind = FrameEdit::Kind;
  if (edit.kind == Kind::SetText || edit.kind == Kind::Remove) {
    if (!IsValidFrameId(edit.id)) {
      return Error("'" + edit.id + "' is no frame ID (four letters A-Z or digits)");
    }
  }
  if (edit.kind == Kind::SetText) {
    const bool text = edit.id[0] == 'T' && edit.id != "TXXX";
    const bool url = edit.id[0] == 'W' && edit.id != "WXXX";
    if (!text && !url) {
      return Error("'" + edit.id +
                   "' is not a text or URL frame (TXXX, WXXX, COMM, USLT and APIC have their own "
                   "options)");
    }
  }
  if (!edit.language.empty()) {
    const bool letters = edit.language.size() == 3 &&
                         std::all_of(edit.language.begin(), edit.language.end(), [](char c) {
                           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
                         });
    if (!letters) {
      return Error("a language is three letters (ISO 639-2, e.g. eng), not '" + edit.language +
                   "'");
    }
  }
  if (edit.kind == Kind::AddPicture && edit.mime.empty()) {
    return Error("not a JPEG, PNG, GIF, WebP or BMP picture");
  }
  if (edit.pictureType && *edit.pictureType >= PictureTypeCount) {
    return Error("a picture type is a number from 0 to " + std::to_string(PictureTypeCount - 1));
  }
  return {};
}

// Changes the tag in memory only. IDs with a slot are edited as text in that slot, other frames
// are rebuilt whole in extraFrames. An edit with empty text removes what it names.
bool ApplyFrameEdit(TagV2& tag, const FrameEdit& edit) {
  using Kind = FrameEdit::Kind;
  switch (edit.kind) {
    case Kind::SetText: {
      if (const int slot = SlotOf(edit.id); slot >= 0) {
        return SetSlot(tag, static_cast<std::size_t>(slot), edit.text);
      }
      RawFrame frame{edit.id, 0, {}};
      if (!edit.text.empty()) {
        if (edit.id[0] == 'W') {
          frame.body = edit.text;  // a URL is 8-bit text
        } else {
          const NewText e{edit.text};
          frame.body = e.encoding() + e.Encode(edit.text, false);
        }
      }
      // Every carried frame with this ID gives way to the one new frame, or to none when the text
      // is empty.
      return ReplaceCarried(tag, [&](const RawFrame& r) { return r.id == edit.id; },
                            std::move(frame));
    }
    case Kind::Remove: {
      bool changed = false;
      if (const int found = SlotOf(edit.id); found >= 0) {
        const auto slot = static_cast<std::size_t>(found);
        // A year taken from TDRC is no TYER the tag holds.
        const bool derived = slot == SlotYear && tag.yearFromRecordingTime;
        // A derived year stays when TYER is removed; it goes with the recording time it came from,
        // a few lines down.
        if (!derived && tag.text[slot]) {
          tag.text[slot].reset();
          changed = true;
          if (slot == SlotComment) tag.commentSource.reset();
          if (slot == SlotUrl) tag.urlSource.reset();
          if (slot == SlotRecordingTime && tag.yearFromRecordingTime) tag.text[SlotYear].reset();
        }
      }
      // Carried frames with the same ID go as well, so removing COMM takes the described comments
      // along with the Comment field.
      const std::size_t before = tag.extraFrames.size();
      EraseCarried(tag, [&](const RawFrame& r) { return r.id == edit.id; });
      return changed || tag.extraFrames.size() != before;
    }
    case Kind::SetUserText: {
      RawFrame frame{"TXXX", 0, {}};
      if (!edit.text.empty()) {
        const NewText e{edit.description, edit.text};
        frame.body = e.encoding() + e.Encode(edit.description, true) + e.Encode(edit.text, false);
      }
      return ReplaceCarried(
          tag,
          [&](const RawFrame& r) {
            // The description is the key: user texts with another description stay untouched.
            return r.id == "TXXX" && Describe(r).description == edit.description;
          },
          std::move(frame));
    }
    case Kind::SetComment: {
      if (edit.description.empty()) {
        // The Comment field. A described frame it was read from stays as a
        // frame of its own.
        if (tag.commentSource && tag.text[SlotComment] &&
            tag.commentSource->text == *tag.text[SlotComment]) {
          if (edit.text == *tag.text[SlotComment]) return false;
          // Moves the described frame to the carried ones before the slot is emptied, so both
          // texts survive: "old" stays under its description while the new text becomes the plain
          // comment.
          tag.extraFrames.push_back(tag.commentSource->frame);
          tag.commentSource.reset();
          tag.text[SlotComment].reset();
        }
        bool changed = false;
        if (!edit.language.empty() && tag.commentLanguage != edit.language) {
          tag.commentLanguage = edit.language;
          // A new language alone is a change only if there is a comment to carry it.
          changed = !edit.text.empty();
        }
        // SetSlot() has to stand on the left: behind a true `changed` the || would skip it and the
        // text would not be stored.
        return SetSlot(tag, SlotComment, edit.text) || changed;
      }
      // The frame to edit is the one that supplies the Comment field, so the source and the slot
      // text are changed together; SourceFrame() ignores a source whose text differs from the
      // slot.
      if (tag.commentSource && tag.text[SlotComment] &&
          tag.commentSource->text == *tag.text[SlotComment] &&
          MatchesDescribed(tag.commentSource->frame, "COMM", edit)) {
        RawFrame frame = DescribedFrame("COMM", edit);
        if (frame.body.empty()) {
          tag.commentSource.reset();
          tag.text[SlotComment].reset();
          return true;
        }
        // Equal bytes mean that neither language, description nor text would change.
        if (frame.body == tag.commentSource->frame.body) return false;
        tag.commentSource = DescribedSource{edit.text, std::move(frame)};
        tag.text[SlotComment] = edit.text;
        return true;
      }
      return ReplaceCarried(tag, [&](const RawFrame& r) { return MatchesDescribed(r, "COMM", edit); },
                            DescribedFrame("COMM", edit));
    }
    case Kind::SetLyrics:
      // Lyrics have no slot, so language and description pick the frames to replace directly among
      // the carried ones.
      return ReplaceCarried(tag, [&](const RawFrame& r) { return MatchesDescribed(r, "USLT", edit); },
                            DescribedFrame("USLT", edit));
    case Kind::AddPicture: {
      // Type 3 is "Cover (front)" in PictureTypes.
      const std::uint8_t type = edit.pictureType.value_or(3);
      const NewText e{edit.description};
      RawFrame frame{"APIC", 0, {}};
      // The MIME type is 8-bit text ended by one NUL whatever the encoding byte says; the picture
      // data comes last and needs no terminator.
      frame.body = e.encoding() + edit.mime + '\0' + static_cast<char>(type) +
                   e.Encode(edit.description, true) + edit.data;
      return ReplaceCarried(
          tag,
          [&](const RawFrame& r) {
            // Type and description together identify a picture, so a second front cover with
            // another description is added beside the first.
            if (r.id != "APIC") return false;
            const FrameInfo info = Describe(r);
            return info.pictureType == type && info.description == edit.description;
          },
          std::move(frame));
    }
    case Kind::RemovePictures: {
      const std::size_t before = tag.extraFrames.size();
      EraseCarried(tag, [&](const RawFrame& r) {
        // Without a type in the edit every APIC frame goes, and Describe() is not needed.
        return r.id == "APIC" && (!edit.pictureType || Describe(r).pictureType == edit.pictureType);
      });
      return tag.extraFrames.size() != before;
    }
  }
  return false;
}

}  // namespace vorel::tags
