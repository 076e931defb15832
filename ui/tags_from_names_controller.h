// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <string>

namespace vorel::ui {

class Dialog;
class MaskController;
class PageHost;

// The behaviour of the tags-from-names page: every option is
// written to the section GrTag when it changes and runs the preview for the
// focused file at once; the six field rows are fixed to their typed text by
// their check boxes or show the preview.
class TagsFromNamesController : public QObject {
  Q_OBJECT
 public:
  TagsFromNamesController(Dialog& page, PageHost& host);

  MaskController& Mask() { return *mask_; }
  std::string CurrentMask() const;

  // The preview: what the focused file would get, shown in each field that
  // is not fixed. No focused file leaves the fields as they are.
  void RunPreview();

  // Empties the fields that are not fixed and sets the progress bar to 0.
  void ClearFields();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ConnectControls();

  Dialog& page_;
  PageHost& host_;
  MaskController* mask_;
};

}  // namespace vorel::ui
