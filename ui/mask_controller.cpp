// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/mask_controller.h"

#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QSignalBlocker>

#include <algorithm>

#include "ui/dialog_layer.h"
#include "ui/qt_text.h"

namespace vorel::ui {

// Keeps one record of the mask across typing, list choice and inserted placeholders, and reports
// each change through a callback. Both combo signals end in MaskEdited, which drops a text equal
// to the last one handled. Caret and selection changes are remembered only while the box has
// focus, and a focus event queues their restoration. InsertPlaceholder relies on those remembered
// offsets, since clicking a button can take the focus from the edit.
MaskController::MaskController(Dialog& page, MaskChanged maskChanged)
    : QObject(&page), page_(page), maskChanged_(std::move(maskChanged)) {
  combo_ = page_.controlAs<QComboBox>(ids::shared::Mask);
  if (combo_ == nullptr) return;
  edit_ = combo_->lineEdit();
  // The box completes typed text from its items by default; a mask is what
  // the user typed ("%0" must not become the preset "%0 - %1").
  combo_->setCompleter(nullptr);
  connect(combo_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index >= 0) MaskEdited(combo_->itemText(index));
  });
  connect(combo_, &QComboBox::editTextChanged, this, &MaskController::MaskEdited);
  combo_->installEventFilter(this);
  if (edit_ != nullptr) {
    connect(edit_, &QLineEdit::selectionChanged, this, &MaskController::RememberSelection);
    connect(edit_, &QLineEdit::cursorPositionChanged, this, &MaskController::RememberSelection);
    edit_->installEventFilter(this);
  }
}

std::string MaskController::CurrentMask() const {
  if (maskOverride_) return maskOverride_->substr(1);
  return combo_ != nullptr ? FromQt(combo_->currentText()) : std::string();
}

void MaskController::MaskEdited(const QString& text) {
  // Choosing an item also rewrites the edit part: one change, handled once.
  if (lastHandled_ && *lastHandled_ == text) return;
  lastHandled_ = text;
  // Set before the callback, so CurrentMask called from inside it already returns the new text. An
  // empty mask is stored as "#" and comes back empty through substr(1).
  maskOverride_ = "#" + FromQt(text);
  if (maskChanged_) maskChanged_(maskOverride_->substr(1));
  maskOverride_.reset();
}

void MaskController::RememberSelection() {
  // Losing the focus clears the edit's selection; that is not the user's.
  if (edit_ == nullptr || !(combo_->hasFocus() || edit_->hasFocus())) return;
  if (edit_->hasSelectedText()) {
    start_ = edit_->selectionStart();
    end_ = edit_->selectionEnd();
  } else {
    start_ = end_ = edit_->cursorPosition();
  }
}

void MaskController::RestoreSelection() {
  if (edit_ == nullptr) return;
  const int length = static_cast<int>(edit_->text().size());
  // The text may have shrunk since the offsets were remembered: 5 to 9 on a text of length 6
  // becomes 5 to 6. Start is bounded first because clamp needs its low limit no greater than its
  // high one.
  const int start = std::min(start_, length);
  const int end = std::clamp(end_, start, length);
  QSignalBlocker block(edit_);
  if (end > start) {
    edit_->setSelection(start, end - start);
  } else {
    edit_->setCursorPosition(start);
  }
}

bool MaskController::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    // Runs after the box's own focus handling, which may select all.
    QMetaObject::invokeMethod(this, &MaskController::RestoreSelection, Qt::QueuedConnection);
  }
  return QObject::eventFilter(watched, event);
}

void MaskController::InsertPlaceholder(const QString& caption) {
  if (combo_ == nullptr) return;
  const QString placeholder = caption.left(2);
  QString text = combo_->currentText();
  const int length = static_cast<int>(text.size());
  const int start = std::min(start_, length);
  const int end = std::clamp(end_, start, length);
  text.replace(start, end - start, placeholder);
  {
    // With both blocked, the new text reaches MaskEdited once, by the call below, and the caret's
    // move does not overwrite the remembered offsets.
    QSignalBlocker blockCombo(combo_);
    QSignalBlocker blockEdit(edit_);
    combo_->setEditText(text);
  }
  // With "%1 - x" and 3 to 4 selected, "%2 Artist" gives "%1 %2 x" and the caret at 5.
  start_ = end_ = start + static_cast<int>(placeholder.size());
  combo_->setFocus(Qt::OtherFocusReason);
  RestoreSelection();
  MaskEdited(text);
}

}  // namespace vorel::ui
