// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/tool_tips.h"

#include <QApplication>
#include <QProxyStyle>
#include <QStyle>
#include <QWidget>

#include "ui/qt_text.h"

namespace vorel::ui {

namespace {

// Sets how soon tooltips appear by wrapping the application style, and how long they stay per
// widget. AddToolTip also records each text by control number, which is what TipOf reads.
class ToolTipDelayStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* data) const override {
    if (hint == SH_ToolTip_WakeUpDelay) return ToolTipWindow::InitialDelayMs;
    return QProxyStyle::styleHint(hint, option, widget, data);
  }
};

}  // namespace

void InstallToolTipDelays() {
  // A repeated call finds the wrapper in place and does not wrap it again.
  if (!dynamic_cast<ToolTipDelayStyle*>(QApplication::style())) {
    // Building on the current style's name keeps the look; QApplication takes ownership of the new
    // style.
    QApplication::setStyle(new ToolTipDelayStyle(QApplication::style()->name()));
  }
}

void ToolTipWindow::AddToolTip(QWidget* control, int controlId, const std::string& text) {
  if (!control) return;
  control->setToolTip(ToQt(text));
  control->setToolTipDuration(AutoPopMs);
  // Adding a tip again for the same number replaces the earlier text.
  tools_[controlId] = text;
}

std::string ToolTipWindow::TipOf(int controlId) const {
  auto it = tools_.find(controlId);
  return it == tools_.end() ? std::string() : it->second;
}

}  // namespace vorel::ui
