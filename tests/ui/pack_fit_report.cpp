// SPDX-License-Identifier: GPL-3.0-or-later
// Prints which controls get less room than their text needs at the default
// size, for each pack named on the command line, or for a pack made longer
// by a share: pack_fit_report [--longer PERCENT] PACK...; --width TEXT prints
// the width of TEXT in the dialog font.

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/support/files.h"
#include "tests/ui/pack_fit.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  int percent = 0;
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--width") == 0 && i + 1 < argc) {
      // The width of a text in the dialog font, for choosing shorter words.
      ++i;
      std::printf("%4d  %s\n", QFontMetrics(vorel::ui::DialogFont()).horizontalAdvance(QString::fromUtf8(argv[i])),
                  argv[i]);
      continue;
    }
    if (std::strcmp(argv[i], "--longer") == 0 && i + 1 < argc) {
      percent = std::atoi(argv[++i]);
      continue;
    }
    std::string bytes = vorel::testsupport::ReadFile(argv[i]);
    if (bytes.empty()) {
      std::fprintf(stderr, "cannot read %s\n", argv[i]);
      return 2;
    }
    if (percent > 0) bytes = vorel::packfit::LongerPack(bytes, percent);
    const auto overflows = vorel::packfit::MeasureWindowWithPack(bytes);
    std::printf("%s (+%d%%): %zu controls overflow\n%s\n", argv[i], percent, overflows.size(),
                qPrintable(vorel::packfit::Describe(overflows)));
    if (!overflows.empty()) status = 1;
  }
  return status;
}
