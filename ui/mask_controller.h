// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <functional>
#include <optional>
#include <string>

class QComboBox;
class QLineEdit;

namespace vorel::ui {

class Dialog;

// The mask combo box of the rename and the tags-from-names pages: the
// mask override while a change of the mask is handled, the remembered
// selection of its edit part and the insertion of placeholders from the
// buttons. Each change of the mask, by choice from the list, by typing or
// by a button, reaches `maskChanged` with the new text.
class MaskController : public QObject {
  Q_OBJECT
 public:
  using MaskChanged = std::function<void(const std::string& mask)>;

  MaskController(Dialog& page, MaskChanged maskChanged);

  // "#" followed by the new mask text, present only while a change of the
  // mask is handled: at that moment it, not the box, holds the mask.
  const std::optional<std::string>& MaskOverride() const { return maskOverride_; }
  // The mask to use: the override's text while it is present, else the box's.
  std::string CurrentMask() const;

  // The remembered selection of the edit part (UTF-16 offsets, start <= end).
  int RememberedStart() const { return start_; }
  int RememberedEnd() const { return end_; }

  // Replaces the remembered selection of the mask with the first two
  // characters of `caption` ("%2 Artist" gives "%2"), puts the caret behind
  // them, gives the box the focus and handles it as an edit of the mask.
  void InsertPlaceholder(const QString& caption);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void MaskEdited(const QString& text);
  void RememberSelection();
  void RestoreSelection();

  Dialog& page_;
  QComboBox* combo_ = nullptr;
  QLineEdit* edit_ = nullptr;
  MaskChanged maskChanged_;
  std::optional<std::string> maskOverride_;
  std::optional<QString> lastHandled_;
  int start_ = 0;
  int end_ = 0;
};

}  // namespace vorel::ui
