// SPDX-License-Identifier: GPL-3.0-or-later
// The names list page (dialog 106): every control of its template, its
// start values, the icons beside its buttons, the names text for the job and
// the resize rule.
// Its behaviour: NamesListController (ui/names_list_controller.h): the NameTxt keys
// and the tools that rewrite the names text.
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

 private:
  NamesListController* controller_;
};

}  // namespace vorel::ui
