// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include <functional>

#include "ui/control_ids.h"

class QUrl;

namespace vorel::config {
class LanguagePack;
}

namespace vorel::ui {

class Dialog;

// The About dialog: not modal, owned by the main window, at
// most one at a time. Its two links open through the desktop. Its caption,
// description and Close button take the pack's ABOUT texts where it has them.
class AboutDialog : public QWidget {
  Q_OBJECT
 public:
  AboutDialog(QWidget* owner, std::function<void(const QUrl&)> openUrl,
              const config::LanguagePack* pack = nullptr);

  Dialog& Template() const { return *dialog_; }
  // The address that the e-mail or the web line opens.
  QUrl LinkOf(ControlId controlId) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  Dialog* dialog_;
  std::function<void(const QUrl&)> openUrl_;
};

}  // namespace vorel::ui
