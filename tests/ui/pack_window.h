// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A main window over a Language folder of its own that holds one pack, for
// the tests of what the packs' texts reach.

#include <string>

#include "tests/ui/pages_fixture.h"

namespace vorel::pagetest {

struct PackWindow {
  PackWindow(const TempHome& home, const std::string& pack)
      : language(home.MakeFolder("Language")),
        settings((WriteFile(language + "/pack.ini", pack), home.Path("Vorel.ini"))),
        window((void(settings.WriteText(config::keys::MainIni, "pack.ini")), settings), language) {
    window.Initialise(home.root());
  }
  std::string language;
  config::SettingsStore settings;
  ui::MainWindow window;
};

// The window's dialogs by a small index: -2 the folder panel, -1 the
// operations panel, 0 to 4 the pages.
inline ui::Dialog& DialogAt(ui::MainWindow& window, int index) {
  if (index == -2) return window.Folders();
  if (index == -1) return window.Operations();
  return window.Operations().PageAt(index);
}

// A shipped pack's bytes, as copied beside the built programs.
inline std::string Shipped(const char* name) { return ReadFile(LanguageFolder() + "/" + name); }

}  // namespace vorel::pagetest
