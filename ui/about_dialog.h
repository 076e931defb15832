#pragma once

#include <QWidget>

#include <functional>

class QUrl;

namespace vorel::ui {

class Dialog;

// The About dialog (dialog 108): not modal, owned by the main window, at
// most one at a time. Its two links open through the desktop.
class AboutDialog : public QWidget {
  Q_OBJECT
 public:
  AboutDialog(QWidget* owner, std::function<void(const QUrl&)> openUrl);

  Dialog& Template() const { return *dialog_; }
  // The address that link 501 or 502 opens.
  QUrl LinkOf(int controlId) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  Dialog* dialog_;
  std::function<void(const QUrl&)> openUrl_;
};

}  // namespace vorel::ui
