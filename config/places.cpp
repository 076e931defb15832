#include "config/places.h"

#include "platform/program_paths.h"

// The data folder of the installation (<prefix>/share), set by the build.
#ifndef VOREL_INSTALL_DATADIR
#error "VOREL_INSTALL_DATADIR must name the installed data folder"
#endif

namespace vorel::config {

namespace {

std::string Join(const std::string& folder, const char* name) {
  if (folder.empty()) return {};
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

ProgramPlaces SystemPlaces() {
  ProgramPlaces places;
  places.programFolder = platform::ExecutableFolder();
  places.configHome = platform::XdgConfigHome();
  places.installedLanguageFolder = platform::InstalledLanguageFolder(VOREL_INSTALL_DATADIR);
  return places;
}

SettingsPlace ChooseSettingsFile(const ProgramPlaces& places) {
  if (!places.programFolder.empty() && platform::IsWritableFolder(places.programFolder)) {
    return {Join(places.programFolder, "Vorel.ini"), false};
  }
  if (places.configHome.empty()) return {};
  return {Join(Join(places.configHome, "vorel"), "Vorel.ini"), true};
}

std::string ChooseLanguageFolder(const ProgramPlaces& places) {
  std::string beside = Join(places.programFolder, "Language");
  if (!beside.empty() && platform::IsFolder(beside)) return beside;
  return places.installedLanguageFolder;
}

}  // namespace vorel::config
