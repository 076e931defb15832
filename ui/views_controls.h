// SPDX-License-Identifier: GPL-3.0-or-later
// Control numbers of the preview tables, the cover art panel, the frames
// view and the file list's tag column (10860 to 10899).
#pragma once

#include "config/pack_keys.h"
#include "ui/control_ids.h"

namespace vorel::ui::views {

// The names list page: old -> new name of every selected file.
inline constexpr ControlId NamesPreviewList{10860};
// The tags-from-names page: the fields of every selected file.
inline constexpr ControlId FieldsPreviewList{10861};

// The tag editor page: the frame of the cover art panel, in the
// stream group's free right part.
inline constexpr ControlId CoverArtBox{10862};
inline constexpr ControlId SetPictureButton{10863};
inline constexpr ControlId SavePictureButton{10864};
inline constexpr ControlId RemovePictureButton{10865};
inline constexpr ControlId AllFramesButton{10866};

// Pack texts of the section VIEWS, by their keys.
namespace text = config::pack::views;

}  // namespace vorel::ui::views
