// SPDX-License-Identifier: GPL-3.0-or-later
// Starts the window on a folder and saves a picture of each tab and of the
// About dialog: vorel-screenshots <folder> <output folder> [pack].
// tools/screenshots.sh runs it under xvfb-run on generated files.

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QTabWidget>
#include <QThread>
#include <QTimer>

#include <cstdio>

#include "config/settings_store.h"
#include "ui/about_dialog.h"
#include "ui/main_window.h"

using vorel::ui::MainWindow;

namespace {

void Settle() {
  for (int i = 0; i < 20; ++i) {
    QApplication::processEvents();
    QThread::msleep(10);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: vorel-screenshots FOLDER OUTPUT [PACK]\n");
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[2]);
  QDir().mkpath(out);
  const std::string settingsPath = std::string(argv[2]) + "/Vorel.ini";
  vorel::config::SettingsStore settings(settingsPath);
  if (argc > 3) settings.WriteText(vorel::config::keys::MainIni, argv[3]);
  vorel::ui::InstallToolTipDelays();
  MainWindow window(settings, VOREL_LANGUAGE_FOLDER);
  window.Initialise(argv[1]);
  Settle();
  window.SelectAll();
  Settle();
  auto* tabs = window.OperationsPanel().controlAs<QTabWidget>(10211);
  for (int i = 0; i < 5; ++i) {
    tabs->setCurrentIndex(i);
    Settle();
    window.grab().save(out + QStringLiteral("/tab%1.png").arg(i));
  }
  tabs->setCurrentIndex(0);
  // Tab from "Select all" to "Select none": the focus frame on a button.
  window.activateWindow();
  window.OperationsPanel().control(10201)->setFocus();
  QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
  QApplication::sendEvent(window.OperationsPanel().control(10201), &tab);
  Settle();
  window.grab().save(out + QStringLiteral("/focus.png"));
  window.ShowAbout();
  Settle();
  if (window.About()) window.About()->grab().save(out + QStringLiteral("/about.png"));
  return 0;
}
