// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/file_io.h"
#include "tags/tag_file.h"
#include "tags/genres.h"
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

void AppendFrame(std::string& out, std::string_view id, std::uint16_t flags, std::string_view body) {
  out.append(id.data(), 4);
  AppendBigEndian32(out, static_cast<std::uint32_t>(body.size()));
  out.push_back(static_cast<char>(flags >> 8));
  out.push_back(static_cast<char>(flags & 0xFF));
  out.append(body);
}

std::atomic<V2TextForm> programTextForm{V2TextForm::Unicode};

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

std::string SlotFrameBody(const TagV2& tag, std::size_t slot, const std::string& text,
                          V2TextForm form) {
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
    // The language the comment was read with; none for a new comment.
    body += tag.commentLanguage.size() == 3 ? tag.commentLanguage : std::string(3, '\0');
    body += e.emptyString;
  } else if (slot == SlotGenre) {
    const unsigned index = GenreIndex(text);
    if (index < GenreNone) {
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
bool ReplacedBySlot(const TagV2& tag, std::string_view id) {
  for (std::size_t slot = 0; slot < FrameSlotCount; ++slot) {
    if (FrameIds[slot] != id) continue;
    return slot != SlotComment && slot != SlotUrl && HasText(tag, slot);
  }
  return false;
}

std::string BuildFrames(const TagV2& tag, V2TextForm form) {
  std::string frames;
  for (std::size_t slot = 0; slot < FrameSlotCount; ++slot) {
    const auto& text = tag.text[slot];
    if (!text || text->empty()) continue;
    if (slot == SlotRecordingTime && !WritesRecordingTime(tag)) continue;
    // A described COMM or WXXX whose text was left alone goes back as it was.
    const std::optional<DescribedSource>* source = slot == SlotComment ? &tag.commentSource
                                                   : slot == SlotUrl   ? &tag.urlSource
                                                                       : nullptr;
    if (source && *source && (*source)->text == *text && (*source)->frame.id == FrameIds[slot]) {
      const RawFrame& frame = (*source)->frame;
      AppendFrame(frames, frame.id, frame.flags, frame.body);
      continue;
    }
    AppendFrame(frames, FrameIds[slot], 0, SlotFrameBody(tag, slot, *text, form));
  }
  for (const RawFrame& raw : tag.extraFrames) {
    if (raw.id.size() != 4 || raw.body.empty() || ReplacedBySlot(tag, raw.id)) continue;
    AppendFrame(frames, raw.id, raw.flags, raw.body);
  }
  return frames;
}

std::array<unsigned char, 10> HeaderFor(std::uint64_t framesSize) {
  const auto s = static_cast<std::uint32_t>(framesSize);
  return {'I', 'D', '3', 3, 0, 0,
          static_cast<unsigned char>((s >> 21) & 0x7F), static_cast<unsigned char>((s >> 14) & 0x7F),
          static_cast<unsigned char>((s >> 7) & 0x7F), static_cast<unsigned char>(s & 0x7F)};
}

}  // namespace

bool WritesRecordingTime(const TagV2& tag) {
  const auto& time = tag.text[SlotRecordingTime];
  if (!time || time->empty()) return false;
  // Without a TYER the reader takes the year from TDRC: a year that was
  // cleared must take the recording time with it, or it comes back.
  if (!HasText(tag, SlotYear)) return false;
  // A recording time set in memory is the caller's to keep.
  const auto& timeRead = tag.slotFrames[SlotRecordingTime];
  if (!timeRead || timeRead->text != *time) return true;
  // A changed year leaves the old recording time behind.
  const auto& yearRead = tag.slotFrames[SlotYear];
  const std::string_view readYear = tag.yearFromRecordingTime ? text::Utf8Prefix(*time, 4)
                                    : yearRead               ? std::string_view(yearRead->text)
                                                             : std::string_view();
  return *tag.text[SlotYear] == readYear;
}

void SetV2TextForm(V2TextForm form) { programTextForm.store(form); }

V2TextForm CurrentV2TextForm() { return programTextForm.load(); }

std::string BuildTagV2(const TagV2& tag) { return BuildTagV2(tag, CurrentV2TextForm()); }

std::string BuildTagV2(const TagV2& tag, V2TextForm form) {
  const std::string frames = BuildFrames(tag, form);
  const auto header = HeaderFor(frames.size());
  std::string out(reinterpret_cast<const char*>(header.data()), header.size());
  out += frames;
  return out;
}

std::array<unsigned char, 10> BuildTagV2Header(const TagV2& tag) {
  return HeaderFor(BuildFrames(tag, CurrentV2TextForm()).size());
}

namespace {

// The common write: the new tag (or none) in place of the old one's
// `dropBytes` bytes, in place or through a temporary file.
Result<void> RewriteWithTagV2(const std::string& path, const TagV2* tag, std::uint64_t dropBytes) {
  TagFileEdit edit;
  if (Result<void> opened = edit.Open(path); !opened) return opened;
  // The record says how many bytes at the start are the old tag. If the
  // file no longer starts with a tag of exactly that size, dropping them
  // would cut audio or leave pieces of a tag: refuse.
  if (edit.v2.tagSize != dropBytes) return Error("the file's ID3v2 tag changed since it was read");
  if (tag == nullptr) return edit.Commit(TagFileEdit::Change::Remove, TagFileEdit::Change::Keep);
  edit.v2 = *tag;
  return edit.Commit(TagFileEdit::Change::Write, TagFileEdit::Change::Keep);
}

}  // namespace

Result<void> WriteTagV2(const TagV2& tag, const std::string& path) {
  return RewriteWithTagV2(path, &tag, tag.tagSize);
}

Result<void> RemoveTagV2(const TagV2& tag, const std::string& path) {
  // No usable tag: the file would be copied unchanged, so leave it alone.
  if (tag.tagSize == 0) return {};
  return RewriteWithTagV2(path, nullptr, tag.tagSize);
}

}  // namespace vorel::tags
