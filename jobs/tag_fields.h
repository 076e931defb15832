// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "tags/tag_v2.h"

namespace vorel::jobs {

// The editable fields of the tag editor page, written down once for the
// WriteTags job, the page and vorel-cli. Each row names the field's control
// and its lock box on the page and the field's name on the command line.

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
  int field;                 // the row's edit (the genre: a combo box)
  int lock;                  // its lock check box
  std::string_view cliName;  // the name of FIELD=TEXT on the command line
  std::string_view cliAlias; // an earlier name, or empty
  std::string_view label;    // the row's name in vorel-cli's listing of a file
  bool wide;                 // the edit follows the page's width
};

// In V2Row order. TLAN, TDRC, TIT1 and TOAL have no row and are written
// back as they were read.
inline constexpr std::array<V2FieldRow, V2RowCount> V2FieldRows{{
    {tags::SlotTrack, 10316, 10329, "track", {}, "Track", true},
    {tags::SlotTitle, 10317, 10330, "title", {}, "Title", true},
    {tags::SlotArtist, 10318, 10331, "artist", {}, "Artist", true},
    {tags::SlotAlbum, 10319, 10332, "album", {}, "Album", true},
    {tags::SlotYear, 10320, 10333, "year", {}, "Year", false},
    {tags::SlotGenre, 10327, 10340, "genre", {}, "Genre", false},
    {tags::SlotComment, 10321, 10334, "comment", {}, "Comment", true},
    {tags::SlotComposer, 10322, 10335, "composer", {}, "Composer", true},
    {tags::SlotOrigArtist, 10323, 10336, "original-artist", "orig-artist", "Original artist", true},
    {tags::SlotCopyright, 10324, 10337, "copyright", {}, "Copyright", true},
    {tags::SlotUrl, 10325, 10338, "url", {}, "URL", true},
    {tags::SlotEncodedBy, 10326, 10339, "encoded-by", {}, "Encoded by", true},
}};

struct V1FieldRow {
  int field;                 // the row's edit (the genre: a combo box)
  int lock;                  // its lock check box
  std::string_view cliName;  // the ID3v2 row of the same name edits it too
};

// In V1Row order.
inline constexpr std::array<V1FieldRow, V1RowCount> V1FieldRows{{
    {10301, 10309, "track"},
    {10302, 10310, "title"},
    {10303, 10311, "artist"},
    {10304, 10312, "album"},
    {10305, 10313, "year"},
    {10306, 10314, "comment"},
    {10307, 10315, "genre"},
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

// The genre rows are combo boxes; every other row is a line edit.
inline constexpr int V2GenreField = V2FieldRows[V2Genre].field;
inline constexpr int V1GenreField = V1FieldRows[V1Genre].field;

}  // namespace vorel::jobs
