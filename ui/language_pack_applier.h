// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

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

// The pack file the settings name (Main/ini); on a first start, when they
// name none, the pack of the locale's language: "rus.ini" when LC_ALL,
// else LC_MESSAGES, else LANG begins with "ru", else "eng.ini".
std::string ActivePackName(const config::SettingsStore& settings);

// How the language list shows a pack: by its language's own name when the
// file is named by an ISO 639-2 code ("rus.ini": "Русский", "eng.ini":
// "English"), else by the file's name.
QString PackLanguageName(const std::string& fileName);

// Lists the packs of `languageFolder` in the settings page's language box
// with the configured one selected, and reads the chosen pack. The
// language folder becomes the current folder.
config::LanguagePack ListLanguagePacks(const config::SettingsStore& settings,
                                       const std::string& languageFolder, Dialog& settingsPage);

// Puts the pack's texts into the folder panel, the operations panel and its
// pages: captions, combo items, tab names, accessible names and the
// ten tooltips.
void ApplyLanguagePack(const config::LanguagePack& pack, const config::SettingsStore& settings,
                       Dialog& folderPanel, OperationsPanel& operations, ToolTipWindow& toolTips);

}  // namespace vorel::ui
