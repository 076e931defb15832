// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/start_values.h"

#include <QComboBox>
#include <QSignalBlocker>

#include <limits>

#include "config/language_pack.h"
#include "jobs/masks.h"
#include "ui/dialog_layer.h"
#include "ui/string_table.h"

namespace vorel::ui {

// Puts start values into a page's controls while their signals are blocked, so that filling a page
// is not taken for an edit by the user. The setters hold a QSignalBlocker until they return; those
// that fill a combo add its items first and select or set the text last, because an index needs
// its item to exist. ReadNumber goes the other way and turns a field's text into a number.
void SetCheck(Dialog& page, ControlId id, bool checked) {
  QSignalBlocker block(page.control(id));
  page.setChecked(id, checked);
}

void SetSpin(Dialog& page, ControlId spinId, int low, int high, int position) {
  UpDown* spin = page.upDown(spinId);
  if (!spin) return;
  // The blocker sits on the buddy edit, since that is the widget whose change signals would report
  // the new position.
  QSignalBlocker block(spin->buddy());
  spin->setRange(low, high);
  spin->setPosition(position);
}

void FillTagSource(Dialog& page, const config::LanguagePack& pack, int selected) {
  QSignalBlocker block(page.control(ids::shared::TagSource));
  namespace m = config::pack::main;
  for (const config::PackKey& item : {m::TagSourceV1, m::TagSourceV2, m::TagSourceBoth}) {
    page.addItem(ids::shared::TagSource, pack.LookupPackTextOr(item, StringTableText(item.key)));
  }
  page.setCurrentIndex(ids::shared::TagSource, selected);
}

void FillTransliteration(Dialog& page, const config::LanguagePack& pack, int selected) {
  QSignalBlocker block(page.control(ids::shared::Transliteration));
  namespace m = config::pack::main;
  // These items go behind the pack's first one, so `selected` 0 means that first item and 1 means
  // CyrillicToLatin.
  for (const config::PackKey& item :
       {m::CyrillicToLatin, m::LatinToCyrillic, m::CyrillicToIso, m::RepairCodePage}) {
    page.addItem(ids::shared::Transliteration,
                 pack.LookupPackTextOr(item, StringTableText(item.key)));
  }
  page.setCurrentIndex(ids::shared::Transliteration, selected);
}

void SelectCase(Dialog& page, int selected) {
  QSignalBlocker block(page.control(ids::shared::Case));
  page.setCurrentIndex(ids::shared::Case, selected);
}

void FillMasks(Dialog& page, std::span<const std::string_view> presets, const std::string& text) {
  QSignalBlocker block(page.control(ids::shared::Mask));
  for (std::string_view mask : presets) page.addItem(ids::shared::Mask, std::string(mask));
  page.setText(ids::shared::Mask, text);
}

std::uint32_t ReadNumber(const std::string& text) {
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<unsigned>(c - '0');
    // Checked after each digit, while the value before it was at most 4294967295, so the 64-bit
    // product cannot overflow. "4294967296" gives 4294967295, "12ab" gives 12 and "-5" gives 0.
    if (value > std::numeric_limits<std::uint32_t>::max()) {
      return std::numeric_limits<std::uint32_t>::max();
    }
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace vorel::ui
