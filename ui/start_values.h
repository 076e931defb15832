// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "ui/control_ids.h"

namespace vorel::config {
class LanguagePack;
}

namespace vorel::ui {

class Dialog;

// Helpers that give the pages' controls their start values (without the
// controls reporting the change).

void SetCheck(Dialog& page, ControlId id, bool checked);
// A spin's range and position; they apply to its buddy edit too.
void SetSpin(Dialog& page, ControlId spinId, int low, int high, int position);
// The tag source combo: ID3v1, ID3v2, both, from the string table (or the
// pack's texts of those items), then the selection.
void FillTagSource(Dialog& page, const config::LanguagePack& pack, int selected);
// The transliteration combo: behind the pack's first item, the string
// table's four choices (Cyrillic to Latin, Latin to Cyrillic, Cyrillic to
// ISO, repair the code page; or the pack's texts of those items); then the
// selection.
void FillTransliteration(Dialog& page, const config::LanguagePack& pack, int selected);
// The case combo already holds the pack's five items: select one.
void SelectCase(Dialog& page, int selected);
// The mask combo: the preset masks (sorted by the box) and the edit text.
void FillMasks(Dialog& page, std::span<const std::string_view> presets, const std::string& text);

// A number field: its leading decimal digits; empty or no number reads 0.
std::uint32_t ReadNumber(const std::string& text);

}  // namespace vorel::ui
