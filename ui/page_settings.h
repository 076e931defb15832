// SPDX-License-Identifier: GPL-3.0-or-later
// The settings and integration page: every control of its
// template. The language pack fills its texts, the two command captions and
// the language list at start-up (ApplyLanguagePack and
// ListLanguagePacks, ui/language_pack_applier.h).
// Its behaviour: SettingsController (ui/settings_controller.h): the two commands, the
// captions in Integr, the desktop shortcut and the language switch.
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
