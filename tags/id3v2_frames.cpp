// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/id3v2_frames.h"

#include <algorithm>
#include <array>

#include "tags/id3v2_frame_table.h"
#include "tags/syncsafe.h"
#include "text/cp1251.h"
#include "text/utf8.h"

namespace vorel::tags {

namespace {

// Indexed by the type byte of an APIC frame.
constexpr std::array<std::string_view, PictureTypeCount> PictureTypes{{
    "Other", "File icon (32x32 PNG)", "Other file icon", "Cover (front)", "Cover (back)",
    "Leaflet page", "Media", "Lead artist", "Artist", "Conductor", "Band", "Composer",
    "Lyricist", "Recording location", "During recording", "During performance",
    "Video screen capture", "A bright coloured fish", "Illustration", "Band logotype",
    "Publisher logotype",
}};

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

std::string JoinValues(const std::vector<std::string>& values) {
  std::string out;
  for (const std::string& v : values) {
    if (v.empty()) continue;
    if (!out.empty()) out += '/';
    out += v;
  }
  return out;
}

// A described frame (a comment, lyrics) shows its first value; the other
// text frames show every value.
std::string ListedText(FrameLayout layout, const std::vector<std::string>& values) {
  return layout == FrameLayout::Described && !values.empty() ? values[0] : JoinValues(values);
}

// Role and name pairs: "role: name" each.
std::vector<std::string> PeopleValues(const std::vector<std::string>& values) {
  std::vector<std::string> people;
  for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
    people.push_back(values[i] + ": " + values[i + 1]);
  }
  return people;
}

// The rating, and the play count behind a '/' where the frame keeps one.
std::string RatingText(const FrameFields& f) {
  std::string text = std::to_string(f.rating);
  if (f.count) text += "/" + std::to_string(*f.count);
  return text;
}

// The parsed fields of a frame as the listing shows them, by the frame
// table's layout of its body. The fields are moved out: a picture's bytes
// are not copied. A slot's frame shows the slot's text, which the caller
// puts in: its text is not made here (`slotText`).
void ShowFields(const RawFrame& raw, FrameFields&& f, FrameInfo& info, bool slotText) {
  info.description = std::move(f.description);
  info.language = std::move(f.language);
  const FrameLayout layout = LayoutOf(raw.id);
  switch (layout) {
    case FrameLayout::Url:
    case FrameLayout::UserUrl:
      if (!slotText) info.text = f.url;
      info.values = {std::move(f.url)};
      info.hasText = true;
      break;
    case FrameLayout::Text:
    case FrameLayout::UserText:
    case FrameLayout::Described:
      if (!slotText) info.text = ListedText(layout, f.values);
      info.values = std::move(f.values);
      info.hasText = true;
      break;
    case FrameLayout::People:
      info.values = PeopleValues(f.values);
      if (!slotText) info.text = JoinValues(info.values);
      info.hasText = true;
      break;
    case FrameLayout::Picture:
      info.mime = std::move(f.mime);
      info.pictureType = f.pictureType;
      info.data = std::move(f.data);
      break;
    case FrameLayout::Popularimeter:
      info.description = std::move(f.owner);
      if (!slotText) info.text = RatingText(f);
      info.hasText = true;
      break;
    case FrameLayout::Owned:
      info.description = std::move(f.owner);
      break;
    case FrameLayout::Chapter:
    case FrameLayout::TableOfContents:
      info.description = std::move(f.elementId);
      break;
    default:
      break;
  }
}

// A frame as the listing shows it; a slot's frame without its text (see
// ShowFields).
FrameInfo Describe(const RawFrame& raw, std::uint8_t version, text::CodePage page,
                   bool slotText = false) {
  FrameInfo info;
  info.id = raw.id;
  info.size = raw.body.size();
  const std::optional<std::string_view> content = FrameContent(raw, version);
  if (!content || content->empty()) return info;
  std::optional<FrameFields> f = ParseFrameBody(raw.id, *content, EightBitDecoderOf(page));
  if (f) ShowFields(raw, std::move(*f), info, slotText);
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
FrameInfo FromSlotText(const TagV2& tag, std::size_t slot, const TagWriteOptions& options) {
  TagV2 one;
  one.frameVersion = tag.frameVersion;
  one.commentLanguage = tag.commentLanguage;
  one.text[slot] = tag.text[slot];
  if (slot == SlotRecordingTime) one.text[SlotYear] = tag.text[SlotYear];
  const std::string built = BuildTagV2(one, options);
  FrameInfo info;
  info.id = std::string(FrameIds[slot]);
  // Ten bytes of tag header, then the frame: ten bytes of header and the body.
  if (built.size() >= 20) {
    const auto* p = reinterpret_cast<const unsigned char*>(built.data());
    const std::uint8_t version = p[3];
    const std::uint64_t size =
        version >= 4 ? ParseSyncsafe(p + 14)
                     : (std::uint64_t{p[14]} << 24) | (p[15] << 16) | (p[16] << 8) | p[17];
    const RawFrame raw{built.substr(10, 4), 0, built.substr(20, static_cast<std::size_t>(size))};
    info = Describe(raw, version, tag.eightBitPage, true);
  }
  info.text = *tag.text[slot];
  info.values = {info.text};
  info.hasText = true;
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

// Whether `raw` is the frame an edit names, by the frame table's identity
// (FrameIdentity): the ID and, by layout, the description, language,
// owner or e-mail. An edit without a language names a frame of any.
bool SameFrame(const RawFrame& raw, std::string_view id, const FrameEdit& edit, const TagV2& tag) {
  if (raw.id != id) return false;
  const std::optional<std::string_view> content = FrameContent(raw, tag.frameVersion);
  if (!content) return false;
  const std::optional<FrameFields> read =
      ParseFrameBody(raw.id, *content, EightBitDecoderOf(tag.eightBitPage));
  if (!read) return false;
  FrameFields named;
  named.description = edit.description;
  named.owner = edit.description;  // POPM's e-mail, PRIV's and UFID's owner
  named.language = edit.language.empty() ? read->language : edit.language;
  return FrameIdentity(raw.id, *read) == FrameIdentity(id, named);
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

std::vector<FrameInfo> ListFrames(const TagV2& tag, const TagWriteOptions& options) {
  std::vector<FrameInfo> frames;
  std::size_t count = tag.extraFrames.size();
  for (std::size_t slot = 0; slot < FrameSlotCount; ++slot) count += HasText(tag, slot) ? 1 : 0;
  frames.reserve(count);
  for (std::size_t slot = 0; slot < FrameSlotCount; ++slot) {
    if (!HasText(tag, slot)) continue;
    // A year the reader took from TDRC is no frame of the tag; a TDRC
    // that a write drops is not listed.
    if (slot == SlotYear && tag.yearFromRecordingTime && tag.text[SlotRecordingTime] &&
        *tag.text[SlotYear] == text::Utf8Prefix(*tag.text[SlotRecordingTime], 4)) {
      continue;
    }
    if (slot == SlotRecordingTime && !WritesRecordingTime(tag)) continue;
    if (const RawFrame* raw = SourceFrame(tag, slot)) {
      FrameInfo info = Describe(*raw, tag.frameVersion, tag.eightBitPage, true);
      info.text = *tag.text[slot];  // as the reader decoded it (genre names resolved)
      info.hasText = true;
      frames.push_back(std::move(info));
    } else {
      frames.push_back(FromSlotText(tag, slot, options));
    }
  }
  for (const RawFrame& raw : tag.extraFrames) {
    if (raw.id.size() != 4 || raw.body.empty()) continue;
    frames.push_back(Describe(raw, tag.frameVersion, tag.eightBitPage));
  }
  return frames;
}

// Digits are allowed after the first letter: "TPE1" passes, "1TPE" and "tpe1" do not.
bool IsValidFrameId(std::string_view id) {
  if (id.size() != 4 || id[0] < 'A' || id[0] > 'Z') return false;
  return std::all_of(id.begin(), id.end(),
                     [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

namespace {

// The ID of an edit that names one: four letters A-Z or digits; one that
// SetText sets is a text or URL frame other than TXXX and WXXX.
Result<void> CheckEditedId(const FrameEdit& edit) {
  using Kind = FrameEdit::Kind;
  if (edit.kind != Kind::SetText && edit.kind != Kind::Remove) return {};
  if (!IsValidFrameId(edit.id)) {
    return Error::Message("'" + edit.id + "' is no frame ID (four letters A-Z or digits)");
  }
  if (edit.kind != Kind::SetText) return {};
  const bool text = edit.id[0] == 'T' && edit.id != "TXXX";
  const bool url = edit.id[0] == 'W' && edit.id != "WXXX";
  if (!text && !url) {
    return Error::Message("'" + edit.id +
                          "' is not a frame that can be set here (text frames T..., URL frames W..., "
                          "TXXX, WXXX, COMM and POPM; USLT and APIC have their own options)");
  }
  return {};
}

bool IsLanguage(const std::string& language) {
  return language.size() == 3 && std::all_of(language.begin(), language.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
         });
}

bool IsNumberOfDigits(const std::string& s, std::size_t most) {
  return !s.empty() && s.size() <= most && s.find_first_not_of("0123456789") == std::string::npos;
}

// POPM's "RATING" (0-255) or "RATING/COUNT" (a play count of nine digits at
// most).
bool IsRating(const std::string& t) {
  const std::size_t slash = t.find('/');
  const std::string rating = t.substr(0, slash);
  const std::string count = slash == std::string::npos ? std::string() : t.substr(slash + 1);
  return IsNumberOfDigits(rating, 3) && std::stoul(rating) <= 255 &&
         (slash == std::string::npos || IsNumberOfDigits(count, 9));
}

}  // namespace

Result<void> CheckFrameEdit(const FrameEdit& edit) {
  using Kind = FrameEdit::Kind;
  if (Result<void> id = CheckEditedId(edit); !id) return id;
  if (!edit.language.empty() && !IsLanguage(edit.language)) {
    return Error::Message("a language is three letters (ISO 639-2, e.g. eng), not '" + edit.language +
                          "'");
  }
  if (edit.kind == Kind::SetRating && !edit.text.empty() && !IsRating(edit.text)) {
    return Error::Message("POPM takes RATING or RATING/COUNT (a rating from 0 to 255, a play count), not '" +
                          edit.text + "'");
  }
  if (edit.kind == Kind::AddPicture && edit.mime.empty()) {
    return Error::Message("not a JPEG, PNG, GIF, WebP or BMP picture");
  }
  if (edit.pictureType && *edit.pictureType >= PictureTypeCount) {
    return Error::Message("a picture type is a number from 0 to " + std::to_string(PictureTypeCount - 1));
  }
  return {};
}

namespace {

// A text or URL frame by its ID: a field's slot, or a frame carried along.
bool SetTextFrame(TagV2& tag, const FrameEdit& edit) {
  if (const int slot = SlotOf(edit.id); slot >= 0) {
    // A recording time gives the year it holds, unless the tag keeps a
    // year of its own.
    if (slot == SlotRecordingTime && (tag.yearFromRecordingTime || !HasText(tag, SlotYear))) {
      if (edit.text.empty()) {
        if (tag.yearFromRecordingTime) tag.text[SlotYear].reset();
      } else {
        tag.text[SlotYear] = std::string(text::Utf8Prefix(edit.text, 4));
        tag.yearFromRecordingTime = true;
      }
    }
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
  return ReplaceCarried(tag, [&](const RawFrame& r) { return r.id == edit.id; }, std::move(frame));
}

bool RemoveFrames(TagV2& tag, const FrameEdit& edit) {
  bool changed = false;
  if (const int found = SlotOf(edit.id); found >= 0) {
    const auto slot = static_cast<std::size_t>(found);
    // A year taken from TDRC is no TYER the tag holds.
    const bool derived = slot == SlotYear && tag.yearFromRecordingTime;
    if (!derived && tag.text[slot]) {
      tag.text[slot].reset();
      changed = true;
      if (slot == SlotComment) tag.commentSource.reset();
      if (slot == SlotUrl) tag.urlSource.reset();
      if (slot == SlotRecordingTime && tag.yearFromRecordingTime) tag.text[SlotYear].reset();
    }
  }
  const std::size_t before = tag.extraFrames.size();
  EraseCarried(tag, [&](const RawFrame& r) { return r.id == edit.id; });
  return changed || tag.extraFrames.size() != before;
}

bool SetUserText(TagV2& tag, const FrameEdit& edit) {
  RawFrame frame{"TXXX", 0, {}};
  if (!edit.text.empty()) {
    const NewText e{edit.description, edit.text};
    frame.body = e.encoding() + e.Encode(edit.description, true) + e.Encode(edit.text, false);
  }
  return ReplaceCarried(tag, [&](const RawFrame& r) { return SameFrame(r, "TXXX", edit, tag); },
                        std::move(frame));
}

// The Comment field, without a description. A described frame it was read
// from stays as a frame of its own.
bool SetCommentField(TagV2& tag, const FrameEdit& edit) {
  if (tag.commentSource && tag.text[SlotComment] &&
      tag.commentSource->text == *tag.text[SlotComment]) {
    if (edit.text == *tag.text[SlotComment]) return false;
    tag.extraFrames.push_back(tag.commentSource->frame);
    tag.commentSource.reset();
    tag.text[SlotComment].reset();
  }
  bool changed = false;
  if (!edit.language.empty() && tag.commentLanguage != edit.language) {
    tag.commentLanguage = edit.language;
    changed = !edit.text.empty();
  }
  return SetSlot(tag, SlotComment, edit.text) || changed;
}

// A described COMM frame: the one the Comment field was read from, or one
// carried along.
bool SetDescribedComment(TagV2& tag, const FrameEdit& edit) {
  if (tag.commentSource && tag.text[SlotComment] &&
      tag.commentSource->text == *tag.text[SlotComment] &&
      SameFrame(tag.commentSource->frame, "COMM", edit, tag)) {
    RawFrame frame = DescribedFrame("COMM", edit);
    if (frame.body.empty()) {
      tag.commentSource.reset();
      tag.text[SlotComment].reset();
      return true;
    }
    if (frame.body == tag.commentSource->frame.body) return false;
    tag.commentSource = DescribedSource{edit.text, std::move(frame), {}};
    tag.text[SlotComment] = edit.text;
    return true;
  }
  return ReplaceCarried(tag, [&](const RawFrame& r) { return SameFrame(r, "COMM", edit, tag); },
                        DescribedFrame("COMM", edit));
}

bool AddPicture(TagV2& tag, const FrameEdit& edit) {
  const std::uint8_t type = edit.pictureType.value_or(3);
  const NewText e{edit.description};
  RawFrame frame{"APIC", 0, {}};
  frame.body = e.encoding() + edit.mime + '\0' + static_cast<char>(type) +
               e.Encode(edit.description, true) + edit.data;
  return ReplaceCarried(
      tag,
      [&](const RawFrame& r) {
        if (r.id != "APIC") return false;
        const FrameInfo info = Describe(r, tag.frameVersion, tag.eightBitPage);
        return info.pictureType == type && info.description == edit.description;
      },
      std::move(frame));
}

bool SetUserUrl(TagV2& tag, const FrameEdit& edit) {
  if (edit.description.empty()) return SetSlot(tag, SlotUrl, edit.text);
  RawFrame frame{"WXXX", 0, {}};
  if (!edit.text.empty()) {
    // The description in the encoding it needs; the URL as 8-bit bytes.
    const NewText e{edit.description};
    frame.body = e.encoding() + e.Encode(edit.description, true) + edit.text;
  }
  return ReplaceCarried(tag, [&](const RawFrame& r) { return SameFrame(r, "WXXX", edit, tag); },
                        std::move(frame));
}

// POPM from RATING or RATING/COUNT (checked by CheckFrameEdit).
bool SetRating(TagV2& tag, const FrameEdit& edit) {
  RawFrame frame{"POPM", 0, {}};
  if (!edit.text.empty()) {
    const std::size_t slash = edit.text.find('/');
    frame.body = edit.description + '\0' +
                 static_cast<char>(std::stoul(edit.text.substr(0, slash)) & 0xFF);
    if (slash != std::string::npos) {
      const auto count = static_cast<std::uint32_t>(std::stoul(edit.text.substr(slash + 1)));
      for (int shift = 24; shift >= 0; shift -= 8) frame.body.push_back(static_cast<char>((count >> shift) & 0xFF));
    }
  }
  return ReplaceCarried(tag, [&](const RawFrame& r) { return SameFrame(r, "POPM", edit, tag); },
                        std::move(frame));
}

bool RemovePictures(TagV2& tag, const FrameEdit& edit) {
  const std::size_t before = tag.extraFrames.size();
  EraseCarried(tag, [&](const RawFrame& r) {
    return r.id == "APIC" && (!edit.pictureType || Describe(r, tag.frameVersion, tag.eightBitPage).pictureType == edit.pictureType);
  });
  return tag.extraFrames.size() != before;
}

}  // namespace

bool ApplyFrameEdit(TagV2& tag, const FrameEdit& edit) {
  using Kind = FrameEdit::Kind;
  switch (edit.kind) {
    case Kind::SetText:
      return SetTextFrame(tag, edit);
    case Kind::Remove:
      return RemoveFrames(tag, edit);
    case Kind::SetUserText:
      return SetUserText(tag, edit);
    case Kind::SetComment:
      return edit.description.empty() ? SetCommentField(tag, edit) : SetDescribedComment(tag, edit);
    case Kind::SetLyrics:
      return ReplaceCarried(tag, [&](const RawFrame& r) { return SameFrame(r, "USLT", edit, tag); },
                            DescribedFrame("USLT", edit));
    case Kind::AddPicture:
      return AddPicture(tag, edit);
    case Kind::SetUserUrl:
      return SetUserUrl(tag, edit);
    case Kind::SetRating:
      return SetRating(tag, edit);
    case Kind::RemovePictures:
      return RemovePictures(tag, edit);
  }
  return false;
}

}  // namespace vorel::tags
