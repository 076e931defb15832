// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <map>
#include <string>

class QWidget;

namespace vorel::ui {

// ToolTipWindow: the program's tooltips, one per control, shown at once
// and hidden after 20 seconds.
class ToolTipWindow {
 public:
  static constexpr int InitialDelayMs = 0;
  static constexpr int AutoPopMs = 20000;
  // AddToolTip: gives the control its tip and records it by number.
  void AddToolTip(QWidget* control, int controlId, const std::string& text);
  // The tip of a control number ("" when it has none).
  std::string TipOf(int controlId) const;

 private:
  std::map<int, std::string> tools_;
};

// Makes Qt show tooltips without delay (the style's wake-up delay).
void InstallToolTipDelays();

}  // namespace vorel::ui
