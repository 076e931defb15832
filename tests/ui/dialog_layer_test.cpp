// The dialog layer: controls made from the templates, found by number,
// placed in dialog units of the dialog font; sorted combo boxes; spins.

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <map>

#include "ui/dialog_layer.h"
#include "ui/qt_text.h"

using namespace vorel::ui;

class DialogLayerTest : public QObject {
  Q_OBJECT

 private slots:
  void everyTemplateControlExistsAtItsPlace_data() {
    QTest::addColumn<int>("dialog");
    for (int id = 101; id <= 108; ++id) QTest::newRow(qPrintable(QString::number(id))) << id;
  }

  void everyTemplateControlExistsAtItsPlace() {
    QFETCH(int, dialog);
    Dialog d(dialog, nullptr);
    const DialogDef& def = d.def();
    QCOMPARE(d.size(), d.duSize());
    std::map<int, std::size_t> seen;
    for (const ControlDef& c : def.controls) {
      if (c.id < 0) continue;
      QWidget* w = d.controls(c.id)[seen[c.id]++];
      QVERIFY2(w, qPrintable(QString::number(c.id)));
      QCOMPARE(d.controlId(w), c.id);
      if (c.kind == ControlKind::UpDown || c.kind == ControlKind::ComboList ||
          c.kind == ControlKind::ComboEdit) {
        continue;  // spins sit on their buddy; combo boxes show one line
      }
      // A spin takes the right part of its buddy; everything else stands
      // where the template says.
      QRect expected = d.duRect(c.x, c.y, c.w, c.h);
      if (w->geometry().width() < expected.width() && qobject_cast<QLineEdit*>(w)) {
        expected.setWidth(w->geometry().width());
      }
      QCOMPARE(w->geometry(), expected);
    }
  }

  void dialogUnitsFollowTheFont() {
    Dialog d(102, nullptr);
    QFontMetrics metrics(d.font());
    // 4 horizontal units are one average character, 8 vertical ones a line.
    QVERIFY(qAbs(d.duX(4) - metrics.averageCharWidth()) <= 2);
    QCOMPARE(d.duY(8), metrics.height());
    // Neighbours that touch in dialog units touch in pixels.
    QCOMPARE(d.duRect(0, 0, 7, 3).right() + 1, d.duRect(7, 3, 5, 5).left());
  }

  void sortedComboBoxesPlaceTheirItems() {
    Dialog d(107, nullptr);
    for (const char* name : {"rus.ini", "Eng.ini", "de.ini", "abc.ini"}) d.addItem(10724, name);
    auto* combo = d.controlAs<QComboBox>(10724);
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    QCOMPARE(items, (QStringList{QStringLiteral("abc.ini"), QStringLiteral("de.ini"),
                                 QStringLiteral("Eng.ini"), QStringLiteral("rus.ini")}));
    // An unsorted box keeps the order of adding.
    Dialog page(103, nullptr);
    for (const char* name : {"b", "a"}) page.addItem(10030, name);
    QCOMPARE(page.controlAs<QComboBox>(10030)->itemText(0), QStringLiteral("b"));
  }

  void spinsMoveTheirBuddyWithinTheRange() {
    Dialog d(104, nullptr);
    UpDown* spin = d.upDown(10451);
    QVERIFY(spin);
    QCOMPARE(spin->buddy(), d.control(10450));
    spin->setRange(1, 32767);
    spin->setPosition(32766);
    spin->step(1);
    spin->step(1);
    QCOMPARE(d.text(10450), std::string("32767"));
    d.setText(10450, "");
    QCOMPARE(spin->position(), 1);  // empty text reads as the low end
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(d.control(10450), &up);
    QCOMPARE(d.text(10450), std::string("2"));
    // The buddy takes digits only.
    auto* edit = d.controlAs<QLineEdit>(10450);
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("4x2"));
    QCOMPARE(edit->text(), QStringLiteral("42"));
  }

  void textsByNumberReachEveryKindOfControl() {
    Dialog d(104, nullptr);
    for (int id : {10440, 10441, 10442, 10402, 10454, 10400}) {
      d.setText(id, "Текст");
      QCOMPARE(d.text(id), std::string("Текст"));
    }
    Dialog about(108, nullptr);
    QCOMPARE(about.controls(10300).size(), std::size_t{3});
    QCOMPARE(about.text(1), std::string("Close"));
  }

  void fieldsHaveTheFieldBackground() {
    Dialog d(103, nullptr);
    for (int id : {10302, 10321, 10341, 10307}) {
      QCOMPARE(d.control(id)->palette().color(QPalette::Base), QColor(255, 255, 217));
      QCOMPARE(d.control(id)->palette().color(QPalette::Disabled, QPalette::Base),
               QColor(255, 255, 217));
    }
  }
};

QTEST_MAIN(DialogLayerTest)
#include "dialog_layer_test.moc"
