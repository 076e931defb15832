// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "tags/tag_v2.h"

namespace vorel::jobs {

// The editable fields of the tag editor page, written down once for the
// WriteTags job, the page and vorel-cli. Each row names the field's frame
// slot and its name on the command line; the page's controls for each row
// are in ui/tag_editor_rows.h.

// The ID3v2 rows of the tag editor page, in the page's order.
enum V2Row : std::size_t {
  V2Track, V2Title, V2Artist, V2Album, V2Year, V2Genre,
  V2Comm, V2Comp, V2Orig, V2Copy, V2Url, V2Encod,
  V2RowCount
};

// The ID3v1 rows of the tag editor page, in the page's order.
enum V1Row : std::size_t {
  V1Track, V1Title, V1Artist, V1Album, V1Year, V1Comm, V1Genre,
  V1RowCount
};

struct V2FieldRow {
  std::size_t slot;          // the frame slot (tags::FrameSlot) the row edits
  std::string_view cliName;  // the name of FIELD=TEXT on the command line
  std::string_view cliAlias; // an earlier name, or empty
  std::string_view label;    // the row's name in vorel-cli's listing of a file
  bool wide;                 // the edit follows the page's width
};

// In V2Row order. TLAN, TDRC, TIT1 and TOAL have no row and are written
// back as they were read.
inline constexpr std::array<V2FieldRow, V2RowCount> V2FieldRows{{
    {tags::SlotTrack, "track", {}, "Track", true},
    {tags::SlotTitle, "title", {}, "Title", true},
    {tags::SlotArtist, "artist", {}, "Artist", true},
    {tags::SlotAlbum, "album", {}, "Album", true},
    {tags::SlotYear, "year", {}, "Year", false},
    {tags::SlotGenre, "genre", {}, "Genre", false},
    {tags::SlotComment, "comment", {}, "Comment", true},
    {tags::SlotComposer, "composer", {}, "Composer", true},
    {tags::SlotOrigArtist, "original-artist", "orig-artist", "Original artist", true},
    {tags::SlotCopyright, "copyright", {}, "Copyright", true},
    {tags::SlotUrl, "url", {}, "URL", true},
    {tags::SlotEncodedBy, "encoded-by", {}, "Encoded by", true},
}};

struct V1FieldRow {
  std::string_view cliName;  // the ID3v2 row of the same name edits it too
};

// In V1Row order.
inline constexpr std::array<V1FieldRow, V1RowCount> V1FieldRows{{
    {"track"},
    {"title"},
    {"artist"},
    {"album"},
    {"year"},
    {"comment"},
    {"genre"},
}};

// Fields that only vorel-cli names, each a text frame outside the slots:
// written as a frame edit and listed from the frame, with no page row.
struct FrameField {
  std::string_view cliName;  // the name of FIELD=TEXT on the command line
  std::string_view frameId;
  std::string_view label;    // the row's name in vorel-cli's listing of a file
};

inline constexpr std::array<FrameField, 3> FrameFields{{
    {"album-artist", "TPE2", "Album artist"},
    {"disc", "TPOS", "Disc"},
    {"bpm", "TBPM", "BPM"},
}};

}  // namespace vorel::jobs
