// SPDX-License-Identifier: GPL-3.0-or-later
// The rename page: every control of its template, its start
// values, the option record read from the controls, the preview table's
// rows and the resize rule.
// Its behaviour: RenameController (ui/rename_controller.h): the options written to GrRen
// and the preview rebuilt on every change, the mask box (MaskController) and
// the preview model.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "jobs/rename_by_mask.h"
#include "ui/page.h"

namespace vorel::config {
class SettingsStore;
}

namespace vorel::ui {

class RenameController;

class RenamePage : public Page {
  Q_OBJECT
 public:
  RenamePage(PageHost& host, QWidget* parent);

  void FollowFocusedFile() override { host_.RefreshRenamePreview(); }

  // Start values from GrRen (and the string table's tag sources and preset
  // masks).
  void GiveStartValues(const config::SettingsStore& settings);

  // RenameOptions as the controls hold them.
  jobs::RenameOptions Options() const;

  // Shows the preview table (folder, old name, new name) of new files,
  // or of the same files under new options.
  // The files are picks from the paths of the list's entries.
  void ShowPreviewFiles(std::shared_ptr<const std::vector<std::string>> paths,
                        std::vector<std::uint32_t> picks, const jobs::RenameOptions& options,
                        jobs::RandomOrder order);
  void ShowPreviewOptions(const jobs::RenameOptions& options, jobs::RandomOrder order);
  // Every preview row: the rows shown as they were shown, the others made now.
  // The preview's rows as the table holds them (rows made so far included).
  jobs::RenamePreviewRows PreviewRows() const;

  // The preview table's three columns ("Dir" hidden, old name, new name) with
  // their start widths.
  void MakePreviewColumns(const std::string& oldHeading, const std::string& newHeading);

  RenameController& Controller() const { return *controller_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void SizeColumns();
  RenameController* controller_;
};

}  // namespace vorel::ui
