// SPDX-License-Identifier: GPL-3.0-or-later
// Dialog units as the templates define them, for tests that compare the
// window with the template tables.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <QString>

#include <algorithm>

#include "ui/dialog_layer.h"

namespace vorel::uitest {

// Dialog units as the templates define them, from the font alone: 4
// horizontal units are the average width of the 52 Latin letters (rounded
// from half), 8 vertical units the line height; edges are converted.
struct TemplateUnits {
  explicit TemplateUnits(const QFont& font) {
    QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    perFourX = std::max(1, (letters / 26 + 1) / 2);
    perEightY = std::max(1, metrics.height());
  }
  int x(int du) const { return du * perFourX / 4; }
  int y(int du) const { return du * perEightY / 8; }
  QRect rect(const ui::ControlDef& c) const {
    return QRect(x(c.x), y(c.y), x(c.x + c.w) - x(c.x), y(c.y + c.h) - y(c.y));
  }
  int perFourX, perEightY;
};

}  // namespace vorel::uitest
