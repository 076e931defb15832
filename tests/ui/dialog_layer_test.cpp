// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog layer: controls made from the templates, found by number,
// placed in dialog units of the dialog font; sorted combo boxes; spins.

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "tests/ui/template_units.h"
#include "ui/dialog_layer.h"
#include "ui/qt_text.h"
#include "ui/tag_editor_rows.h"

using namespace vorel::ui;

using Units = vorel::uitest::TemplateUnits;

// Spins sit on their buddy and combo boxes show one line: the template's
// rectangle is not theirs.
bool PlacedAsInTheTemplate(const ControlDef& c) {
  return c.kind != ControlKind::UpDown && c.kind != ControlKind::ComboList &&
         c.kind != ControlKind::ComboEdit;
}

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
    const DialogDef& def = DialogTable(dialog);
    const Units units(DialogFont());
    QCOMPARE(d.size(), QSize(units.x(def.w), units.y(def.h)));
    std::map<int, std::size_t> seen;
    for (std::size_t i = 0; i < def.controls.size(); ++i) {
      const ControlDef& c = def.controls[i];
      if (c.id < 0) continue;
      QWidget* w = d.controls(ControlId{c.id})[seen[c.id]++];
      QVERIFY2(w, qPrintable(QString::number(c.id)));
      QCOMPARE(Number(d.controlId(w)), c.id);
      if (!PlacedAsInTheTemplate(c)) continue;
      // A spin that follows a field takes the right part of the field's
      // rectangle, at most 9 units and half of it; everything else stands
      // where the template says.
      ControlDef placed = c;
      if (i + 1 < def.controls.size() && def.controls[i + 1].kind == ControlKind::UpDown) {
        placed.w -= std::min(c.w / 2, 9);
      }
      QCOMPARE(w->geometry(), units.rect(placed));
    }
  }

  // Controls that touch in the template touch on the screen, and a field of
  // 12 units holds a line of the dialog font.
  void neighboursInTheTemplateTouchOnTheScreen() {
    int pairs = 0;
    for (int id = 101; id <= 108; ++id) {
      Dialog d(id, nullptr);
      for (const ControlDef& a : DialogTable(id).controls) {
        if (a.id < 0 || !PlacedAsInTheTemplate(a)) continue;
        for (const ControlDef& b : DialogTable(id).controls) {
          if (b.id < 0 || !PlacedAsInTheTemplate(b) || a.id == b.id) continue;
          if (a.x + a.w == b.x && a.y == b.y && a.h == b.h) {
            QCOMPARE(d.control(ControlId{a.id})->geometry().right() + 1,
                     d.control(ControlId{b.id})->geometry().left());
            ++pairs;
          }
        }
      }
    }
    QVERIFY(pairs > 0);
    Dialog folder(101, nullptr);
    QVERIFY(folder.control(ids::folder::PathBox)->height() >= QFontMetrics(folder.font()).height());
  }

  void sortedComboBoxesPlaceTheirItems() {
    Dialog d(107, nullptr);
    for (const char* name : {"rus.ini", "Eng.ini", "de.ini", "abc.ini"})
      d.addItem(ids::settings::Language, name);
    auto* combo = d.controlAs<QComboBox>(ids::settings::Language);
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    QCOMPARE(items, (QStringList{QStringLiteral("abc.ini"), QStringLiteral("de.ini"),
                                 QStringLiteral("Eng.ini"), QStringLiteral("rus.ini")}));
    // An unsorted box keeps the order of adding.
    Dialog page(103, nullptr);
    for (const char* name : {"b", "a"}) page.addItem(ids::shared::Transliteration, name);
    QCOMPARE(page.controlAs<QComboBox>(ids::shared::Transliteration)->itemText(0),
             QStringLiteral("b"));
  }

  void spinsMoveTheirBuddyWithinTheRange() {
    Dialog d(104, nullptr);
    UpDown* spin = d.upDown(ids::shared::StepSpin);
    QVERIFY(spin);
    QCOMPARE(spin->buddy(), d.control(ids::shared::Step));
    spin->setRange(1, 32767);
    spin->setPosition(32766);
    spin->step(1);
    spin->step(1);
    QCOMPARE(d.text(ids::shared::Step), std::string("32767"));
    d.setText(ids::shared::Step, "");
    QCOMPARE(spin->position(), 1);  // empty text reads as the low end
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(d.control(ids::shared::Step), &up);
    QCOMPARE(d.text(ids::shared::Step), std::string("2"));
    // The buddy takes digits only.
    auto* edit = d.controlAs<QLineEdit>(ids::shared::Step);
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("4x2"));
    QCOMPARE(edit->text(), QStringLiteral("42"));
  }

  void textsByNumberReachEveryKindOfControl() {
    Dialog d(104, nullptr);
    for (int id : {10440, 10441, 10442, 10402, 10454, 10400}) {
      d.setText(ControlId{id}, "Текст");
      QCOMPARE(d.text(ControlId{id}), std::string("Текст"));
    }
    Dialog about(108, nullptr);
    QCOMPARE(about.controls(ids::about::Statics).size(), std::size_t{3});
    QCOMPARE(about.text(ids::about::Close), std::string("Close"));
  }

  void fieldsHaveTheFieldBackground() {
    Dialog d(103, nullptr);
    for (int id : {10302, 10321, 10341, 10307}) {
      QCOMPARE(d.control(ControlId{id})->palette().color(QPalette::Base), QColor(255, 255, 217));
      QCOMPARE(d.control(ControlId{id})->palette().color(QPalette::Disabled, QPalette::Base),
               QColor(255, 255, 217));
    }
  }

  // Each named row of the tag editor and the tags-from-names pages is a field
  // and a lock box of its page's table, and no row names a control twice.
  void rowNamesAreFieldsAndLockBoxesOfTheirPage() {
    const auto kindIn = [](int dialog, ControlId id) {
      for (const ControlDef& c : DialogTable(dialog).controls) {
        if (c.id == Number(id)) return std::optional<ControlKind>(c.kind);
      }
      return std::optional<ControlKind>();
    };
    const auto isField = [](std::optional<ControlKind> k) {
      return k == ControlKind::Edit || k == ControlKind::DigitsEdit ||
             k == ControlKind::MultiEdit || k == ControlKind::ComboList ||
             k == ControlKind::ComboEdit;
    };
    std::set<int> seen;
    std::vector<RowControls> rows(V1RowControls.begin(), V1RowControls.end());
    rows.insert(rows.end(), V2RowControls.begin(), V2RowControls.end());
    for (const RowControls& row : rows) {
      QVERIFY2(isField(kindIn(103, row.field)), qPrintable(QString::number(Number(row.field))));
      QVERIFY2(kindIn(103, row.lock) == ControlKind::LockBox,
               qPrintable(QString::number(Number(row.lock))));
      QVERIFY(seen.insert(Number(row.field)).second);
      QVERIFY(seen.insert(Number(row.lock)).second);
    }
    QCOMPARE(kindIn(103, V2RowControls[vorel::jobs::V2Genre].field), ControlKind::ComboEdit);
    QCOMPARE(kindIn(103, V1RowControls[vorel::jobs::V1Genre].field), ControlKind::ComboList);
    QCOMPARE(kindIn(103, V2RowControls[vorel::jobs::V2Comm].field), ControlKind::MultiEdit);
    for (std::size_t i = 0; i < std::size(ids::tags_from_names::FixedFields); ++i) {
      QCOMPARE(kindIn(105, ids::tags_from_names::FixedFields[i]), ControlKind::Edit);
      QCOMPARE(kindIn(105, ids::tags_from_names::FixedBoxes[i]), ControlKind::LockBox);
    }
  }
};

QTEST_MAIN(DialogLayerTest)
#include "dialog_layer_test.moc"
