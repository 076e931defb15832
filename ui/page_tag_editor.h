// SPDX-License-Identifier: GPL-3.0-or-later
// The tag editor page: every control of its template with its
// start values, the lock pairs, the job's form read from the controls and
// the resize rule.
// Its behaviour: TagEditorController (ui/tag_editor_controller.h): ShowFocusedFile,
// ClearTagEditorFields, ShowFieldText, the transform choices, the lock boxes
// and the copy buttons.
#pragma once

#include "jobs/tag_edit.h"
#include "ui/page.h"

namespace vorel::config {
class SettingsStore;
}

namespace vorel::ui {

class CoverArtPanel;
class TagEditorController;

// `icon` as it reads on `palette`: on a dark one its black strokes take the
// buttons' text colour.
QIcon ReadableOn(const QIcon& icon, const QPalette& palette);

class TagEditorPage : public Page {
  Q_OBJECT
 public:
  TagEditorPage(PageHost& host, QWidget* parent);

  std::vector<std::pair<ControlId, ControlId>> LockPairs() const override;
  void FollowFocusedFile() override;
  void ClearFileFields() override;
  void JobEnded(jobs::BatchJobKind kind) override;
  bool LocksEnableFields() const override { return false; }
  void FollowSelection(bool focusChanged, bool fileShown) override;
  void FolderChanged() override;
  TagEditorController& Controller() const { return *controller_; }
  CoverArtPanel& CoverArt() const { return *coverArt_; }

  // Start values: the 149 genre names into both genre boxes, the
  // transliteration and case selections from TagInfo.
  void GiveStartValues(const config::SettingsStore& settings);

  // The page as the WriteTags job reads it.
  jobs::TagEditForm Form() const;
  std::optional<jobs::JobOptions> ExecuteJob() const override { return jobs::WriteTagsJob{Form()}; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void ShowCopyIcons();
  TagEditorController* controller_;
  CoverArtPanel* coverArt_;
};

}  // namespace vorel::ui
