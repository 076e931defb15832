// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace vorel::config {
class LanguagePack;
class SettingsStore;
}  // namespace vorel::config

namespace vorel::ui {

class Dialog;
class OperationsPanel;
class ToolTipWindow;

// The window's half of the language packs: the language list of the
// settings page, and the pack's texts put into every panel and page.

// Lists the packs of `languageFolder` in the settings page's language box
// (10724) with the configured one selected, and reads the chosen pack. The
// language folder becomes the current folder.
config::LanguagePack ListLanguagePacks(const config::SettingsStore& settings,
                                       const std::string& languageFolder, Dialog& settingsPage);

// Puts the pack's texts into the folder panel, the operations panel and its
// pages: captions, combo items, tab names, accessible names and the
// tooltips MAIN 20 to 29.
void ApplyLanguagePack(const config::LanguagePack& pack, const config::SettingsStore& settings,
                       Dialog& folderPanel, OperationsPanel& operations, ToolTipWindow& toolTips);

}  // namespace vorel::ui
