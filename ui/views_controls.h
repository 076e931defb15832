// SPDX-License-Identifier: GPL-3.0-or-later
// Control numbers of the preview tables, the cover art panel, the frames
// view and the file list's tag column (10860 to 10899).
#pragma once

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

// Pack texts of the section VIEWS.
namespace text {
inline constexpr int FileHeading = 1;
inline constexpr int TagsHeading = 2;
inline constexpr int NoTags = 3;
inline constexpr int OpenFolder = 10;
inline constexpr int Refresh = 11;
inline constexpr int SelectAll = 12;
inline constexpr int SelectNone = 13;
inline constexpr int FrameHeading = 14;  // the frames view's columns, 14 to 18
inline constexpr int LanguageHeading = 15;
inline constexpr int DescriptionHeading = 16;
inline constexpr int ValueHeading = 17;
inline constexpr int BytesHeading = 18;
inline constexpr int Cover = 20;
inline constexpr int SetPicture = 21;
inline constexpr int SavePicture = 22;
inline constexpr int RemovePicture = 23;
inline constexpr int NoPicture = 24;
inline constexpr int PictureSize = 25;   // %1 x %2 px, %3 bytes
inline constexpr int PictureBytes = 26;  // %1 bytes
inline constexpr int ChoosePicture = 27;
inline constexpr int Images = 28;
inline constexpr int SavePictureTitle = 29;
inline constexpr int AllFrames = 30;
inline constexpr int FramesOf = 31;  // %1: the file's name
inline constexpr int Close = 32;
inline constexpr int RemoveForAll = 33;  // %1 files
inline constexpr int SetForAll = 36;       // %1 files
inline constexpr int NotAPicture = 37;     // %1: the reason
inline constexpr int FirstPictureType = 40;  // 40 + the APIC picture type (0 to 20)
}  // namespace text

}  // namespace vorel::ui::views
