#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "config/language_pack.h"
#include "config/places.h"
#include "config/settings_store.h"
#include "platform/program_paths.h"
#include "tests/support/env.h"
#include "tests/support/files.h"

namespace vorel::config {
namespace {

using testsupport::ReadFile;
using testsupport::ScopedEnv;
using testsupport::RunningAsRoot;
using testsupport::TempFolder;

TEST(ProgramPaths, PathBesideReplacesBehindTheLastSlash) {
  struct Row {
    const char* program;
    const char* name;
    const char* expected;
  };
  const Row rows[] = {
      {"/opt/vorel/bin/vorel", "Vorel.ini", "/opt/vorel/bin/Vorel.ini"},
      {"/opt/vorel/bin/vorel", "", "/opt/vorel/bin/"},
      {"/vorel", "Language", "/Language"},
      {"vorel", "Vorel.ini", "vorel"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(platform::PathBeside(row.program, row.name), row.expected) << row.program;
  }
}

TEST(ProgramPaths, ExecutableIsThisTestProgram) {
  const std::string exe = platform::ExecutablePath();
  ASSERT_FALSE(exe.empty());
  EXPECT_EQ(exe.substr(exe.rfind('/') + 1), "test_config");
  EXPECT_EQ(platform::PathBesideProgram("Vorel.ini"), platform::ExecutableFolder() + "/Vorel.ini");
}

TEST(ProgramPaths, BaseDirectoriesFollowTheEnvironment) {
  TempFolder home;
  ScopedEnv setHome("HOME", home.path().c_str());
  {
    ScopedEnv config("XDG_CONFIG_HOME", "/xdg/config");
    ScopedEnv data("XDG_DATA_HOME", "/xdg/data");
    EXPECT_EQ(platform::XdgConfigHome(), "/xdg/config");
    EXPECT_EQ(platform::XdgDataHome(), "/xdg/data");
  }
  {
    // Relative values do not count.
    ScopedEnv config("XDG_CONFIG_HOME", "relative/config");
    ScopedEnv data("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(platform::XdgConfigHome(), home.path() + "/.config");
    EXPECT_EQ(platform::XdgDataHome(), home.path() + "/.local/share");
  }
}

TEST(Places, SettingsLieBesideAWritableProgram) {
  TempFolder folder;
  ProgramPlaces places{folder.path(), folder / "config", folder / "installed"};
  SettingsPlace place = ChooseSettingsFile(places);
  EXPECT_EQ(place.path, folder / "Vorel.ini");
  EXPECT_FALSE(place.createFolder);
}

TEST(Places, SettingsGoToTheConfigHomeOtherwise) {
  TempFolder folder;
  ProgramPlaces places{folder / "gone", folder / "config", folder / "installed"};
  SettingsPlace place = ChooseSettingsFile(places);
  EXPECT_EQ(place.path, folder / "config/vorel/Vorel.ini");
  EXPECT_TRUE(place.createFolder);
  // The first write makes the folders.
  SettingsStore store = SettingsStore::ForProgram(places);
  ASSERT_TRUE(store.WriteText(keys::MainIni, "eng.ini"));
  EXPECT_EQ(ReadFile(folder / "config/vorel/Vorel.ini"), "[Main]\r\nini=eng.ini\r\n");
}

TEST(Places, ReadOnlyProgramFolderSendsSettingsToTheConfigHome) {
  if (RunningAsRoot()) GTEST_SKIP() << "permissions do not bind the superuser";
  TempFolder folder;
  const std::string program = folder / "bin";
  ASSERT_EQ(::mkdir(program.c_str(), 0555), 0);
  ProgramPlaces places{program, folder / "config", folder / "installed"};
  EXPECT_EQ(ChooseSettingsFile(places).path, folder / "config/vorel/Vorel.ini");
}

TEST(Places, NoProgramFolderAndNoHomeMeansNoSettingsFile) {
  SettingsPlace place = ChooseSettingsFile(ProgramPlaces{});
  EXPECT_TRUE(place.path.empty());
  SettingsStore store(place.path, place.createFolder);
  EXPECT_EQ(store.ReadInt(keys::MainWidth), 578);
  std::string why;
  EXPECT_FALSE(store.WriteInt(keys::MainWidth, 1, &why));
  EXPECT_FALSE(why.empty());
}

TEST(Places, LanguageFolderBesideTheProgramWinsWhenItExists) {
  TempFolder folder;
  ProgramPlaces places{folder.path(), folder / "config", "/usr/share/vorel/Language"};
  EXPECT_EQ(ChooseLanguageFolder(places), "/usr/share/vorel/Language");
  ASSERT_EQ(::mkdir((folder / "Language").c_str(), 0755), 0);
  EXPECT_EQ(ChooseLanguageFolder(places), folder / "Language");
}

// The build copies the packs beside its programs, so a build runs with them.
TEST(Places, TheBuildRunsWithItsPacks) {
  ProgramPlaces places = SystemPlaces();
  EXPECT_EQ(places.programFolder, platform::ExecutableFolder());
  EXPECT_NE(places.installedLanguageFolder.find("/vorel/Language"), std::string::npos);
  const std::string folder = ChooseLanguageFolder(places);
  EXPECT_EQ(folder, places.programFolder + "/Language");
  PackChoice choice = ChooseLanguagePack(folder, kDefaultPack);
  EXPECT_EQ(choice.names, (std::vector<std::string>{"eng.ini", "rus.ini"}));
  EXPECT_EQ(choice.selected, 1);
  LanguagePack pack(choice.activePackPath);
  EXPECT_EQ(pack.LookupPackText("EXEC", 10204), "Выполнить");
}

}  // namespace
}  // namespace vorel::config
