// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"
#include "tags/eight_bit.h"
#include "tags/genres.h"
#include "tags/write_options.h"
#include "text/code_page.h"

namespace vorel::tags {

class FileReader;  // tags/file_reader.h

// Field widths of the ID3v1.1 block, counted in characters. Every character
// that CP1251 holds is one byte in the file.
inline constexpr std::size_t TitleWidth = 30;
inline constexpr std::size_t ArtistWidth = 30;
inline constexpr std::size_t AlbumWidth = 30;
inline constexpr std::size_t YearWidth = 4;
inline constexpr std::size_t CommentWidth = 28;  // 30 in an ID3v1.0 block, without a track

// An ID3v1 tag is one block of 128 bytes, the last of the file.
inline constexpr std::size_t TagV1BlockSize = 128;
using TagV1Block = std::array<unsigned char, TagV1BlockSize>;


// One ID3v1 tag in memory. Texts are UTF-8, each at most its width in
// characters and never ending in a blank after a read.
struct TagV1 {
  std::string title;
  std::string artist;
  std::string album;
  std::string year;
  std::string comment;
  std::uint32_t track = 0;  // only the low 8 bits reach the file
  // 0-191 (GenreNames), GenreNone, or a byte of 192-254 that another
  // program wrote: read as no genre, and written back as it was.
  std::uint8_t genre = GenreNone;
  bool present = false;  // the file held an ID3v1 block when last read
  // The code page the block's texts were read in (the setting, or what the
  // file's 8-bit texts decided under Automatic).
  text::CodePage eightBitPage = text::CodePage::Cp1252;
};

// Removes blanks (0x20 only) from the end of the text.
void TrimTrailingSpaces(std::string& text);

// Puts at most `width` characters of `source` into `field` and trims the
// trailing blanks. A null source empties the field.
void CopyFixedField(std::string& field, const char* source, std::size_t width);
void CopyFixedField(std::string& field, std::string_view source, std::size_t width);

void ClearTagV1(TagV1& tag);

// The block: whether it begins with "TAG", the record it holds
// (false and a cleared record when it is no block), and the block of a record.
bool IsTagBlock(const TagV1Block& block);
// `tagV2Bytes` (the file's ID3v2 tag, or nothing) helps decide the code page
// of the 8-bit texts under the automatic choice.
bool ParseTagV1(const TagV1Block& block, std::string_view tagV2Bytes, TagV1& tag,
                const ReadOptions& options);
// The block of a new record, its texts in the page that `codePage` chooses
// for them.
TagV1Block RenderTagV1(const TagV1& tag, text::CodePageChoice codePage);
// The block of a record read from `blockRead` as `asRead` and then edited.
// The whole block is written in one code page: the one `codePage` chooses,
// or under Automatic the one that holds the most of its texts (what it
// cannot hold becomes "?"). A field left as read keeps its bytes when the
// block stays in the page it was read in. A comment of 29 or 30 characters
// goes out in the ID3v1.0 form while no track is set.
TagV1Block RenderTagV1(const TagV1& tag, const TagV1& asRead, const TagV1Block& blockRead,
                       text::CodePageChoice codePage);

// Whether the file's last 128 bytes can be an ID3v1 block: they must begin
// at or behind the end of the ID3v2 tag (`tagV2Size` bytes, 0 if none). A
// "TAG" that begins inside the ID3v2 tag is that tag's own bytes: a file
// that is all tag, or a tag that states one byte too many, keeps its bytes
// whole in either reading, and the writer never takes part of its own tag
// for a block to keep.
bool TagV1BlockFits(std::uint64_t fileLength, std::uint64_t tagV2Size);

// Clears the record and reads it from the file's last 128 bytes:
// Error::Code::NoTagV1 for a file without an ID3v1 block, another error for
// a file that cannot be read, a folder or anything else that is not a
// regular file.
Result<void> ReadTagV1(TagV1& tag, const std::string& path, const ReadOptions& options);
// The same from a file already open (its bytes read once for every reader).
Result<void> ReadTagV1(TagV1& tag, FileReader& file, const ReadOptions& options);

// Writes the record as the file's ID3v1 block: in place of the block when
// `present` (the record was read from this file), appended otherwise; the
// file is read, and the block written, under `options`. The
// file must exist and be writable; a file without any write permission bit
// counts as read-only even for the superuser. An error leaves the file as it
// was: also when `present` is set but the file no longer ends in a block, and
// when the write stops short (a full disk).
Result<void> WriteTagV1(const TagV1& tag, const std::string& path, const ReadOptions& options,
                        const TagWriteContext& to);

// Cuts the ID3v1 block off the file when `present`; succeeds at once
// otherwise. An error, the file unchanged, when it cannot be written or no
// longer ends in a block.
Result<void> RemoveTagV1(const TagV1& tag, const std::string& path, const TagWriteContext& to);

}  // namespace vorel::tags
