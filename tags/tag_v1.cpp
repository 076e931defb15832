// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/tag_v1.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/file_io.h"
#include "tags/eight_bit.h"
#include "tags/file_reader.h"
#include "tags/ogg_file.h"
#include "tags/tag_v2.h"
#include "text/code_page.h"
#include "tags/tag_file.h"
#include "text/utf8.h"

namespace vorel::tags {

namespace {

// Offsets of the ID3v1.1 block. Byte 125 is 0 in ID3v1.1, and byte 126 then
// holds the track. In ID3v1.0 the comment takes all 30 bytes from 97: a
// non-zero byte 125 marks a comment of 29 or 30 bytes and no track.
struct FieldSlot {
  std::string TagV1::*field;
  std::size_t offset;
  std::size_t width;
};

constexpr std::array<FieldSlot, 5> FieldSlots = {{
    {&TagV1::title, 3, TitleWidth},
    {&TagV1::artist, 33, ArtistWidth},
    {&TagV1::album, 63, AlbumWidth},
    {&TagV1::year, 93, YearWidth},
    {&TagV1::comment, 97, CommentWidth},
}};

constexpr std::size_t LongCommentWidth = 30;

constexpr std::size_t ZeroByteOffset = 125;
constexpr std::size_t TrackOffset = 126;
constexpr std::size_t GenreOffset = 127;

using platform::FileHandle;

}  // namespace

bool IsTagBlock(const TagV1Block& block) {
  return block[0] == 'T' && block[1] == 'A' && block[2] == 'G';
}

namespace {

bool IsLongComment(const FieldSlot& slot) { return slot.field == &TagV1::comment; }

// The width of a slot in the block: the comment has 30 bytes when no track
// is written (ID3v1.0), else 28.
std::size_t WidthOf(const FieldSlot& slot, bool withTrack) {
  return IsLongComment(slot) && !withTrack ? LongCommentWidth : slot.width;
}

// How many characters of the text the page holds.
std::size_t HeldCharacters(std::string_view utf8, text::CodePage page) {
  std::size_t held = 0;
  for (std::size_t pos = 0; pos < utf8.size();) {
    const std::size_t start = pos;
    const char32_t cp = text::DecodeUtf8(utf8, pos);
    const std::string_view one = utf8.substr(start, pos - start);
    if (cp < 0x80 || page == text::CodePage::Utf8 ||
        text::DecodeEightBit(text::EncodeEightBit(one, page, '?'), page) == one) {
      ++held;
    }
  }
  return held;
}

// A field's bytes in the page: one byte a character in CP1251 and CP1252
// ("?" for what the page lacks), whole UTF-8 characters up to the width.
std::string FieldBytesOf(std::string_view text, text::CodePage page, std::size_t width) {
  text = text::Utf8Prefix(text, width);
  if (page != text::CodePage::Utf8) return text::EncodeEightBit(text, page, '?');
  std::size_t end = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    text::DecodeUtf8(text, pos);
    if (pos > width) break;
    end = pos;
  }
  return std::string(text.substr(0, end));
}

// The one page the whole block is written in. A chosen page is that page.
// Under Automatic: the page that holds the most characters of the texts,
// of CP1251 and CP1252, and UTF-8 for a block another program wrote in it;
// on a tie CP1251 for Cyrillic, else CP1252. A block is never left in two
// pages: a field kept in the page it was read in would read as the other
// page's letters beside the rest ("Björk" in 1252 beside Cyrillic reads
// "Bjцrk").
text::CodePage BlockPage(const TagV1& tag, const TagV1* asRead, text::CodePageChoice choice) {
  const text::CodePage preferred = text::WritingCodePage(
      choice, {tag.title, tag.artist, tag.album, tag.year, tag.comment});
  if (choice != text::CodePageChoice::Automatic) return preferred;
  std::vector<text::CodePage> pages = {preferred, preferred == text::CodePage::Cp1251
                                                      ? text::CodePage::Cp1252
                                                      : text::CodePage::Cp1251};
  if (asRead && asRead->eightBitPage == text::CodePage::Utf8) pages.push_back(text::CodePage::Utf8);
  text::CodePage best = preferred;
  std::size_t bestHeld = 0;
  for (const text::CodePage page : pages) {
    std::size_t held = 0;
    for (const FieldSlot& slot : FieldSlots) held += HeldCharacters(tag.*slot.field, page);
    if (page == preferred || held > bestHeld) {
      best = page;
      bestHeld = held;
    }
  }
  return best;
}

TagV1Block Render(const TagV1& tag, const TagV1* asRead, const TagV1Block* blockRead,
                  text::CodePageChoice codePage) {
  TagV1Block block{};
  block[0] = 'T';
  block[1] = 'A';
  block[2] = 'G';
  const text::CodePage page = BlockPage(tag, asRead, codePage);
  // A field left as read, in the page it was read in, keeps its bytes: they
  // read the same, also where a decoding would not encode back (a UTF-8
  // character cut by the field's end).
  const bool samePage = asRead && asRead->eightBitPage == page;
  const bool withTrack = (tag.track & 0xFFu) != 0;
  for (const FieldSlot& slot : FieldSlots) {
    const std::string& field = tag.*slot.field;
    const std::size_t width = WidthOf(slot, withTrack);
    if (samePage && field == (*asRead).*slot.field) {
      std::memcpy(block.data() + slot.offset, blockRead->data() + slot.offset, width);
      continue;
    }
    const std::string bytes = FieldBytesOf(field, page, width);
    std::memcpy(block.data() + slot.offset, bytes.data(), std::min(bytes.size(), width));
  }
  if (withTrack || block[ZeroByteOffset] == 0) {
    block[ZeroByteOffset] = 0;
    block[TrackOffset] = static_cast<unsigned char>(tag.track & 0xFFu);
  }
  block[GenreOffset] = tag.genre;
  return block;
}

}  // namespace

TagV1Block RenderTagV1(const TagV1& tag, text::CodePageChoice codePage) {
  return Render(tag, nullptr, nullptr, codePage);
}

TagV1Block RenderTagV1(const TagV1& tag, const TagV1& asRead, const TagV1Block& blockRead,
                       text::CodePageChoice codePage) {
  return Render(tag, &asRead, &blockRead, codePage);
}

namespace {

// Whether the block is ID3v1.0 with a comment of 29 or 30 bytes.
bool HoldsLongComment(std::string_view block) { return block[ZeroByteOffset] != '\0'; }

// The bytes of one text field, up to its first NUL.
std::string_view FieldBytes(std::string_view block, const FieldSlot& slot) {
  const std::string_view raw =
      block.substr(slot.offset, WidthOf(slot, !HoldsLongComment(block)));
  return raw.substr(0, raw.find('\0'));
}

std::string_view AsText(const TagV1Block& block) {
  return {reinterpret_cast<const char*>(block.data()), block.size()};
}

// The size of the open file's usable ID3v2 tag; 0 if it has none.
std::uint64_t TagV2SizeOf(FileReader& file) {
  std::array<unsigned char, 10> header{};
  std::size_t got = 0;
  if (!file.ReadAt(header.data(), header.size(), 0, got) || got != header.size()) return 0;
  return TagV2TotalSize(header, file.Size());
}

// The ID3v2 tag of the open file, for its 8-bit texts; empty when it has
// none that can be read.
std::string TagV2Bytes(FileReader& file) {
  const std::uint64_t total = TagV2SizeOf(file);
  if (total == 0) return {};
  std::string bytes(total, '\0');
  std::size_t got = 0;
  if (!file.ReadAt(bytes.data(), bytes.size(), 0, got)) return {};
  bytes.resize(got);
  return bytes;
}

// The page the block is read in; under Automatic its own texts decide, and
// the file's ID3v2 tag too when they leave it open.
text::CodePage ReadingPage(const TagV1Block& block, FileReader& file, text::CodePageChoice choice) {
  text::CodePageEvidence evidence;
  if (choice == text::CodePageChoice::Automatic) {
    AddTagV1Evidence(AsText(block), evidence);
    if (evidence.highBytes && !SettlesCodePage(evidence)) {
      AddTagV2Evidence(TagV2Bytes(file), evidence);
    }
  }
  return text::ReadingCodePage(choice, evidence);
}

void ParseBlock(const TagV1Block& block, text::CodePage page, TagV1& tag) {
  ClearTagV1(tag);
  tag.present = true;
  tag.eightBitPage = page;
  const bool longComment = HoldsLongComment(AsText(block));
  for (const FieldSlot& slot : FieldSlots) {
    const std::string_view raw = FieldBytes(AsText(block), slot);
    CopyFixedField(tag.*slot.field, text::DecodeEightBit(raw, page), WidthOf(slot, !longComment));
  }
  tag.track = longComment ? 0 : block[TrackOffset];
  tag.genre = block[GenreOffset];
}

}  // namespace

bool TagV1BlockFits(std::uint64_t fileLength, std::uint64_t tagV2Size) {
  return fileLength >= TagV1BlockSize && fileLength - TagV1BlockSize >= tagV2Size;
}

void AddTagV1Evidence(std::string_view block, text::CodePageEvidence& evidence) {
  if (block.size() < TagV1BlockSize || block.substr(0, 3) != "TAG") return;
  const bool longComment = HoldsLongComment(block);
  for (const FieldSlot& slot : FieldSlots) {
    const std::string_view bytes = FieldBytes(block, slot);
    evidence.Add(bytes, bytes.size() == WidthOf(slot, !longComment));
  }
}

bool ParseTagV1(const TagV1Block& block, std::string_view tagV2Bytes, TagV1& tag,
                const ReadOptions& options) {
  ClearTagV1(tag);
  if (!IsTagBlock(block)) return false;
  const text::CodePageChoice choice = options.codePage;
  text::CodePageEvidence evidence;
  if (choice == text::CodePageChoice::Automatic) {
    AddTagV1Evidence(AsText(block), evidence);
    if (evidence.highBytes && !SettlesCodePage(evidence)) AddTagV2Evidence(tagV2Bytes, evidence);
  }
  ParseBlock(block, text::ReadingCodePage(choice, evidence), tag);
  return true;
}

void TrimTrailingSpaces(std::string& text) {
  std::size_t end = text.find_last_not_of(' ');
  text.erase(end == std::string::npos ? 0 : end + 1);
}

void CopyFixedField(std::string& field, const char* source, std::size_t width) {
  if (!source) {
    field.clear();
    return;
  }
  CopyFixedField(field, std::string_view(source), width);
}

void CopyFixedField(std::string& field, std::string_view source, std::size_t width) {
  // A field is a C string in the file, so it ends at a NUL wherever it comes from.
  source = source.substr(0, source.find('\0'));
  field.assign(text::Utf8Prefix(source, width));
  TrimTrailingSpaces(field);
}

void ClearTagV1(TagV1& tag) { tag = TagV1{}; }

Result<void> ReadTagV1(TagV1& tag, const std::string& path, const ReadOptions& options) {
  ClearTagV1(tag);
  FileReader file;
  if (Result<void> opened = file.Open(path); !opened) return opened;
  return ReadTagV1(tag, file, options);
}

Result<void> ReadTagV1(TagV1& tag, FileReader& file, const ReadOptions& options) {
  ClearTagV1(tag);
  // An Ogg file's tags are its Vorbis comment; a block behind its pages is
  // what an earlier tagger left there, carried into the comment on a write.
  if (IsOggFile(file)) return Error::Of(Error::Code::NoTagV1);
  const std::uint64_t size = file.Size();
  if (size < TagV1BlockSize) return Error::Of(Error::Code::NoTagV1);
  TagV1Block block{};
  std::size_t got = 0;
  if (Result<void> read = file.ReadAt(block.data(), block.size(), size - TagV1BlockSize, got); !read) {
    return read;
  }
  if (got < block.size()) return Error::Message("unexpected end of file");
  if (!IsTagBlock(block) || !TagV1BlockFits(size, TagV2SizeOf(file))) {
    return Error::Of(Error::Code::NoTagV1);
  }
  ParseBlock(block, ReadingPage(block, file, options.codePage), tag);
  return {};
}

Result<void> WriteTagV1(const TagV1& tag, const std::string& path, const ReadOptions& options,
                        const TagWriteContext& to) {
  TagFileEdit edit;
  if (Result<void> opened = edit.Open(path, options, to.batch); !opened) return opened;
  // The block is replaced only where it still is (otherwise the last 128
  // bytes may by now be audio), and a file that already ends in a block
  // gets no second one.
  if (tag.present && !edit.v1.present) return Error::Of(Error::Code::NoTagV1ToReplace);
  if (!tag.present && edit.v1.present) return Error::Of(Error::Code::TagV1AlreadyPresent);
  edit.v1 = tag;
  return edit.Commit(TagFileEdit::Change::Keep, TagFileEdit::Change::Write, to);
}

Result<void> RemoveTagV1(const TagV1& tag, const std::string& path, const TagWriteContext& to) {
  if (!tag.present) return {};
  TagFileEdit edit;
  // The texts of the tags read are not used: only whether the block is there.
  if (Result<void> opened = edit.Open(path, ReadOptions{}, to.batch); !opened) return opened;
  // Only a block that is still there is cut off: the record may be older
  // than the file, and the last 128 bytes might by now be audio.
  if (!edit.v1.present) return Error::Of(Error::Code::NoTagV1ToRemove);
  return edit.Commit(TagFileEdit::Change::Keep, TagFileEdit::Change::Remove, to);
}

}  // namespace vorel::tags
