// The names list page (dialog 106): every control of its template, its
// start values, the icons beside its buttons, the names text for the job and
// the resize rule.
// Left for the page's own behaviour: the reactions of its controls
// (NameTxt/Start, Step, Col, TextAfter written on every change) and the
// buttons 10620, 10621, 10604, 10605, 10606, 10607 rewriting edit 10626 with
// the jobs/names_list.h operations.
#pragma once

#include "jobs/names_list.h"
#include "ui/page.h"

namespace vorel::config {
class SettingsStore;
}

namespace vorel::ui {

class NamesListController;

class NamesListPage : public Page {
  Q_OBJECT
 public:
  NamesListPage(PageHost& host, QWidget* parent);

  // Start values from NameTxt; the two cut counts start at 1.
  void GiveStartValues(const config::SettingsStore& settings);

  // NamesText: the text of 10626, lines separated by CR LF.
  jobs::NamesText Names() const;

  NamesListController& Controller() const { return *controller_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  NamesListController* controller_;
};

}  // namespace vorel::ui
