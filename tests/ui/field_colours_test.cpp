// SPDX-License-Identifier: GPL-3.0-or-later
// The field colours: the pale yellow behind black text under a light
// palette, a dark counterpart with light text under a dark one, and in both
// the text of a disabled field readable on its background (contrast at
// least 4.5:1 by the relative luminance of sRGB colours).

#include <QApplication>
#include <QLineEdit>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>

#include <cmath>
#include <memory>

#include "ui/dialog_layer.h"
#include "ui/page_tag_editor.h"

using namespace vorel;

namespace {

double Channel(int value) {
  const double c = value / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& c) {
  return 0.2126 * Channel(c.red()) + 0.7152 * Channel(c.green()) + 0.0722 * Channel(c.blue());
}

double Contrast(const QColor& a, const QColor& b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QPalette DarkPalette() {
  QPalette p;
  for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    p.setColor(g, QPalette::Window, QColor(45, 45, 48));
    p.setColor(g, QPalette::Button, QColor(60, 60, 64));
    p.setColor(g, QPalette::Base, QColor(30, 30, 30));
    p.setColor(g, QPalette::WindowText, QColor(230, 230, 230));
    p.setColor(g, QPalette::Text, QColor(230, 230, 230));
    p.setColor(g, QPalette::ButtonText, QColor(230, 230, 230));
  }
  p.setColor(QPalette::Disabled, QPalette::Text, QColor(110, 110, 110));
  return p;
}

QPalette LightPalette() {
  std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
  return fusion->standardPalette();
}

}  // namespace

class FieldColoursTest : public QObject {
  Q_OBJECT

 private slots:
  void textIsReadableOnEveryField_data() {
    QTest::addColumn<QPalette>("palette");
    QTest::addColumn<bool>("dark");
    QTest::newRow("light palette") << LightPalette() << false;
    QTest::newRow("dark palette") << DarkPalette() << true;
  }

  void textIsReadableOnEveryField() {
    QFETCH(QPalette, palette);
    QFETCH(bool, dark);
    QCOMPARE(ui::IsDarkPalette(palette), dark);
    const ui::FieldColourSet colours = ui::FieldColoursFor(palette);
    QVERIFY2(Contrast(colours.text, colours.base) >= 4.5, "text");
    QVERIFY2(Contrast(colours.disabledText, colours.base) >= 4.5, "disabled text");
    QVERIFY(colours.alarmText != colours.text);
    if (dark) {
      // A dark counterpart of the yellow: dark, with more red and green than blue.
      QVERIFY(colours.base.lightness() < 100);
      QVERIFY(colours.base.red() > colours.base.blue() && colours.base.green() > colours.base.blue());
    } else {
      QCOMPARE(colours.base, QColor(255, 255, 217));
      QCOMPARE(colours.text, QColor(Qt::black));
    }
  }

  // The fields of a page made under the palette show those colours, a
  // disabled one too, and paint its background.
  void aDisabledFieldOfAPageIsReadable_data() { textIsReadableOnEveryField_data(); }

  void aDisabledFieldOfAPageIsReadable() {
    QFETCH(QPalette, palette);
    const QPalette before = QApplication::palette();
    QApplication::setPalette(palette);
    {
      ui::Dialog page(103, nullptr);
      auto* edit = page.controlAs<QLineEdit>(ui::ids::tag_editor::V1Title);
      QVERIFY(edit != nullptr);
      edit->setEnabled(false);
      const QPalette shown = edit->palette();
      const QColor base = shown.color(QPalette::Disabled, QPalette::Base);
      QCOMPARE(base, ui::FieldColoursFor(palette).base);
      QVERIFY(Contrast(shown.color(QPalette::Disabled, QPalette::Text), base) >= 4.5);
      page.show();
      const QImage image = edit->grab().toImage();
      QCOMPARE(QColor(image.pixel(image.width() - 4, image.height() / 2)), base);
    }
    QApplication::setPalette(before);
  }

  // The arrows of the two copy buttons stand out from the button's face
  // under either palette: every stroke drawn black in the picture differs
  // from the face by a contrast of at least 3:1.
  void theCopyArrowsAreReadable_data() { textIsReadableOnEveryField_data(); }
  void theCopyArrowsAreReadable() {
    QFETCH(QPalette, palette);
    const QColor face = palette.color(QPalette::Button);
    const QIcon original = ui::BundledIcon(QStringLiteral(":/icons/ico44.png"));
    const QIcon shown = ui::ReadableOn(original, palette);
    const QImage before = original.pixmap(QSize(36, 11)).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage after = shown.pixmap(QSize(36, 11)).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(after.size(), before.size());
    int strokes = 0;
    for (int y = 0; y < before.height(); ++y) {
      for (int x = 0; x < before.width(); ++x) {
        const QRgb was = before.pixel(x, y);
        if (qAlpha(was) < 200 || qGray(was) >= 96) continue;
        ++strokes;
        QVERIFY2(Contrast(QColor(after.pixel(x, y)), face) >= 3.0,
                 qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
      }
    }
    QVERIFY(strokes > 10);
  }
};

QTEST_MAIN(FieldColoursTest)
#include "field_colours_test.moc"
