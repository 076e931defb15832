// SPDX-License-Identifier: GPL-3.0-or-later
// The tags-from-names page: every control of its template, its
// start values, the lock pairs, the option record read from the controls and
// the resize rule.
// Its behaviour: TagsFromNamesController (ui/tags_from_names_controller.h): the options
// written to GrTag, the preview of the focused file, the fixed fields.
#pragma once

#include "jobs/tags_from_name.h"
#include "ui/lazy_preview_model.h"
#include "ui/page.h"

class QTreeView;

namespace vorel::config {
class SettingsStore;
}

namespace vorel::ui {

class TagsFromNamesController;

class TagsFromNamesPage : public Page {
  Q_OBJECT
 public:
  TagsFromNamesPage(PageHost& host, QWidget* parent);

  std::vector<std::pair<ControlId, ControlId>> LockPairs() const override;
  void FollowFocusedFile() override;
  void FollowSelectedFiles() override { ShowPreviewFiles(); }
  void ClearFileFields() override;
  void JobEnded(jobs::BatchJobKind kind) override;
  TagsFromNamesController& Controller() const { return *controller_; }

  // Start values from GrTag (and the string table's tag sources and preset
  // masks).
  void GiveStartValues(const config::SettingsStore& settings);

  jobs::TagsFromNameOptions Options() const;
  std::optional<jobs::JobOptions> ExecuteJob() const override { return jobs::TagsFromNamesJob{Options()}; }

  // The preview of the run (the fields preview list): every selected file in list order
  // with the six fields the run writes into it, made as the rows are shown;
  // made again for a new selection, and when an option changes.
  const LazyPreviewModel& Preview() const { return *preview_; }
  QTreeView* PreviewView() const { return previewView_; }
  void ShowPreviewOptions();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void SelectMethod(int index);
  void ShowPreviewFiles();
  LazyPreviewModel::MakeRow RowMaker() const;
  void SizeColumns();

  TagsFromNamesController* controller_;
  QTreeView* previewView_;
  LazyPreviewModel* preview_;
};

}  // namespace vorel::ui
