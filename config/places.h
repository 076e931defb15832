#pragma once

#include <string>

namespace vorel::config {

// The folders that decide where the settings file and the language packs are.
// The program takes them from the system; tests give their own.
struct ProgramPlaces {
  std::string programFolder;            // the executable's folder
  std::string configHome;               // $XDG_CONFIG_HOME, default ~/.config
  std::string installedLanguageFolder;  // <prefix>/share/vorel/Language
};

ProgramPlaces SystemPlaces();

struct SettingsPlace {
  std::string path;           // the settings file; empty when there is no place
  bool createFolder = false;  // its folder may need to be made on the first write
};

// "Vorel.ini" beside the executable when that folder is writable (a portable
// install); otherwise <configHome>/vorel/Vorel.ini.
SettingsPlace ChooseSettingsFile(const ProgramPlaces& places);

// "Language" beside the executable when that folder exists; otherwise the
// installed language folder.
std::string ChooseLanguageFolder(const ProgramPlaces& places);

}  // namespace vorel::config
