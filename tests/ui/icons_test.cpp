// SPDX-License-Identifier: GPL-3.0-or-later
// The bundled icons come at 16, 32 and 48 pixels, and DrawIconBeside paints
// the picture made for the surface's device-pixel ratio, pixel for pixel.

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include "ui/dialog_layer.h"

// Checks the bundled icons in two steps: first that each picture in the resources has the right
// size, then that a painted icon lands unscaled. The resources are registered once before the
// tests, through a function outside any namespace because Q_INIT_RESOURCE does not work inside
// one. The painting test draws into an image at ratio 1, 2 or 3 and compares it with the matching
// picture file, so it rests on the sizes checked first.
static void InitResources() { Q_INIT_RESOURCE(vorel); }

class IconsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { InitResources(); }

  void everyIconComesAtThreeSizes_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("base");
    for (int n : {20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 40, 41, 42, 43, 46, 47, 48, 49, 50}) {
      QTest::newRow(qPrintable(QStringLiteral("ico%1").arg(n))) << QStringLiteral("ico%1").arg(n) << QSize(16, 16);
    }
    // These two are wide rather than square: 36 by 11, so 108 by 33 at three times.
    QTest::newRow("ico44, copy v1 to v2") << QStringLiteral("ico44") << QSize(36, 11);
    QTest::newRow("ico45, copy v2 to v1") << QStringLiteral("ico45") << QSize(36, 11);
  }

  void everyIconComesAtThreeSizes() {
    QFETCH(QString, name);
    QFETCH(QSize, base);
    const QString stem = QStringLiteral(":/icons/") + name;
    // A picture that is not in the resources loads as a null image of size 0 by 0, so it fails
    // here too.
    QCOMPARE(QImage(stem + QStringLiteral(".png")).size(), base);
    QCOMPARE(QImage(stem + QStringLiteral("@2x.png")).size(), base * 2);
    QCOMPARE(QImage(stem + QStringLiteral("@3x.png")).size(), base * 3);
    // The icon of the plain name holds the larger pictures too.
    const QIcon icon = vorel::ui::BundledIcon(stem + QStringLiteral(".png"));
    // QIcon does not enlarge a pixmap, so a missing larger picture would give a smaller size here.
    QCOMPARE(icon.pixmap(base, 2.0).size(), base * 2);
    QCOMPARE(icon.pixmap(base, 3.0).size(), base * 3);
  }

  void theIconBesideIsDrawnInDevicePixels_data() {
    QTest::addColumn<int>("ratio");
    QTest::addColumn<QString>("picture");
    QTest::newRow("1x") << 1 << QStringLiteral(":/icons/ico46.png");
    QTest::newRow("2x") << 2 << QStringLiteral(":/icons/ico46@2x.png");
    QTest::newRow("3x") << 3 << QStringLiteral(":/icons/ico46@3x.png");
  }

  void theIconBesideIsDrawnInDevicePixels() {
    QFETCH(int, ratio);
    QFETCH(QString, picture);
    QWidget parent;
    parent.resize(200, 100);
    auto* button = new QPushButton(&parent);
    button->setGeometry(40, 10, 60, 24);
    QImage surface(parent.size() * ratio, QImage::Format_ARGB32);
    // The painter now works in logical units: at ratio 3 the 600 by 300 image is painted as 200 by
    // 100.
    surface.setDevicePixelRatio(ratio);
    surface.fill(Qt::white);
    {
      QPainter painter(&surface);
      vorel::ui::DrawIconBeside(painter, button, vorel::ui::BundledIcon(QStringLiteral(":/icons/ico46.png")));
    }
    // At x = left - 18, y = top + 3: device pixel (22, 13) times the ratio.
    const QImage expected = QImage(picture).convertToFormat(QImage::Format_ARGB32);
    const QColor face = button->palette().color(QPalette::Button);
    QCOMPARE(expected.size(), QSize(16, 16) * ratio);
    int opaque = 0;
    for (int y = 0; y < expected.height(); ++y) {
      for (int x = 0; x < expected.width(); ++x) {
        const QColor want = expected.pixelColor(x, y);
        // At ratio 3 the picture's corner is read at (66, 39). Half-transparent pixels are
        // blended, so neither branch compares them.
        const QColor got = surface.pixelColor(22 * ratio + x, 13 * ratio + y);
        if (want.alpha() == 255) {
          ++opaque;
          QCOMPARE(got, want);
        } else if (want.alpha() == 0) {
          QCOMPARE(got, face);
        }
      }
    }
    // Guards against a nearly empty picture passing: at ratio 3, more than 90 of the 2304 pixels
    // must be opaque.
    QVERIFY(opaque > 10 * ratio * ratio);
  }
};

QTEST_MAIN(IconsTest)
#include "icons_test.moc"
