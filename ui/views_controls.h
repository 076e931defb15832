// SPDX-License-Identifier: GPL-3.0-or-later
// Control numbers of the preview tables, the cover art panel, the frames
// view and the file list's tag column (10860 to 10899).
#pragma once

namespace vorel::ui::views {

// The names list page (dialog 106): old -> new name of every selected file.
inline constexpr int NamesPreviewList = 10860;
// The tags-from-names page (dialog 105): the fields of every selected file.
inline constexpr int FieldsPreviewList = 10861;

}  // namespace vorel::ui::views
