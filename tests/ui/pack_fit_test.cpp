// SPDX-License-Identifier: GPL-3.0-or-later
// Every control of every panel, page and the About dialog has room for its
// text at the default size, with each shipped pack; and the measure itself
// finds a text that is too long.

#include <QTest>

#include "tests/support/files.h"
#include "tests/ui/pack_fit.h"

namespace vorel::packfit {

class PackFitTest : public QObject {
  Q_OBJECT

  static std::string Shipped(const char* name) {
    return testsupport::ReadFile(std::string(VOREL_LANG_SOURCE_DIR) + "/" + name);
  }

 private slots:
  void everyTextOfAShippedPackFits_data() {
    QTest::addColumn<QString>("pack");
    QTest::newRow("Russian") << QStringLiteral("rus.ini");
    QTest::newRow("English") << QStringLiteral("eng.ini");
  }

  void everyTextOfAShippedPackFits() {
    QFETCH(QString, pack);
    const std::string bytes = Shipped(pack.toUtf8().constData());
    QVERIFY(!bytes.empty());
    const std::vector<Overflow> overflows = MeasureWindowWithPack(bytes, pack.toStdString());
    QVERIFY2(overflows.empty(), qPrintable(OverflowReport(overflows)));
  }

  // A pack whose every text is 40% longer than the English one (German is
  // typically 30% longer): the layout gives every text its room.
  void aPackFortyPercentLongerFits() {
    const std::string longer = LongerPack(Shipped("eng.ini"), 40);
    const std::vector<Overflow> overflows = MeasureWindowWithPack(longer);
    QVERIFY2(overflows.empty(), qPrintable(OverflowReport(overflows)));
  }

  // At the default font and size, with each shipped pack, every control of
  // the panels and pages stands within 2 dialog units of its template
  // rectangle.
  void everyControlStandsWhereItsTemplateSays_data() { everyTextOfAShippedPackFits_data(); }

  void everyControlStandsWhereItsTemplateSays() {
    QFETCH(QString, pack);
    QStringList away;
    MeasureWindowWithPack(Shipped(pack.toUtf8().constData()), pack.toStdString(), [&away](ui::MainWindow& window) {
      away << OutOfPlace(window.Folders(), 2) << OutOfPlace(window.Operations(), 2);
      for (int i = 0; i < 5; ++i) {
        window.findChild<QTabWidget*>()->setCurrentIndex(i);
        away << OutOfPlace(window.Operations().PageAt(i), 2);
      }
    });
    QVERIFY2(away.isEmpty(), qPrintable(away.join(QLatin1Char('\n'))));
  }

  // The measure finds each kind of control whose text is too long for the
  // room its template gives it: a label, a check box, a push button, a group
  // box, a combo item, the tabs, a wrapped label and a button broken over
  // lines. (The layout gives a longer text its room: the control is put back
  // into its template rectangle before the measure.)
  void aTooLongTextIsFound_data() {
    QTest::addColumn<QString>("pack");
    QTest::addColumn<int>("dialog");
    QTest::addColumn<int>("control");
    const QString wide = QString(30, QLatin1Char('W'));
    auto row = [&](const char* name, const char* section, int key, int dialog, int control,
                   const QString& text) {
      QTest::newRow(name) << QStringLiteral("[%1]\n%2=%3\n").arg(QLatin1String(section)).arg(key).arg(text)
                          << dialog << control;
    };
    row("label before the tag source", "GRREN", 10441, 104, 10441, QStringLiteral("Tag version"));
    row("check box", "GRREN", 10443, 104, 10443, wide);
    row("push button", "EXEC", 10201, 102, 10201, wide);
    row("push check", "EXEC", 10203, 102, 10203, wide);
    row("group box", "NAMETXT", 10601, 106, 10601, wide + wide);
    row("combo item", "GRTAG", 2, 105, 10520, wide + wide + wide);
    row("tab names", "EXEC", 1, 102, 10211, wide + wide + wide + wide);
    row("wrapped label, one word too wide", "INTEGR", 10701, 107, 10701, wide + wide + wide);
    // Thirteen wide words: within the 79 characters of a pack text, more
    // lines than the button holds.
    QString manyWords;
    for (int i = 0; i < 13; ++i) manyWords += QStringLiteral("WWWWW ");
    // Three words each wider than half the label: three lines where two fit.
    const QString halfWide = QString(25, QLatin1Char('W'));
    row("wrapped label, too many lines", "INTEGR", 10701, 107, 10701,
        halfWide + QLatin1Char(' ') + halfWide + QLatin1Char(' ') + halfWide);
    row("button broken over lines", "INTEGR", 10704, 107, 10704, manyWords);
  }

  void aTooLongTextIsFound() {
    QFETCH(QString, pack);
    QFETCH(int, dialog);
    QFETCH(int, control);
    auto squeeze = [dialog, control](ui::MainWindow& window) {
      ui::Dialog& d = dialog == 101   ? window.Folders()
                      : dialog == 102 ? window.Operations()
                                      : static_cast<ui::Dialog&>(window.Operations().PageAt(dialog - 103));
      d.control(ui::ControlId{control})->setGeometry(d.templateRect(ui::ControlId{control}));
    };
    const std::vector<Overflow> overflows = MeasureWindowWithPack(pack.toStdString(), "pack.ini", squeeze);
    bool found = false;
    for (const Overflow& o : overflows) found = found || (o.dialog == dialog && o.control == control);
    QVERIFY2(found, qPrintable(Describe(overflows)));
  }

  // A pack 40% longer than eng.ini is made as the report tool makes it:
  // every value longer by that share, its keys and sections unchanged.
  void theLongerPackIsLongerByItsShare() {
    const std::string longer = LongerPack("; note\r\n[MAIN]\r\n10=abcdefghij\r\n20=\r\n", 40);
    QCOMPARE(QString::fromStdString(longer),
             QStringLiteral("; note\r\n[MAIN]\r\n10=abcdefghij abc\r\n20=\r\n"));
  }
};

}  // namespace vorel::packfit

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  vorel::packfit::PackFitTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "pack_fit_test.moc"
