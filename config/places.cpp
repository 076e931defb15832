// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/places.h"

#include "platform/program_paths.h"

// The data folder of the installation (<prefix>/share) and the same folder
// seen from the folder of the installed programs ("../share"), set by the build.
#if !defined(VOREL_INSTALL_DATADIR) || !defined(VOREL_DATADIR_FROM_BINDIR)
#error "VOREL_INSTALL_DATADIR and VOREL_DATADIR_FROM_BINDIR must name the installed data folder"
#endif

namespace vorel::config {

namespace {

// An empty folder gives an empty path, not "/name", so an unknown folder still tests as empty
// after nested calls. The slash is added only where it is missing: "/" and "Language" give
// "/Language".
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
  places.relativeLanguageFolder = platform::InstalledLanguageFolder(VOREL_DATADIR_FROM_BINDIR);
  return places;
}

SettingsPlace ChooseSettingsFile(const ProgramPlaces& places) {
  std::string beside = Join(places.programFolder, "Vorel.ini");
  // No folder has to be made here, because the file was just found in it.
  if (!beside.empty() && platform::IsRegularFile(beside)) return {beside, false};
  // The empty path stands for "no place": SettingsStore then reads defaults and refuses to write.
  if (places.configHome.empty()) return {};
  return {Join(Join(places.configHome, "vorel"), "Vorel.ini"), true};
}

std::string ChooseLanguageFolder(const ProgramPlaces& places) {
  std::string beside = Join(places.programFolder, "Language");
  if (!beside.empty() && platform::IsFolder(beside)) return beside;
  // The relative folder means something only from a known program folder, so both must be set.
  if (!places.programFolder.empty() && !places.relativeLanguageFolder.empty()) {
    std::string installed =
        platform::ResolveBeside(places.programFolder, places.relativeLanguageFolder);
    if (platform::IsFolder(installed)) return installed;
  }
  // This last choice is returned without a test, so the caller can get a folder that does not
  // exist.
  return places.installedLanguageFolder;
}

}  // namespace vorel::config
