// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/rename_controller.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QTreeView>

#include <span>

#include "config/settings_store.h"
#include "text/utf8.h"
#include "ui/control_keys.h"
#include "ui/mask_controller.h"
#include "ui/page.h"
#include "ui/qt_text.h"
#include "ui/rename_preview_model.h"

namespace vorel::ui {

namespace {

// The combo boxes of the page and the key each writes.
const ControlKey ComboKeys[] = {
    {ids::shared::Transliteration, config::keys::GrRenTranslit},
    {ids::shared::Case, config::keys::GrRenRegistr},
    {ids::shared::TagSource, config::keys::GrRenTag},
};

// The number edits and their keys.
const ControlKey NumberKeys[] = {
    {ids::shared::Start, config::keys::GrRenStart},
    {ids::shared::Step, config::keys::GrRenStep},
    {ids::shared::Digits, config::keys::GrRenCol},
};

// The buttons %6 and %7 of the rename page, beside the mask row's six.
constexpr ControlId RenamePlaceholders[] = {ids::rename::NumberPlaceholder,
                                            ids::rename::NamePlaceholder};

}  // namespace

RenameController::RenameController(Dialog& page, PageHost& host)
    : QObject(&page),
      page_(page),
      host_(host),
      mask_(new MaskController(page, [this](const std::string& mask) {
        (void)host_.Settings().WriteText(config::keys::GrRenMask, mask);
        Refresh();
      })),
      model_(new RenamePreviewModel(this)) {
  if (auto* view = page_.controlAs<QTreeView>(ids::rename::Preview)) {
    view->setModel(model_);
    // Every row is one line high: the view then lays out thousands of rows
    // without asking for their texts.
    view->setUniformRowHeights(true);
    view->setRootIsDecorated(false);
  }
  ConnectControls();
}

std::string RenameController::CurrentMask() const { return mask_->CurrentMask(); }

void RenameController::ShowPreviewFiles(std::shared_ptr<const std::vector<std::string>> paths,
                                        std::vector<std::uint32_t> picks,
                                        const jobs::RenameOptions& options,
                                        jobs::RandomOrder order) {
  model_->ShowFiles(std::move(paths), std::move(picks), options, std::move(order),
                    host_.Reading());
}

void RenameController::ShowPreviewOptions(const jobs::RenameOptions& options,
                                          jobs::RandomOrder order) {
  model_->ShowOptions(options, std::move(order), host_.Reading());
}

void RenameController::ConnectControls() {
  // Any other report of a combo box, such as gaining the focus, rebuilds
  // the preview and writes nothing (the event filter).
  ConnectComboKeys(*this, page_, host_, ComboKeys, [this] { Refresh(); }, this);
  ConnectNumberKeys(*this, page_, host_, NumberKeys, [this] { Refresh(); });
  for (ControlId id : {ids::shared::ReplaceWhat, ids::shared::ReplaceWith}) {
    if (auto* edit = page_.controlAs<QLineEdit>(id)) {
      connect(edit, &QLineEdit::textChanged, this, [this] { Refresh(); });
    }
  }
  const std::pair<ControlId, const config::IntKey*> checks[] = {
      {ids::rename::Trim, &config::keys::GrRenTrim},
      {ids::rename::Random, &config::keys::GrRenRandom}};
  for (const auto& check : checks) {
    // A named copy: clang 14 lambdas cannot capture a structured binding.
    const config::IntKey* key = check.second;
    if (auto* box = page_.controlAs<QAbstractButton>(check.first)) {
      connect(box, &QAbstractButton::toggled, this, [this, key](bool checked) {
        (void)host_.Settings().WriteBool(*key, checked);
        Refresh();
      });
    }
  }
  for (std::span<const ControlId> buttons : {std::span<const ControlId>(ids::shared::Placeholders),
                                              std::span<const ControlId>(RenamePlaceholders)}) {
    for (ControlId id : buttons) {
      if (auto* button = page_.controlAs<QAbstractButton>(id)) {
        connect(button, &QAbstractButton::clicked, this,
                [this, button] { mask_->InsertPlaceholder(button->text()); });
      }
    }
  }
}

bool RenameController::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) Refresh();
  return QObject::eventFilter(watched, event);
}

void RenameController::Refresh() { host_.RefreshRenamePreview(); }

}  // namespace vorel::ui
