// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <memory>
#include <string>
#include <vector>

#include "jobs/rename_by_mask.h"

namespace vorel::ui {

class Dialog;
class MaskController;
class PageHost;
class RenamePreviewModel;

// The behaviour of the rename page: every option is written to
// the section GrRen when it changes and rebuilds the preview at once; the
// mask box with its override and remembered selection; the placeholder
// buttons; the preview table as a model over the preview rows.
class RenameController : public QObject {
  Q_OBJECT
 public:
  RenameController(Dialog& page, PageHost& host);

  MaskController& Mask() { return *mask_; }
  // The mask the preview uses now (the override while a mask change is handled).
  std::string CurrentMask() const;

  RenamePreviewModel& PreviewModel() { return *model_; }
  // The preview of new files (a reset of the model), or of the same files
  // under new options; the rows are made as the table shows them.
  void ShowPreviewFiles(std::shared_ptr<const std::vector<std::string>> paths,
                        std::vector<std::uint32_t> picks, const jobs::RenameOptions& options,
                        jobs::RandomOrder order);
  void ShowPreviewOptions(const jobs::RenameOptions& options, jobs::RandomOrder order);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ConnectControls();
  void Refresh();

  Dialog& page_;
  PageHost& host_;
  MaskController* mask_;
  RenamePreviewModel* model_;
};

}  // namespace vorel::ui
