// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/tags_from_names_controller.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>

#include "config/settings_store.h"
#include "jobs/tags_from_name.h"
#include "ui/control_keys.h"
#include "ui/mask_controller.h"
#include "ui/page.h"
#include "ui/page_tags_from_names.h"

namespace vorel::ui {

namespace {

// Keeps the page's options and its preview in step. A change to a combo box, the path check box, a
// replace text or the mask ends in RunPreview, which works out tag texts from the focused file's
// name and puts them in the fields. The mask and the path choice are written to the settings just
// before that. Fields and their check boxes are matched by index alone.
const ControlKey ComboKeys[] = {
    {ids::shared::Transliteration, config::keys::GrTagTranslit},
    {ids::shared::Case, config::keys::GrTagRegistr},
    {ids::shared::TagSource, config::keys::GrTagTag},
    {ids::tags_from_names::Method, config::keys::GrTagMetod},
};

}  // namespace

TagsFromNamesController::TagsFromNamesController(Dialog& page, PageHost& host)
    : QObject(&page),
      page_(page),
      host_(host),
      mask_(new MaskController(page, [this](const std::string& mask) {
        (void)host_.Settings().WriteText(config::keys::GrTagMask, mask);
        // Runs even when the mask could not be saved, as the result of the write is dropped.
        RunPreview();
      })) {
  ConnectControls();
}

std::string TagsFromNamesController::CurrentMask() const { return mask_->CurrentMask(); }

void TagsFromNamesController::ConnectControls() {
  ConnectComboKeys(*this, page_, host_, ComboKeys, [this] { RunPreview(); }, this);
  if (auto* box = page_.controlAs<QAbstractButton>(ids::tags_from_names::UsePath)) {
    connect(box, &QAbstractButton::toggled, this, [this](bool checked) {
      (void)host_.Settings().WriteBool(config::keys::GrTagUsePath, checked);
      RunPreview();
    });
  }
  using ids::tags_from_names::FixedBoxes;
  using ids::tags_from_names::FixedFields;
  // Box i governs field i, so FixedBoxes and FixedFields must keep the same order and length.
  for (std::size_t i = 0; i < std::size(FixedBoxes); ++i) {
    if (auto* box = page_.controlAs<QAbstractButton>(FixedBoxes[i])) {
      connect(box, &QAbstractButton::toggled, this,
              [this, i] { host_.EnableFieldByCheck(page_, FixedBoxes[i], FixedFields[i]); });
    }
  }
  // textChanged also fires when code sets the text, so filling these edits reruns the preview too.
  for (ControlId id : {ids::shared::ReplaceWhat, ids::shared::ReplaceWith}) {
    if (auto* edit = page_.controlAs<QLineEdit>(id)) {
      connect(edit, &QLineEdit::textChanged, this, [this] { RunPreview(); });
    }
  }
  for (ControlId id : ids::shared::Placeholders) {
    if (auto* button = page_.controlAs<QAbstractButton>(id)) {
      connect(button, &QAbstractButton::clicked, this,
              [this, button] { mask_->InsertPlaceholder(button->text()); });
    }
  }
}

// Only looks at the event: it is passed on, so the watched control still gets its focus.
bool TagsFromNamesController::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) RunPreview();
  return QObject::eventFilter(watched, event);
}

void TagsFromNamesController::RunPreview() {
  auto* page = qobject_cast<TagsFromNamesPage*>(&page_);
  if (page == nullptr) return;
  // The table of every selected file follows each option too.
  page->ShowPreviewOptions();
  // Checked only after the options are shown, so the table follows an option even when no file has
  // the focus.
  const std::optional<std::string>& path = host_.FocusedFile();
  if (!path) return;
  jobs::NameFields preview;
  // A file that cannot be read still shows what its name gives; the page
  // reports nothing.
  (void)jobs::TagsFromName(*path, nullptr, page->Options(), host_.Reading(), &preview);
  // preview[i] belongs to FixedFields[i]. An empty text that is present clears its field, while an
  // absent one leaves it alone.
  for (std::size_t i = 0; i < std::size(ids::tags_from_names::FixedFields); ++i) {
    const std::optional<std::string>& text = preview[i];
    // A fixed field gets nothing and keeps what the user typed.
    if (text) page_.setText(ids::tags_from_names::FixedFields[i], *text);
  }
}

void TagsFromNamesController::ClearFields() {
  for (std::size_t i = 0; i < std::size(ids::tags_from_names::FixedFields); ++i) {
    if (!page_.isChecked(ids::tags_from_names::FixedBoxes[i])) {
      page_.setText(ids::tags_from_names::FixedFields[i], {});
    }
  }
  host_.SetProgress(0);
}

}  // namespace vorel::ui
