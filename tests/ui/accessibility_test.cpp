// SPDX-License-Identifier: GPL-3.0-or-later
// Labels have their buddies, every input control has a name a screen
// reader says (from the pack's texts), the packs' mnemonics reach their
// controls through Alt and a letter, and no two controls shown together
// share a letter.

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

#include <map>
#include <vector>

#include "tests/ui/pack_window.h"
#include "ui/qt_text.h"

using namespace vorel;
using namespace vorel::pagetest;

namespace {

// The letter after a single "&", lower case; none: a null character.
QChar Mnemonic(const QString& text) {
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != QLatin1Char('&')) continue;
    if (text[i + 1] == QLatin1Char('&')) {
      ++i;
      continue;
    }
    return text[i + 1].toLower();
  }
  return {};
}

// What a screen reader calls the control. A combo box's accessible name is
// its current item on this platform; the label related to it names it, and
// where none is, its accessible name.
QString SpokenName(QWidget* widget) {
  QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(widget);
  if (!spoken) return {};
  if (!qobject_cast<QComboBox*>(widget)) return spoken->text(QAccessible::Name);
  for (const auto& [other, relation] : spoken->relations(QAccessible::Label)) {
    if (other) return other->text(QAccessible::Name);
  }
  return widget->accessibleName();
}

void ShowPage(ui::MainWindow& window, int index) {
  window.Operations().controlAs<QTabWidget>(ui::ids::operations::Tabs)->setCurrentIndex(index);
  QApplication::processEvents();
}

}  // namespace

class AccessibilityTest : public QObject {
  Q_OBJECT

 private slots:
  void labelsHaveTheirBuddies_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("label");
    QTest::addColumn<int>("buddy");
    const int rows[][3] = {{0, 10000, 10030}, {0, 10001, 10031}, {1, 10441, 10401}, {1, 10002, 10454},
                           {1, 10003, 10455}, {1, 10020, 10448}, {1, 10021, 10450}, {1, 10022, 10452},
                           {2, 10501, 10401}, {2, 10502, 10520}, {2, 10003, 10455}, {3, 10002, 10454},
                           {3, 10602, 10627}, {3, 10022, 10452}, {4, 10300, 10724}};
    for (const auto& r : rows) {
      QTest::addRow("page %d label %d", r[0], r[1]) << r[0] << r[1] << r[2];
    }
  }

  void labelsHaveTheirBuddies() {
    QFETCH(int, page);
    QFETCH(int, label);
    QFETCH(int, buddy);
    TempHome home;
    PackWindow w(home, Shipped("eng.ini"));
    auto* shown = w.window.Operations().PageAt(page).controlAs<QLabel>(ui::ControlId{label});
    QVERIFY(shown != nullptr);
    QCOMPARE(shown->buddy(), w.window.Operations().PageAt(page).control(ui::ControlId{buddy}));
  }

  void everyInputHasASpokenName_data() {
    QTest::addColumn<int>("dialog");
    QTest::addColumn<int>("control");
    QTest::addColumn<QString>("name");
    auto row = [](const char* what, int dialog, int control, const char* name) {
      QTest::newRow(what) << dialog << control << QString::fromUtf8(name);
    };
    row("combo named by its label", 0, 10030, "Script");
    row("edit named by its label", 1, 10455, "Replace with");
    row("ID3v1 field after its lock box", 0, 10302, "ID3v1 tag: Title");
    row("ID3v2 field after its lock box", 0, 10317, "ID3v2 tag: Title");
    row("ID3v2 genre after its lock box", 0, 10327, "ID3v2 tag: Genre");
    row("tag field of the tags-from-names page", 2, 10306, "Tag fields: Note");
    row("mask after its group", 1, 10400, "Mask");
    row("count after the button it serves", 3, 10623, "Cut from line ends");
    row("names text after its tab", 3, 10626, "Names list");
    row("command caption after its group", 4, 10723, "Command for folders");
    row("command check box after its group", 4, 10720, "Command for MP3 files");
    row("icon button after its tooltip", -2, 10102, "Choose a folder (Ctrl+O)");
    row("copy button after its tooltip", 0, 10349, "Copy the ID3v1 tag to the ID3v2 tag of the selected files");
    row("button without its mnemonic mark", 3, 10620, "Replace all");
  }

  void everyInputHasASpokenName() {
    QFETCH(int, dialog);
    QFETCH(int, control);
    QFETCH(QString, name);
    TempHome home;
    PackWindow w(home, Shipped("eng.ini"));
    QWidget* widget = DialogAt(w.window, dialog).control(ui::ControlId{control});
    QVERIFY(widget != nullptr);
    QCOMPARE(SpokenName(widget), name);
  }

  // Alt and a letter, typed into the window: the focus moves to the
  // label's buddy, a check box turns over and writes its setting, a button
  // does its work.
  void altMnemonicsReachTheirControls() {
    TempHome home;
    PackWindow w(home, Shipped("eng.ini"));
    w.window.show();
    w.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.window));

    ShowPage(w.window, 1);
    QTest::keyClick(&w.window, Qt::Key_W, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(),
             w.window.Operations().PageAt(1).control(ui::ids::shared::ReplaceWith));
    const bool random = w.window.Operations().PageAt(1).isChecked(ui::ids::rename::Random);
    QTest::keyClick(&w.window, Qt::Key_O, Qt::AltModifier);
    // A mnemonic presses its button as a click that shows: it ends shortly after.
    QTRY_COMPARE(w.window.Operations().PageAt(1).isChecked(ui::ids::rename::Random), !random);
    QVERIFY(ReadFile(home.Path("Vorel.ini")).find(random ? "Random=0" : "Random=1") != std::string::npos);

    ShowPage(w.window, 3);
    ui::Page& names = w.window.Operations().PageAt(3);
    names.setText(ui::ids::names_list::NamesText, "a-b\nc-d");
    names.setText(ui::ids::shared::ReplaceWhat, "-");
    names.setText(ui::ids::shared::ReplaceWith, "+");
    QTest::keyClick(&w.window, Qt::Key_L, Qt::AltModifier);
    QTRY_COMPARE(names.controlAs<QPlainTextEdit>(ui::ids::names_list::NamesText)->toPlainText(),
                 QStringLiteral("a+b\nc+d"));
  }

  void mnemonicsAreUniqueWhereShownTogether_data() {
    QTest::addColumn<QString>("pack");
    QTest::addColumn<int>("page");
    for (const char* pack : {"rus.ini", "eng.ini"}) {
      for (int page = 0; page < 5; ++page) {
        QTest::addRow("%s page %d", pack, page) << QString::fromLatin1(pack) << page;
      }
    }
  }

  void mnemonicsAreUniqueWhereShownTogether() {
    QFETCH(QString, pack);
    QFETCH(int, page);
    TempHome home;
    PackWindow w(home, Shipped(pack.toUtf8().constData()));
    std::map<QChar, QString> taken;
    for (ui::Dialog* dialog : std::initializer_list<ui::Dialog*>{&w.window.Folders(), &w.window.Operations(),
                               &w.window.Operations().PageAt(page)}) {
      std::vector<QWidget*> own;  // the dialog's controls, not those of the pages inside it
      for (const ui::ControlDef& c : dialog->def().controls) {
        if (c.id != -1) own.push_back(dialog->control(ui::ControlId{c.id}));
      }
      for (QWidget* widget : own) {
        QString text;
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) text = button->text();
        if (auto* label = qobject_cast<QLabel*>(widget)) {
          text = label->text();
          // A mark on a label without a buddy would show as a plain "&".
          if (!Mnemonic(text).isNull()) QVERIFY2(label->buddy() != nullptr, qPrintable(text));
        }
        const QChar letter = Mnemonic(text);
        if (letter.isNull()) continue;
        QVERIFY2(!taken.count(letter), qPrintable(taken[letter] + QStringLiteral(" and ") + text));
        taken[letter] = text;
      }
    }
  }
};

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
