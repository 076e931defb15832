// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/page_tags_from_names.h"

#include <QSignalBlocker>

#include "config/settings_store.h"
#include "jobs/masks.h"
#include "text/transform.h"
#include "config/language_pack.h"
#include "ui/start_values.h"
#include "ui/tags_from_names_controller.h"

namespace vorel::ui {

// Serves dialog 105, which fills tag fields from file names by a mask. A newly focused file and
// the end of a job, whatever its kind, both run the controller's preview again. Options gathers
// the mask, fill method, fixed fields and text changes into one record. Lock boxes and fields are
// tied by id alone: box 10309 + i belongs to field 10301 + i, in LockPairs as in Options.
TagsFromNamesPage::TagsFromNamesPage(PageHost& host, QWidget* parent)
    : Page(105, host, parent), controller_(new TagsFromNamesController(*this, host)) {}

void TagsFromNamesPage::FollowFocusedFile() { controller_->RunPreview(); }

void TagsFromNamesPage::ClearFileFields() { controller_->ClearFields(); }

void TagsFromNamesPage::JobEnded(jobs::BatchJobKind) { controller_->RunPreview(); }

std::vector<std::pair<int, int>> TagsFromNamesPage::LockPairs() const {
  std::vector<std::pair<int, int>> pairs;
  // The pairs run from (10309, 10301) to (10314, 10306).
  for (int i = 0; i < 6; ++i) pairs.emplace_back(10309 + i, 10301 + i);
  return pairs;
}

void TagsFromNamesPage::GiveStartValues(const config::SettingsStore& settings) {
  using namespace config::keys;
  SetCheck(*this, 10503, settings.ReadBool(GrTagUsePath));
  FillTagSource(*this, host_.Pack(), settings.ReadInt(GrTagTag));
  FillTransliteration(*this, host_.Pack(), settings.ReadInt(GrTagTranslit));
  SelectCase(*this, settings.ReadInt(GrTagRegistr));
  FillMasks(*this, jobs::ParseMaskPresets, settings.ReadText(GrTagMask));
  SelectMethod(settings.ReadInt(GrTagMetod));
}

void TagsFromNamesPage::SelectMethod(int index) {
  // Blocking keeps the stored method from reaching slots connected to 10520 as if it were a new
  // choice.
  QSignalBlocker block(control(10520));
  setCurrentIndex(10520, index);
}

jobs::TagsFromNameOptions TagsFromNamesPage::Options() const {
  jobs::TagsFromNameOptions options;
  options.usePath = isChecked(10503);
  options.mask = controller_->CurrentMask();
  options.method = static_cast<jobs::FillMethod>(static_cast<std::uint8_t>(currentIndex(10520)));
  options.tagSource = static_cast<jobs::TagSource>(static_cast<std::uint8_t>(currentIndex(10401)));
  // The size of fixed sets the bound for both arrays, so fixedTexts must be at least as long.
  for (std::size_t i = 0; i < options.fixed.size(); ++i) {
    options.fixed[i] = isChecked(10309 + static_cast<int>(i));
    options.fixedTexts[i] = text(10301 + static_cast<int>(i));
  }
  options.replaceWhat = text(10454);
  options.replaceWith = text(10455);
  options.transform = text::MakeTextTransform(currentIndex(10030), currentIndex(10031));
  return options;
}

}  // namespace vorel::ui
