// The tags-from-names page (dialog 105): every control of its template, its
// start values, the lock pairs, the option record read from the controls and
// the resize rule.
// Left for the page's own behaviour: the preview (FollowFocusedFile and
// JobEnded: TagsFromName with the FocusedFile and apply not set, showing the
// parsed fields in the edits that are not fixed), ClearFileFields
// (ClearTagEditorFields kind 4), the reactions of its controls (GrTag keys,
// then the preview), the mask changes as on the rename page, and the field
// check boxes 10309-10314 (host_.EnableFieldByCheck, no preview).
#pragma once

#include "jobs/tags_from_name.h"
#include "ui/page.h"

namespace vorel::config {
class SettingsStore;
}

namespace vorel::ui {

class TagsFromNamesController;

class TagsFromNamesPage : public Page {
  Q_OBJECT
 public:
  TagsFromNamesPage(PageHost& host, QWidget* parent);

  std::vector<std::pair<int, int>> LockPairs() const override;
  void FollowFocusedFile() override;
  void ClearFileFields() override;
  void JobEnded(jobs::BatchJobKind kind) override;
  TagsFromNamesController& Controller() const { return *controller_; }

  // Start values from GrTag (and the string table items of 10401, 10400).
  void GiveStartValues(const config::SettingsStore& settings);

  jobs::TagsFromNameOptions Options() const;

 private:
  void SelectMethod(int index);

  TagsFromNamesController* controller_;

 protected:
  void resizeEvent(QResizeEvent* event) override;
};

}  // namespace vorel::ui
