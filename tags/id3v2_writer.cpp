// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/file_io.h"
#include "tags/tag_file.h"
#include "tags/genres.h"
#include "tags/id3v2_frame_table.h"
#include "tags/syncsafe.h"
#include "tags/tag_v1.h"
#include "tags/tag_v2.h"
#include "text/cp1251.h"
#include "text/utf8.h"

namespace vorel::tags {

namespace {


void AppendBigEndian32(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>((v >> 24) & 0xFF));
  out.push_back(static_cast<char>((v >> 16) & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
  out.push_back(static_cast<char>(v & 0xFF));
}

// A frame: version 4 sizes are syncsafe, version 3 ones plain.
void AppendFrame(std::string& out, std::string_view id, std::uint16_t flags, std::string_view body,
                 std::uint8_t version) {
  out.append(id.data(), 4);
  if (version >= 4) {
    out += SyncsafeText(RenderSyncsafe(static_cast<std::uint32_t>(body.size())));
  } else {
    AppendBigEndian32(out, static_cast<std::uint32_t>(body.size()));
  }
  out.push_back(static_cast<char>(flags >> 8));
  out.push_back(static_cast<char>(flags & 0xFF));
  out.append(body);
}

bool IsAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// An all-ASCII text goes out byte for byte under encoding 0. Any other text
// takes encoding 1, UTF-16 with its mark, for the whole frame; for old
// players, code page 1251 under encoding 0 where every character fits.
struct EncodedText {
  char encoding = 0;
  std::string bytes;
  std::string emptyString;  // an empty description in this encoding
};

EncodedText Encode(std::string_view text, V2TextForm form) {
  EncodedText e;
  if (IsAscii(text)) {
    e.bytes = std::string(text);
    e.emptyString = std::string(1, '\0');
  } else if (form == V2TextForm::OldPlayers && text::FitsCp1251(text)) {
    e.bytes = text::Utf8ToCp1251(text);
    e.emptyString = std::string(1, '\0');
  } else {
    e.encoding = 1;
    e.bytes = "\xFF\xFE" + text::Utf8ToUtf16(text, false);
    e.emptyString = std::string("\xFF\xFE\0\0", 4);
  }
  return e;
}

// The three letters of a comment's language: those it was read with, else
// "eng" (three NUL bytes are no language, and readers show them as such).
std::string CommentLanguage(const TagV2& tag) {
  const std::string& l = tag.commentLanguage;
  const bool letters = l.size() == 3 && std::all_of(l.begin(), l.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  });
  return letters ? l : std::string("eng");
}

std::string SlotFrameBody(const TagV2& tag, std::size_t slot, const std::string& text,
                          V2TextForm form, std::uint8_t version) {
  std::string body;
  if (slot == SlotUrl) {
    // Encoding 0, an empty description, then the URL as 8-bit text. The
    // reader takes valid UTF-8 as UTF-8 and other bytes as code page 1251,
    // so the URL goes out in 1251 only where that reads back the same.
    body.append(2, '\0');
    std::string bytes = text::Utf8ToCp1251(text);
    if (text::ToValidUtf8(bytes) != text) bytes = text;
    body += bytes;
    return body;
  }
  const EncodedText e = Encode(text, form);
  body.push_back(e.encoding);
  if (slot == SlotComment) {
    body += CommentLanguage(tag);
    body += e.emptyString;
  } else if (slot == SlotGenre && version < 4) {
    // Version 3 names an ID3v1 genre by "(n)" in front of the name;
    // version 4 takes the name alone.
    const unsigned index = GenreIndex(text);
    if (index < GenreCount) {
      body += '(';
      body += std::to_string(index);
      body += ')';
    }
  }
  body += e.bytes;
  return body;
}

bool HasText(const TagV2& tag, std::size_t slot) {
  return tag.text[slot] && !tag.text[slot]->empty();
}

// A further frame under the ID of a text slot other than COMM and WXXX is
// one the reader could not decode (compressed or encrypted): the written
// slot frame replaces it, as a tag holds one frame of each such ID.
bool ReplacedBySlot(const TagV2& tag, std::string_view id, std::uint8_t version) {
  for (std::size_t slot = 0; slot < FrameSlotCount; ++slot) {
    if (FrameIds[slot] != id) continue;
    if (version >= 4 && slot == SlotYear) return false;  // the year goes to TDRC
    return slot != SlotComment && slot != SlotUrl && HasText(tag, slot);
  }
  if (version >= 4 && id == "TDRC") return HasText(tag, SlotYear) || HasText(tag, SlotRecordingTime);
  return false;
}

// The frame a slot was read from while the slot keeps the text read.
const DescribedSource* Unchanged(const TagV2& tag, std::size_t slot) {
  const auto& read = tag.slotFrames[slot];
  if (read && tag.text[slot] && read->text == *tag.text[slot]) return &*read;
  return nullptr;
}

class FrameWriter {
 public:
  FrameWriter(const TagV2& tag, V2TextForm form, std::uint8_t version)
      : tag_(tag), form_(form), version_(version) {}

  std::string Build(TagLayout layout, std::size_t* largeBytes) {
    // The frames of an ID of which one is large go first together, so that
    // pictures (or objects) keep their order among themselves.
    std::vector<std::string_view> largeIds;
    if (layout == TagLayout::LargeFirst) {
      for (const RawFrame& raw : tag_.extraFrames) {
        if (Carried(raw) && IsLargeFrame(raw) &&
            std::find(largeIds.begin(), largeIds.end(), raw.id) == largeIds.end()) {
          largeIds.push_back(raw.id);
        }
      }
    }
    auto inFront = [&](const RawFrame& raw) {
      return std::find(largeIds.begin(), largeIds.end(), raw.id) != largeIds.end();
    };
    for (const RawFrame& raw : tag_.extraFrames) {
      if (!largeIds.empty() && Carried(raw) && inFront(raw)) Put(raw);
    }
    if (largeBytes != nullptr) *largeBytes = out_.size();
    for (std::size_t slot = 0; slot < FrameSlotCount; ++slot) Slot(slot);
    for (const RawFrame& raw : tag_.extraFrames) {
      if (Carried(raw) && !(!largeIds.empty() && inFront(raw))) Put(raw);
    }
    return std::move(out_);
  }

 private:
  bool Carried(const RawFrame& raw) const {
    return raw.id.size() == 4 && !raw.body.empty() && !ReplacedBySlot(tag_, raw.id, version_);
  }

  void Put(const RawFrame& raw) { AppendFrame(out_, raw.id, raw.flags, raw.body, version_); }

  void PutRead(const DescribedSource& read) {
    Put(read.frame);
    for (const RawFrame& more : read.more) Put(more);
  }

  void PutNew(std::size_t slot, std::string_view id, const std::string& text) {
    AppendFrame(out_, id, 0, SlotFrameBody(tag_, slot, text, form_, version_), version_);
  }

  void Slot(std::size_t slot) {
    if (version_ >= 4 && (slot == SlotYear || slot == SlotRecordingTime)) {
      if (slot == SlotRecordingTime) VersionFourDate();
      else if (const DescribedSource* read = RealYearFrame()) PutRead(*read);
      return;
    }
    const std::optional<std::string>& text = tag_.text[slot];
    if (slot == SlotComment) KeepDescribedComment(text);
    if (!text) return;
    if (text->empty()) PutEmpty(slot);
    else PutText(slot, *text);
  }

  // The described frame a COMM or WXXX slot was read from; none for the
  // other slots.
  const std::optional<DescribedSource>* DescribedSourceOf(std::size_t slot) const {
    return slot == SlotComment ? &tag_.commentSource
           : slot == SlotUrl   ? &tag_.urlSource
                               : nullptr;
  }

  // A described COMM (player data, "ID3v1 Comment") is no plain comment:
  // it goes back as it was beside a changed comment.
  void KeepDescribedComment(const std::optional<std::string>& text) {
    const auto& source = tag_.commentSource;
    if (source && source->frame.id == FrameIds[SlotComment] && !(text && source->text == *text)) {
      Put(source->frame);
    }
  }

  // A frame that holds no text (a described COMM whose comment is empty)
  // goes back as it was while it is left alone.
  void PutEmpty(std::size_t slot) {
    const std::optional<DescribedSource>* source = DescribedSourceOf(slot);
    const auto& described = source ? *source : tag_.slotFrames[slot];
    if (described && described->text.empty() && described->frame.id == FrameIds[slot]) {
      Put(described->frame);
    } else if (const DescribedSource* read = Unchanged(tag_, slot)) {
      PutRead(*read);
    }
  }

  void PutText(std::size_t slot, const std::string& text) {
    if (slot == SlotRecordingTime && !WritesRecordingTime(tag_)) return;
    // A described COMM or WXXX whose text was left alone goes back as it was.
    const std::optional<DescribedSource>* source = DescribedSourceOf(slot);
    if (source && *source && (*source)->text == text && (*source)->frame.id == FrameIds[slot]) {
      Put((*source)->frame);
      return;
    }
    if (source && *source) {
      // Changed: a new frame with no description takes the text.
      PutNew(slot, FrameIds[slot], text);
      return;
    }
    // A frame left alone goes back byte for byte (its several values, its
    // encoding, its 8-bit bytes, further frames of its ID).
    if (const DescribedSource* read = Unchanged(tag_, slot)) {
      PutRead(*read);
      return;
    }
    PutNew(slot, FrameIds[slot], text);
  }

  // A version 4 tag held a TYER of its own and the year is as read.
  const DescribedSource* RealYearFrame() const {
    if (tag_.yearFromRecordingTime) return nullptr;
    return Unchanged(tag_, SlotYear);
  }

  // Version 4 keeps the year in TDRC: the recording time while it goes
  // with the year, else the year alone.
  void VersionFourDate() {
    if (HasText(tag_, SlotRecordingTime) && WritesRecordingTime(tag_)) {
      if (const DescribedSource* read = Unchanged(tag_, SlotRecordingTime)) {
        PutRead(*read);
      } else {
        PutNew(SlotRecordingTime, "TDRC", *tag_.text[SlotRecordingTime]);
      }
      return;
    }
    if (HasText(tag_, SlotYear) && !RealYearFrame()) PutNew(SlotYear, "TDRC", *tag_.text[SlotYear]);
  }

  const TagV2& tag_;
  V2TextForm form_;
  std::uint8_t version_;
  std::string out_;
};

std::string BuildFrames(const TagV2& tag, V2TextForm form, std::uint8_t version, TagLayout layout,
                        std::size_t* largeBytes) {
  return FrameWriter(tag, form, version).Build(layout, largeBytes);
}

std::array<unsigned char, 10> HeaderFor(std::uint64_t framesSize, std::uint8_t version) {
  const SyncsafeBytes s = RenderSyncsafe(static_cast<std::uint32_t>(framesSize));
  return {'I', 'D', '3', version, 0, 0, s[0], s[1], s[2], s[3]};
}

}  // namespace

bool WritesRecordingTime(const TagV2& tag) {
  const auto& time = tag.text[SlotRecordingTime];
  if (!time || time->empty()) return false;
  // A recording time set in memory is the caller's to keep.
  const auto& timeRead = tag.slotFrames[SlotRecordingTime];
  if (!timeRead || timeRead->text != *time) return true;
  // Without a TYER the reader takes the year from TDRC: a year that was
  // cleared must take the recording time with it, or it comes back.
  if (!HasText(tag, SlotYear)) return false;
  // A changed year leaves the old recording time behind.
  const auto& yearRead = tag.slotFrames[SlotYear];
  const std::string_view readYear = tag.yearFromRecordingTime ? text::Utf8Prefix(*time, 4)
                                    : yearRead               ? std::string_view(yearRead->text)
                                                             : std::string_view();
  return *tag.text[SlotYear] == readYear;
}

std::uint8_t WrittenVersion(const TagV2& tag, V2Version setting) {
  switch (setting) {
    case V2Version::V23:
      return 3;
    case V2Version::V24:
      return 4;
    case V2Version::Keep:
      break;
  }
  return tag.frameVersion >= 4 ? 4 : 3;
}


namespace {

// The digits of a text, empty unless it is all digits.
bool AllDigits(std::string_view s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// A new text frame (encoding 0 for ASCII, else UTF-16).
RawFrame NewTextFrame(std::string_view id, std::string_view text) {
  RawFrame f{std::string(id), 0, {}};
  if (IsAscii(text)) {
    f.body = '\0' + std::string(text);
  } else {
    f.body = '\x01' + EncodeFrameString(1, text, false);
  }
  return f;
}

// The text of a text frame (several values joined by "/").
std::string TextOf(const RawFrame& raw, std::uint8_t version) {
  const std::optional<std::string_view> content = FrameContent(raw, version);
  if (!content) return {};
  const std::optional<FrameFields> f =
      ParseFrameBody(raw.id, *content, [](std::string_view s) { return text::ToValidUtf8(s); });
  if (!f) return {};
  std::string out;
  for (const std::string& v : f->values) {
    if (!out.empty()) out += '/';
    out += v;
  }
  return out;
}

void ConvertSource(std::optional<DescribedSource>& source, std::uint8_t from, std::uint8_t to) {
  if (!source) return;
  std::optional<RawFrame> frame = ConvertFrame(source->frame, from, to);
  if (!frame) {
    source.reset();
    return;
  }
  source->frame = std::move(*frame);
  std::vector<RawFrame> more;
  for (const RawFrame& m : source->more) {
    if (std::optional<RawFrame> c = ConvertFrame(m, from, to)) more.push_back(std::move(*c));
  }
  source->more = std::move(more);
}

// People lists (TIPL and TMCL into IPLS, or IPLS into TIPL): the pairs of
// all, in UTF-16 when their encodings differ.
RawFrame MergedPeople(std::string_view id, const std::vector<RawFrame>& lists, std::uint8_t version) {
  RawFrame out{std::string(id), 0, {}};
  if (lists.size() == 1) {
    out.flags = lists[0].flags;
    out.body = lists[0].body;
    return out;
  }
  out.body = "\x01";
  for (const RawFrame& list : lists) {
    const std::optional<std::string_view> content = FrameContent(list, version);
    if (!content) continue;
    const std::optional<FrameFields> f =
        ParseFrameBody(list.id, *content, [](std::string_view s) { return text::ToValidUtf8(s); });
    if (!f) continue;
    for (const std::string& v : f->values) out.body += EncodeFrameString(1, v, true);
  }
  return out;
}

// The carried frames of a tag in another version, and a version 3 tag's
// TDAT (DDMM) and TIME (HHMM), which a version 4 TDRC takes in.
struct CarriedFrames {
  std::vector<RawFrame> frames;
  std::string date;
  std::string time;
};

// One carried frame that is no people list, in version `to`: the date
// frames by their counterparts, a frame the new version lacks dropped (and
// named in `dropped` when given).
void ConvertCarriedFrame(const RawFrame& raw, std::uint8_t from, std::uint8_t to, CarriedFrames& out,
                         std::vector<std::string>* dropped) {
  const bool toV3 = to < 4;
  if (toV3 && raw.id == "TDOR") {
    const std::string year(text::Utf8Prefix(TextOf(raw, from), 4));
    if (AllDigits(year)) out.frames.push_back(NewTextFrame("TORY", year));
    return;
  }
  if (!toV3 && raw.id == "TORY") {
    out.frames.push_back(NewTextFrame("TDOR", TextOf(raw, from)));
    return;
  }
  if (!toV3 && (raw.id == "TDAT" || raw.id == "TIME")) {
    (raw.id == "TDAT" ? out.date : out.time) = TextOf(raw, from);
    return;
  }
  std::optional<RawFrame> converted;
  if (!(toV3 ? OnlyInVersion4(raw.id) : OnlyInVersion3(raw.id))) converted = ConvertFrame(raw, from, to);
  if (!converted) {
    if (dropped) dropped->emplace_back(raw.id);
    return;
  }
  out.frames.push_back(std::move(*converted));
}

// The carried frames of `tag` in version `to`. The people lists (TIPL and
// TMCL for version 3, IPLS for version 4) become one frame, at the place of
// the first.
CarriedFrames ConvertCarriedFrames(const TagV2& tag, std::uint8_t to, std::vector<std::string>* dropped) {
  const std::uint8_t from = tag.frameVersion;
  const bool toV3 = to < 4;
  CarriedFrames out;
  std::vector<RawFrame> people;
  std::size_t peopleAt = 0;
  for (const RawFrame& raw : tag.extraFrames) {
    const bool isPeople = toV3 ? (raw.id == "TIPL" || raw.id == "TMCL") : raw.id == "IPLS";
    if (!isPeople) {
      ConvertCarriedFrame(raw, from, to, out, dropped);
      continue;
    }
    if (people.empty()) peopleAt = out.frames.size();
    if (std::optional<RawFrame> c = ConvertFrame(raw, from, to)) people.push_back(std::move(*c));
  }
  if (!people.empty()) {
    // TIPL's pairs first, then TMCL's, as mutagen joins them.
    std::stable_sort(people.begin(), people.end(),
                     [](const RawFrame& a, const RawFrame& b) { return a.id == "TIPL" && b.id != "TIPL"; });
    out.frames.insert(out.frames.begin() + static_cast<std::ptrdiff_t>(peopleAt),
                      MergedPeople(toV3 ? "IPLS" : "TIPL", people, to));
  }
  return out;
}

// For version 3: TDRC gives TYER, TDAT (DDMM) and TIME (HHMM), as far as it
// goes; the TDRC slot is emptied.
void SplitRecordingTime(const TagV2& tag, TagV2& out, std::vector<RawFrame>& frames) {
  const std::string stamp = *out.text[SlotRecordingTime];
  if (WritesRecordingTime(tag)) {
    auto part = [&](std::size_t at, std::size_t n) {
      const std::string p = stamp.size() >= at + n ? stamp.substr(at, n) : std::string();
      return AllDigits(p) ? p : std::string();
    };
    const std::string year = part(0, 4), month = part(5, 2), day = part(8, 2);
    const std::string hour = part(11, 2), minute = part(14, 2);
    if (tag.yearFromRecordingTime && !year.empty()) {
      out.text[SlotYear] = year;
      out.slotFrames[SlotYear].reset();
    }
    // mutagen leaves out a zero month, day, hour or minute.
    auto nonZero = [](const std::string& p) { return !p.empty() && p != "00"; };
    if (nonZero(month) && nonZero(day)) frames.push_back(NewTextFrame("TDAT", day + month));
    if (nonZero(hour) && nonZero(minute)) frames.push_back(NewTextFrame("TIME", hour + minute));
  }
  out.text[SlotRecordingTime].reset();
  out.slotFrames[SlotRecordingTime].reset();
  out.yearFromRecordingTime = false;
}

// For version 4: TYER, with TDAT and TIME when the year is the one read and
// all of them are numbers, gives TDRC ("1999-05-01T12:30:00"); the year slot
// then reads from it.
void JoinRecordingTime(TagV2& out, bool yearAsRead, const CarriedFrames& carried) {
  std::string stamp = *out.text[SlotYear];
  const std::string& date = carried.date;
  const std::string& time = carried.time;
  if (yearAsRead && AllDigits(stamp) && date.size() == 4 && AllDigits(date)) {
    stamp += "-" + date.substr(2, 2) + "-" + date.substr(0, 2);
    if (time.size() == 4 && AllDigits(time)) stamp += "T" + time.substr(0, 2) + ":" + time.substr(2, 2) + ":00";
  }
  out.text[SlotRecordingTime] = stamp;
  out.slotFrames[SlotRecordingTime].reset();
  out.slotFrames[SlotYear].reset();
  out.text[SlotYear] = std::string(text::Utf8Prefix(stamp, 4));
  out.yearFromRecordingTime = true;
}

}  // namespace

TagV2 ConvertTagV2(const TagV2& tag, std::uint8_t version, std::vector<std::string>* dropped) {
  const std::uint8_t from = tag.frameVersion;
  TagV2 out = tag;
  if (from == version) return out;
  out.frameVersion = version;
  const bool toV3 = version < 4;

  CarriedFrames carried = ConvertCarriedFrames(tag, version, dropped);
  for (std::size_t slot = 0; slot < FrameSlotCount; ++slot) ConvertSource(out.slotFrames[slot], from, version);
  ConvertSource(out.commentSource, from, version);
  ConvertSource(out.urlSource, from, version);

  const bool yearAsRead = out.text[SlotYear] && out.slotFrames[SlotYear] &&
                          out.slotFrames[SlotYear]->text == *out.text[SlotYear];
  if (toV3 && out.text[SlotRecordingTime]) {
    SplitRecordingTime(tag, out, carried.frames);
  } else if (!toV3 && out.text[SlotYear] && !out.yearFromRecordingTime && !out.text[SlotRecordingTime]) {
    JoinRecordingTime(out, yearAsRead, carried);
  }
  out.extraFrames = std::move(carried.frames);
  return out;
}

std::vector<std::string> FramesDroppedByWrite(const TagV2& tag, V2Version setting) {
  std::vector<std::string> dropped;
  (void)ConvertTagV2(tag, WrittenVersion(tag, setting), &dropped);
  return dropped;
}

std::string BuildTagV2(const TagV2& tag, const TagWriteOptions& options) {
  return BuildTagV2(tag, options, TagLayout::SlotOrder, nullptr);
}

bool IsLargeFrame(const RawFrame& frame) {
  return !frame.id.empty() && frame.id[0] != 'T' && frame.id[0] != 'W' &&
         frame.body.size() > LargeFrameBytes;
}

std::string BuildTagV2(const TagV2& tag, const TagWriteOptions& options, TagLayout layout,
                       std::size_t* largeBytes) {
  const V2TextForm form = options.textForm;
  const std::uint8_t version = WrittenVersion(tag, options.version);
  std::string frames;
  if (version == tag.frameVersion) {
    frames = BuildFrames(tag, form, version, layout, largeBytes);
  } else {
    frames = BuildFrames(ConvertTagV2(tag, version, nullptr), form, version, layout, largeBytes);
  }
  const auto header = HeaderFor(frames.size(), version);
  std::string out;
  out.reserve(header.size() + frames.size());
  out.assign(reinterpret_cast<const char*>(header.data()), header.size());
  out += frames;
  return out;
}

std::array<unsigned char, 10> BuildTagV2Header(const TagV2& tag, const TagWriteOptions& options) {
  const std::string built = BuildTagV2(tag, options);
  std::array<unsigned char, 10> header{};
  std::memcpy(header.data(), built.data(), header.size());
  return header;
}

namespace {

// The common write: the new tag (or none) in place of the old one's
// `dropBytes` bytes, in place or through a temporary file.
Result<void> RewriteWithTagV2(const std::string& path, const TagV2* tag, std::uint64_t dropBytes,
                              const TagWriteContext& to) {
  TagFileEdit edit;
  // The tags read are replaced or kept as bytes: their texts are not used.
  if (Result<void> opened = edit.Open(path, ReadOptions{}, to.batch); !opened) return opened;
  // The record says how many bytes at the start are the old tag. If the
  // file no longer starts with a tag of exactly that size, dropping them
  // would cut audio or leave pieces of a tag: refuse.
  if (edit.v2.tagSize != dropBytes) return Error::Of(Error::Code::ChangedByAnotherProgram);
  if (tag == nullptr) return edit.Commit(TagFileEdit::Change::Remove, TagFileEdit::Change::Keep, to);
  edit.v2 = *tag;
  return edit.Commit(TagFileEdit::Change::Write, TagFileEdit::Change::Keep, to);
}

}  // namespace

Result<void> WriteTagV2(const TagV2& tag, const std::string& path, const TagWriteContext& to) {
  return RewriteWithTagV2(path, &tag, tag.tagSize, to);
}

Result<void> RemoveTagV2(const TagV2& tag, const std::string& path, const TagWriteContext& to) {
  // No usable tag: the file would be copied unchanged, so leave it alone.
  if (tag.tagSize == 0) return {};
  return RewriteWithTagV2(path, nullptr, tag.tagSize, to);
}

}  // namespace vorel::tags
