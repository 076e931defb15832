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
    QVERIFY2(overflows.empty(), qPrintable(QStringLiteral("%1 controls overflow:\n%2")
                                               .arg(overflows.size())
                                               .arg(Describe(overflows))));
  }

  // The measure finds each kind of control whose text is too long: a label,
  // a check box, a push button, a group box, a combo item, the tabs, a
  // wrapped label and a button broken over lines.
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
    const std::vector<Overflow> overflows = MeasureWindowWithPack(pack.toStdString());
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
