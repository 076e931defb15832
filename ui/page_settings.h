// The settings and integration page (dialog 107): every control of its
// template. The language pack fills its texts, edits 10721/10723 and the
// language list 10724 at start-up (MainWindow::ApplyLanguagePack,
// ListLanguagePacks).
// Left for the page's own behaviour: check boxes 10720/10722 (the desktop
// entries of design.md 3), the caption edits written to Integr/EdFile and
// Integr/EdDir on every change, button 10704 (the desktop shortcut), and a
// new choice in 10724 (SwitchLanguage: write Main/ini, start the program
// again, close this window).
#pragma once

#include "ui/page.h"
#include "ui/settings_controller.h"

namespace vorel::ui {

class SettingsPage : public Page {
  Q_OBJECT
 public:
  SettingsPage(PageHost& host, QWidget* parent)
      : Page(107, host, parent), controller_(new SettingsController(*this, host)) {}

  SettingsController& Controller() const { return *controller_; }

 private:
  SettingsController* controller_;
};

}  // namespace vorel::ui
