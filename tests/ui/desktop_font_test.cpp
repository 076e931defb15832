// SPDX-License-Identifier: GPL-3.0-or-later
// The window at a 13 pt desktop font, with each shipped pack: every control
// has room for its text, and the window at its default size holds what the
// templates and the controls need. The offscreen platform's own screen
// (800 x 600) is smaller than the templates at that font, so the test gives
// it a 1920 x 1200 screen (large_screen.json).

#include <QScreen>
#include <QTabWidget>
#include <QTest>

#include "tests/support/files.h"
#include "tests/ui/pack_fit.h"

namespace vorel::packfit {

namespace {

constexpr int kPointSize = 13;

// The controls of `dialog` shown now that do not lie wholly inside the
// window, in the window's coordinates.
QStringList OutsideTheWindow(const ui::Dialog& dialog, const QWidget& window) {
  QStringList out;
  for (const ui::ControlDef& c : dialog.def().controls) {
    for (QWidget* w : dialog.controls(ui::ControlId{c.id})) {
      if (!w->isVisible()) continue;
      const QRect at(w->mapTo(&window, QPoint(0, 0)), w->size());
      if (!window.rect().contains(at)) {
        QString text;
        QDebug(&text) << "dialog" << dialog.dialogId() << "control" << c.id << "at" << at << "window"
                      << window.size();
        out << text;
      }
    }
  }
  return out;
}

}  // namespace

class DesktopFontTest : public QObject {
  Q_OBJECT

  static std::string Shipped(const QString& name) {
    return testsupport::ReadFile(std::string(VOREL_LANG_SOURCE_DIR) + "/" + name.toStdString());
  }

 private slots:
  void initTestCase() {
    // The set-up itself: the font the window is made with, and a screen
    // that holds the templates at that font.
    QCOMPARE(ui::DialogFont().pointSize(), kPointSize);
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    QVERIFY2(screen.width() >= 1920 && screen.height() >= 1200,
             qPrintable(QStringLiteral("screen %1 x %2").arg(screen.width()).arg(screen.height())));
  }

  void everyTextFits_data() {
    QTest::addColumn<QString>("pack");
    QTest::newRow("Russian") << QStringLiteral("rus.ini");
    QTest::newRow("English") << QStringLiteral("eng.ini");
  }

  void everyTextFits() {
    QFETCH(QString, pack);
    const std::string bytes = Shipped(pack);
    QVERIFY(!bytes.empty());
    const std::vector<Overflow> overflows = MeasureWindowWithPack(bytes, pack.toStdString());
    QVERIFY2(overflows.empty(), qPrintable(OverflowReport(overflows)));
  }

  // With no stored size, the window is at least the templates' size in
  // dialog units of the 13 pt font (the folder panel's 380 x 79 above the
  // operations panel's 380 x 251), it fits on the screen, and every
  // control of the panels and of each page lies inside it.
  void theWindowHoldsItsContent_data() { everyTextFits_data(); }

  void theWindowHoldsItsContent() {
    QFETCH(QString, pack);
    QStringList problems;
    QSize window;
    QSize templates;
    bool onScreen = false;
    MeasureWindowWithPack(Shipped(pack), pack.toStdString(), [&](ui::MainWindow& w) {
      const TemplateUnits units(w.font());
      const ui::DialogDef& folder = ui::DialogTable(101);
      const ui::DialogDef& ops = ui::DialogTable(102);
      templates = QSize(std::max(units.x(folder.w), units.x(ops.w)), units.y(folder.h) + units.y(ops.h));
      window = w.size();
      onScreen = w.screen()->availableGeometry().contains(w.geometry());
      problems << OutsideTheWindow(w.Folders(), w) << OutsideTheWindow(w.Operations(), w);
      for (int i = 0; i < 5; ++i) {
        w.Operations().Tabs()->setCurrentIndex(i);
        QApplication::processEvents();
        problems << OutsideTheWindow(w.Operations().PageAt(i), w);
      }
    });
    QVERIFY2(window.width() >= templates.width() && window.height() >= templates.height(),
             qPrintable(QStringLiteral("window %1 x %2, templates %3 x %4")
                            .arg(window.width())
                            .arg(window.height())
                            .arg(templates.width())
                            .arg(templates.height())));
    QVERIFY(onScreen);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
  }
};

}  // namespace vorel::packfit

int main(int argc, char** argv) {
  // The offscreen platform with a screen large enough for the templates at
  // 13 pt; another platform keeps its own screens.
  if (qgetenv("QT_QPA_PLATFORM") == "offscreen") {
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + VOREL_LARGE_SCREEN);
  }
  QApplication app(argc, argv);
  QFont font = QApplication::font();
  font.setPointSize(vorel::packfit::kPointSize);
  QApplication::setFont(font);
  vorel::packfit::DesktopFontTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "desktop_font_test.moc"
