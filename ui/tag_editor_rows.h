// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>

#include "jobs/tag_fields.h"
#include "ui/control_ids.h"

namespace vorel::ui {

// The controls of one row of the tag editor page: the field (the genre: a
// combo box; the ID3v2 comment: a multi-line edit) and its lock box.
struct RowControls {
  ControlId field;
  ControlId lock;
};

// In jobs::V2Row order.
inline constexpr std::array<RowControls, jobs::V2RowCount> V2RowControls{{
    {ids::tag_editor::V2Track, ids::tag_editor::V2TrackLock},
    {ids::tag_editor::V2Title, ids::tag_editor::V2TitleLock},
    {ids::tag_editor::V2Artist, ids::tag_editor::V2ArtistLock},
    {ids::tag_editor::V2Album, ids::tag_editor::V2AlbumLock},
    {ids::tag_editor::V2Year, ids::tag_editor::V2YearLock},
    {ids::tag_editor::V2Genre, ids::tag_editor::V2GenreLock},
    {ids::tag_editor::V2Comm, ids::tag_editor::V2CommLock},
    {ids::tag_editor::V2Comp, ids::tag_editor::V2CompLock},
    {ids::tag_editor::V2Orig, ids::tag_editor::V2OrigLock},
    {ids::tag_editor::V2Copy, ids::tag_editor::V2CopyLock},
    {ids::tag_editor::V2Url, ids::tag_editor::V2UrlLock},
    {ids::tag_editor::V2Encod, ids::tag_editor::V2EncodLock},
}};

// In jobs::V1Row order.
inline constexpr std::array<RowControls, jobs::V1RowCount> V1RowControls{{
    {ids::tag_editor::V1Track, ids::tag_editor::V1TrackLock},
    {ids::tag_editor::V1Title, ids::tag_editor::V1TitleLock},
    {ids::tag_editor::V1Artist, ids::tag_editor::V1ArtistLock},
    {ids::tag_editor::V1Album, ids::tag_editor::V1AlbumLock},
    {ids::tag_editor::V1Year, ids::tag_editor::V1YearLock},
    {ids::tag_editor::V1Comm, ids::tag_editor::V1CommLock},
    {ids::tag_editor::V1Genre, ids::tag_editor::V1GenreLock},
}};

}  // namespace vorel::ui
