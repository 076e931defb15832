// SPDX-License-Identifier: GPL-3.0-or-later
// Starts the window on a folder and saves a picture of each tab and of the
// About dialog:
//   vorel-screenshots <folder> <output folder> [pack [--font-size POINTS] [--dark]]
// --font-size stands for a desktop font of that size, --dark for a dark
// desktop palette. tools/screenshots.sh runs it under xvfb-run on generated
// files.

#include <QApplication>
#include <QDir>
#include <QPalette>
#include <QStyleFactory>
#include <QKeyEvent>
#include <QTabWidget>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/settings_store.h"
#include "ui/about_dialog.h"
#include "ui/folder_panel.h"
#include "ui/main_window.h"
#include "ui/operations_panel.h"
#include "ui/tool_tips.h"

using vorel::ui::MainWindow;

namespace {

void Settle() {
  for (int i = 0; i < 20; ++i) {
    QApplication::processEvents();
    QThread::msleep(10);
  }
}

// A dark desktop palette: light text on dark grey.
QPalette DarkPalette() {
  QPalette p;
  const QColor window(45, 45, 48), base(30, 30, 32), text(230, 230, 230), disabled(130, 130, 130);
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, window);
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, window);
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::ToolTipBase, window);
  p.setColor(QPalette::ToolTipText, text);
  p.setColor(QPalette::Highlight, QColor(60, 110, 180));
  p.setColor(QPalette::HighlightedText, Qt::white);
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    p.setColor(QPalette::Disabled, role, disabled);
  }
  return p;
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
  if (argc > 3) (void)settings.WriteText(vorel::config::keys::MainIni, argv[3]);
  for (int i = 4; i < argc; ++i) {
    if (std::strcmp(argv[i], "--font-size") == 0 && i + 1 < argc) {
      QFont font = QApplication::font();
      font.setPointSize(std::atoi(argv[++i]));
      QApplication::setFont(font);
    } else if (std::strcmp(argv[i], "--dark") == 0) {
      QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
      QApplication::setPalette(DarkPalette());
    }
  }
  vorel::ui::InstallToolTipDelays();
  MainWindow window(settings, VOREL_LANGUAGE_FOLDER);
  window.Initialise(argv[1]);
  Settle();
  window.Folders().SelectAll();
  Settle();
  auto* tabs = window.Operations().controlAs<QTabWidget>(vorel::ui::ids::operations::Tabs);
  for (int i = 0; i < 5; ++i) {
    tabs->setCurrentIndex(i);
    Settle();
    window.grab().save(out + QStringLiteral("/tab%1.png").arg(i));
  }
  tabs->setCurrentIndex(0);
  // Tab from "Select all" to "Select none": the focus frame on a button.
  window.activateWindow();
  window.Operations().control(vorel::ui::ids::operations::SelectAll)->setFocus();
  QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
  QApplication::sendEvent(window.Operations().control(vorel::ui::ids::operations::SelectAll), &tab);
  Settle();
  window.grab().save(out + QStringLiteral("/focus.png"));
  window.ShowAbout();
  Settle();
  if (window.About()) window.About()->grab().save(out + QStringLiteral("/about.png"));
  return 0;
}
