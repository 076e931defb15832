// SPDX-License-Identifier: GPL-3.0-or-later
// The texts the dialog templates and the string table hold (the About
// button, the tag field boxes, the stream labels, the mask buttons, the
// transliteration and tag source items, the About dialog, the shortcut's
// comment) follow the language pack where it has them, and stay the
// template's where it has not; the two apply buttons of the names list get
// their own texts.

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "config/language_pack.h"

#include "tests/ui/pack_window.h"
#include "ui/about_dialog.h"
#include "ui/qt_text.h"

using namespace vorel;
using namespace vorel::pagetest;

namespace {

// The texts of the unnumbered labels of the tag editor's stream group, in
// table order.
QStringList StreamLabels(ui::Dialog& editor) {
  QStringList out;
  for (QWidget* w : editor.controls(ui::ids::Unnumbered)) {
    if (auto* label = qobject_cast<QLabel*>(w)) out << label->text();
  }
  return out;
}

QStringList Items(ui::Dialog& page, int id) {
  QStringList out;
  auto* combo = page.controlAs<QComboBox>(ui::ControlId{id});
  for (int i = 0; combo && i < combo->count(); ++i) out << combo->itemText(i);
  return out;
}

// What a control shows as its caption.
QString Caption(QWidget* w) {
  if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
  if (auto* group = qobject_cast<QGroupBox*>(w)) return group->title();
  return {};
}

QString Marker(std::string_view section, int key) {
  return QString::fromLatin1(section.data(), static_cast<qsizetype>(section.size())) +
         QLatin1Char('-') + QString::number(key);
}

}  // namespace

class PackTextsTest : public QObject {
  Q_OBJECT

 private slots:
  void shippedPacksReachTheTemplateTexts_data() {
    QTest::addColumn<QString>("pack");
    QTest::addColumn<int>("dialog");
    QTest::addColumn<int>("control");
    QTest::addColumn<QString>("text");
    auto row = [](const char* name, const char* pack, int dialog, int control, const char* text) {
      QTest::newRow(name) << QString::fromLatin1(pack) << dialog << control << QString::fromUtf8(text);
    };
    row("eng about button", "eng.ini", -2, 10100, "About");
    row("eng v1 tag box", "eng.ini", 0, 10308, "ID3v1 tag");
    row("eng v2 composer lock", "eng.ini", 0, 10335, "Writer");
    row("eng v1 comment lock on the editor", "eng.ini", 0, 10314, "Note");
    row("eng comment lock on tags from names", "eng.ini", 2, 10314, "Note");
    row("eng mask button keeps its placeholder", "eng.ini", 1, 10407, "%5 Note");
    row("eng mask button on tags from names", "eng.ini", 2, 10402, "%0 Track");
    row("eng names list replace button", "eng.ini", 3, 10620, "Replace a&ll");
    row("eng names list numbering button", "eng.ini", 3, 10621, "N&umber lines");
    row("eng execute button", "eng.ini", -1, 10204, "A&pply to the selected files");
    row("eng language label", "eng.ini", 4, 10300, "&Language");
    // The Russian pack names the fields in Russian.
    row("rus comment lock", "rus.ini", 0, 10334, "Комм");
    row("rus encoder lock", "rus.ini", 0, 10339, "Кодир");
    row("rus mask button keeps its placeholder", "rus.ini", 1, 10407, "%5 Комм");
    row("rus v1 title lock", "rus.ini", 0, 10310, "Назв");
    row("rus replace button", "rus.ini", 3, 10620, "Выполнить");
  }

  void shippedPacksReachTheTemplateTexts() {
    QFETCH(QString, pack);
    QFETCH(int, dialog);
    QFETCH(int, control);
    QFETCH(QString, text);
    TempHome home;
    PackWindow w(home, Shipped(pack.toUtf8().constData()));
    QCOMPARE(ui::ToQt(DialogAt(w.window, dialog).text(ui::ControlId{control})), text);
  }

  // Every key that names a control (the window numbers its controls from
  // 10000 on) reaches it: with a pack that gives each key a text of its
  // own, every control of the window under that number shows that text.
  // The stream group's labels are keyed by the value behind them, and the
  // browse button's key is the folder chooser's title: those keys need only
  // name a control.
  void everyKeyOfAControlReachesThatControl() {
    std::string pack;
    for (const config::PackSection& section : config::PackSections()) {
      pack += "[" + std::string(section.name) + "]\r\n";
      for (int key : section.keys) {
        pack += std::to_string(key) + "=" + Marker(section.name, key).toStdString() + "\r\n";
      }
    }
    TempHome home;
    PackWindow w(home, pack);
    namespace c = config::control;
    int reached = 0;
    for (const config::PackSection& section : config::PackSections()) {
      for (int key : section.keys) {
        if (key < 10000) continue;
        const QString marker = Marker(section.name, key);
        QList<QWidget*> controls;
        for (QWidget* widget : w.window.findChildren<QWidget*>()) {
          if (widget->property("controlId").toInt() == key) controls << widget;
        }
        QVERIFY2(!controls.isEmpty(), qPrintable(marker));
        const bool labelOfValue = section.name == config::pack::tag_editor::Section &&
                                  key >= c::tag_editor::FileSize && key <= c::tag_editor::Frames;
        if (labelOfValue || (section.name == config::pack::main::Section &&
                             key == config::pack::main::ChooseFolderTitle.key)) {
          continue;
        }
        for (QWidget* control : controls) {
          QVERIFY2(Caption(control).contains(marker),
                   qPrintable(marker + QStringLiteral(" shows ") + Caption(control)));
        }
        ++reached;
      }
    }
    QVERIFY(reached > 70);
  }

  void streamLabelsAndItemsFollowTheEnglishPack() {
    TempHome home;
    PackWindow w(home, Shipped("eng.ini"));
    // The whole list is compared, so a missing, extra or reordered label fails as well as a wrong
    // text.
    QCOMPARE(StreamLabels(w.window.Operations().PageAt(0)),
             (QStringList{QStringLiteral("Size (bytes):"), QStringLiteral("MPEG version:"),
                          QStringLiteral("Length:"), QStringLiteral("Bitrate (kbps):"),
                          QStringLiteral("Rate (Hz):"), QStringLiteral("Channel mode:"),
                          QStringLiteral("Frames:")}));
    // Each of the first three pages has its own combo box 10030, filled separately, so all three
    // are read.
    for (int page = 0; page < 3; ++page) {
      QCOMPARE(Items(w.window.Operations().PageAt(page), 10030),
               (QStringList{QStringLiteral("No change"), QStringLiteral("Cyrillic -> Latin"),
                            QStringLiteral("Latin -> Cyrillic"), QStringLiteral("Cyrillic -> ISO"),
                            QStringLiteral("Repair code page")}));
    }
    for (int page : {1, 2}) {
      QCOMPARE(Items(w.window.Operations().PageAt(page), 10401),
               (QStringList{QStringLiteral("ID3v1"), QStringLiteral("ID3v2"), QStringLiteral("ID3v2+v1")}));
    }
  }

  // A pack without the new keys (one written for the older key set) shows
  // every template text as the template table holds it.
  void aPackWithoutThemKeepsTheTemplateTexts() {
    TempHome home;
    PackWindow w(home, "[EXEC]\r\n0=Tags\r\n10204=Run\r\n");
    for (int index : {-2, 0, 1, 2, 4}) {
      ui::Dialog& dialog = DialogAt(w.window, index);
      for (const ui::ControlDef& c : dialog.def().controls) {
        if (c.id == -1 || !c.text || !*c.text) continue;
        QCOMPARE(ui::ToQt(dialog.text(ui::ControlId{c.id})), QString::fromUtf8(c.text));
      }
    }
    QStringList templateLabels;
    for (const ui::ControlDef& c : ui::DialogTable(103).controls) {
      if (c.id == -1 && c.kind == ui::ControlKind::LabelRight) templateLabels << QString::fromUtf8(c.text);
    }
    QCOMPARE(StreamLabels(w.window.Operations().PageAt(0)), templateLabels);
    // Without texts of their own the two apply buttons read the execute button's.
    QCOMPARE(w.window.Operations().PageAt(3).text(ui::ids::names_list::Replace),
             std::string("Run"));
    QCOMPARE(w.window.Operations().PageAt(3).text(ui::ids::names_list::NumberLines),
             std::string("Run"));
  }

  void theAboutDialogFollowsThePack_data() {
    QTest::addColumn<QString>("pack");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("close");
    QTest::newRow("English") << QStringLiteral("eng.ini") << QStringLiteral("About Vorel") << QStringLiteral("Close");
    QTest::newRow("Russian") << QStringLiteral("rus.ini") << QStringLiteral("О Программе") << QStringLiteral("Закрыть");
    QTest::newRow("no such keys: the template's") << QString() << QStringLiteral("О Программе")
                                                  << QStringLiteral("Close");
  }

  void theAboutDialogFollowsThePack() {
    QFETCH(QString, pack);
    QFETCH(QString, caption);
    QFETCH(QString, close);
    TempHome home;
    PackWindow w(home, pack.isEmpty() ? std::string("[EXEC]\r\n0=x\r\n") : Shipped(pack.toUtf8().constData()));
    QTest::mouseClick(w.window.Folders().control(ui::ids::folder::About), Qt::LeftButton);
    ui::AboutDialog* about = w.window.About();
    QVERIFY(about != nullptr);
    QCOMPARE(about->windowTitle(), caption);
    QCOMPARE(ui::ToQt(about->Template().text(ui::ids::about::Close)), close);
    about->close();
  }

  void theShortcutsCommentFollowsThePack_data() {
    QTest::addColumn<QString>("pack");
    QTest::addColumn<QString>("comment");
    QTest::newRow("English") << QStringLiteral("eng.ini")
                             << QStringLiteral("Edit the ID3 tags of MP3 files and rename MP3 files in batches");
    QTest::newRow("Russian") << QStringLiteral("rus.ini")
                             << QStringLiteral("Программа для создания и переименования тегов и файлов *.mp3");
  }

  void theShortcutsCommentFollowsThePack() {
    QFETCH(QString, pack);
    QFETCH(QString, comment);
    TempHome home;
    home.MakeFolder("Desktop");
    PackWindow w(home, Shipped(pack.toUtf8().constData()));
    w.window.show();
    w.window.Operations().controlAs<QTabWidget>(ui::ids::operations::Tabs)->setCurrentIndex(4);
    QWidget* button = w.window.Operations().PageAt(4).control(ui::ids::settings::Shortcut);
    QTest::mouseClick(button, Qt::LeftButton);
    const std::string launcher = ReadFile(home.Path("Desktop/Vorel.desktop"));
    QVERIFY2(launcher.find("\nComment=" + comment.toStdString() + "\n") != std::string::npos, launcher.c_str());
  }
};

// Creates the QApplication that the widgets need before any test runs.
QTEST_MAIN(PackTextsTest)
#include "pack_texts_test.moc"
