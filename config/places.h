// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace vorel::config {

// The folders that decide where the settings file and the language packs are.
// The program takes them from the system; tests give their own.
struct ProgramPlaces {
  std::string programFolder;            // the executable's folder
  std::string configHome;               // $XDG_CONFIG_HOME, default ~/.config
  std::string installedLanguageFolder;  // the build's <prefix>/share/vorel/Language
  // The language folder of an installation under any prefix, seen from the
  // executable's folder: "../share/vorel/Language" for the usual layout.
  std::string relativeLanguageFolder;
};

ProgramPlaces SystemPlaces();

struct SettingsPlace {
  std::string path;           // the settings file; empty when there is no place
  bool createFolder = false;  // its folder may need to be made on the first write
};

// "Vorel.ini" beside the executable when a Vorel.ini is already there (a
// portable copy is made by putting one there); otherwise
// <configHome>/vorel/Vorel.ini. A writable program folder alone does not
// count: root may write into /usr/bin.
SettingsPlace ChooseSettingsFile(const ProgramPlaces& places);

// "Language" beside the executable when that folder exists (a portable copy,
// the build tree); else the relative language folder from the executable's
// folder when it exists (an installation under any prefix); else the
// language folder of the build's prefix.
std::string ChooseLanguageFolder(const ProgramPlaces& places);

}  // namespace vorel::config
