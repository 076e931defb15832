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

const ControlKey ComboKeys[] = {
    {10030, config::keys::GrTagTranslit},
    {10031, config::keys::GrTagRegistr},
    {10401, config::keys::GrTagTag},
    {10520, config::keys::GrTagMetod},
};

// The six field rows: check box 10309 + i fixes edit 10301 + i.
constexpr int FirstCheck = 10309;
constexpr int FirstField = 10301;
constexpr int FieldCount = 6;

constexpr int PlaceholderButtons[] = {10402, 10403, 10404, 10405, 10406, 10407};

}  // namespace

TagsFromNamesController::TagsFromNamesController(Dialog& page, PageHost& host)
    : QObject(&page),
      page_(page),
      host_(host),
      mask_(new MaskController(page, [this](const std::string& mask) {
        (void)host_.Settings().WriteText(config::keys::GrTagMask, mask);
        RunPreview();
      })) {
  ConnectControls();
}

std::string TagsFromNamesController::CurrentMask() const { return mask_->CurrentMask(); }

void TagsFromNamesController::ConnectControls() {
  ConnectComboKeys(*this, page_, host_, ComboKeys, [this] { RunPreview(); }, this);
  if (auto* box = page_.controlAs<QAbstractButton>(10503)) {
    connect(box, &QAbstractButton::toggled, this, [this](bool checked) {
      (void)host_.Settings().WriteBool(config::keys::GrTagUsePath, checked);
      RunPreview();
    });
  }
  for (int i = 0; i < FieldCount; ++i) {
    if (auto* box = page_.controlAs<QAbstractButton>(FirstCheck + i)) {
      connect(box, &QAbstractButton::toggled, this,
              [this, i] { host_.EnableFieldByCheck(page_, FirstCheck + i, FirstField + i); });
    }
  }
  for (int id : {10454, 10455}) {
    if (auto* edit = page_.controlAs<QLineEdit>(id)) {
      connect(edit, &QLineEdit::textChanged, this, [this] { RunPreview(); });
    }
  }
  for (int id : PlaceholderButtons) {
    if (auto* button = page_.controlAs<QAbstractButton>(id)) {
      connect(button, &QAbstractButton::clicked, this,
              [this, button] { mask_->InsertPlaceholder(button->text()); });
    }
  }
}

bool TagsFromNamesController::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) RunPreview();
  return QObject::eventFilter(watched, event);
}

void TagsFromNamesController::RunPreview() {
  auto* page = qobject_cast<TagsFromNamesPage*>(&page_);
  if (page == nullptr) return;
  // The table of every selected file follows each option too.
  page->ShowPreviewOptions();
  const std::optional<std::string>& path = host_.FocusedFile();
  if (!path) return;
  jobs::NameFields preview;
  // A file that cannot be read still shows what its name gives; the page
  // reports nothing.
  (void)jobs::TagsFromName(*path, false, page->Options(), &preview);
  for (int i = 0; i < FieldCount; ++i) {
    const std::optional<std::string>& text = preview[static_cast<std::size_t>(i)];
    // A fixed field gets nothing and keeps what the user typed.
    if (text) page_.setText(FirstField + i, *text);
  }
}

void TagsFromNamesController::ClearFields() {
  for (int i = 0; i < FieldCount; ++i) {
    if (!page_.isChecked(FirstCheck + i)) page_.setText(FirstField + i, {});
  }
  host_.SetProgress(0);
}

}  // namespace vorel::ui
