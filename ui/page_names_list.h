// SPDX-License-Identifier: GPL-3.0-or-later
// The names list page: every control of its template, its
// start values, the icons beside its buttons, the names text for the job,
// the preview of the run and the resize rule.
// Its behaviour: NamesListController (ui/names_list_controller.h): the NameTxt keys
// and the tools that rewrite the names text.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "jobs/names_list.h"
#include "ui/lazy_preview_model.h"
#include "ui/page.h"

class QPlainTextEdit;
class QTreeView;

namespace vorel::config {
class SettingsStore;
}

namespace vorel::ui {

class NamesListController;

class NamesListPage : public Page {
  Q_OBJECT
 public:
  NamesListPage(PageHost& host, QWidget* parent);

  // Start values from NameTxt; the two cut counts start at 1; the
  // preview's headings.
  void GiveStartValues(const config::SettingsStore& settings);

  // NamesText: the names text, lines separated by CR LF.
  jobs::NamesText Names() const;
  std::optional<jobs::JobOptions> ExecuteJob() const override {
    return jobs::RenameFromListJob{Names(), host_.NewNameRules()};
  }

  NamesListController& Controller() const { return *controller_; }

  // The preview (old -> new name list): the selected files in list order, each with
  // the name its line gives, made again for a new selection and on every
  // edit of the names text.
  void FollowSelectedFiles() override { ShowPreviewFiles(); }
  void JobEnded(jobs::BatchJobKind) override { ShowPreviewFiles(); }
  const LazyPreviewModel& Preview() const { return *preview_; }
  QTreeView* PreviewView() const { return previewView_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ShowPreviewFiles();
  void ShowPreviewNames();
  LazyPreviewModel::MakeRow RowMaker() const;
  void SizeColumns();

  NamesListController* controller_;
  QPlainTextEdit* namesEdit_;
  QTreeView* previewView_;
  LazyPreviewModel* preview_;
  // The names text and its lines, as the preview rows read them.
  std::shared_ptr<const jobs::NamesText> names_;
  std::shared_ptr<const std::vector<std::string_view>> lines_;
};

}  // namespace vorel::ui
