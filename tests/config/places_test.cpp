// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "config/language_pack.h"
#include "config/places.h"
#include "config/settings_store.h"
#include "platform/program_paths.h"
#include "tests/support/env.h"
#include "tests/support/files.h"
#include "support/outcome.h"

namespace vorel::config {
namespace {

using testsupport::ReadFile;
using testsupport::ScopedEnv;
using testsupport::TempFolder;

// Checks how the place of the running program and the environment decide where the settings file
// and the language packs are found. The ProgramPaths tests pin the path arithmetic on plain
// strings, then the executable's path and the XDG base directories. The Places tests build a small
// tree in a temporary folder, describe it with a ProgramPlaces and compare what ChooseSettingsFile
// or ChooseLanguageFolder picks; for settings, a SettingsStore then writes to prove that the pick
// is used. The last test takes SystemPlaces instead, so it needs the packs beside the test
// program.
TEST(ProgramPaths, PathBesideReplacesBehindTheLastSlash) {
  struct Row {
    const char* program;
    const char* name;
    const char* expected;
  };
  // Everything behind the last slash gives way to the name, so an empty name leaves the folder
  // with its slash. Without a slash there is no folder to keep: "vorel" comes back unchanged and
  // the name is dropped.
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
  const std::string exe = platform::ExecutablePath().value();
  ASSERT_FALSE(exe.empty());
  // Tied to the name of the test binary: renaming that target breaks this line. If there were no
  // slash, rfind would give npos and npos + 1 is 0, so the whole string would be compared.
  EXPECT_EQ(exe.substr(exe.rfind('/') + 1), "test_config");
  EXPECT_EQ(platform::PathBesideProgram("Vorel.ini"), platform::ExecutableFolder() + "/Vorel.ini");
}

TEST(ProgramPaths, BaseDirectoriesFollowTheEnvironment) {
  TempFolder home;
  // Lives in the outer scope so that both blocks below see the same HOME; the second block's
  // fallbacks are built from it.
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
    // A null value leads to the same kind of fallback under HOME as the relative path does for the
    // config directory.
    ScopedEnv data("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(platform::XdgConfigHome(), home.path() + "/.config");
    EXPECT_EQ(platform::XdgDataHome(), home.path() + "/.local/share");
  }
}

// The folders in the rows need not exist, since the joining works on names alone. For
// "/opt/vorel/bin" and "../share/vorel/Language" the ".." takes away "bin", which leaves
// "/opt/vorel/share/vorel/Language". Single dots, doubled slashes and a closing slash vanish, an
// absolute tail replaces the folder, and an empty folder gives an empty result instead of a path
// relative to the working directory.
TEST(ProgramPaths, ResolveBesideJoinsAndResolvesByName) {
  struct Row {
    const char* folder;
    const char* tail;
    const char* expected;
  };
  const Row rows[] = {
      {"/opt/vorel/bin", "../share/vorel/Language", "/opt/vorel/share/vorel/Language"},
      {"/opt/vorel/bin/", "./../share//vorel/", "/opt/vorel/share/vorel"},
      {"/usr/games", "../../share", "/share"},
      {"/bin", "../../../share", "/share"},  // ".." of the root stays at the root
      {"/", "Language", "/Language"},
      {"/opt/vorel/bin", "/usr/share/vorel", "/usr/share/vorel"},
      {"", "../share", ""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(platform::ResolveBeside(row.folder, row.tail), row.expected)
        << row.folder << " + " << row.tail;
  }
}

// Settings lie beside the program only when a Vorel.ini is already there: a
// folder that is merely writable (root and /usr/bin) does not make a portable
// copy. This holds for the superuser too, so it runs as whoever runs it.
TEST(Places, SettingsLieBesideTheProgramOnlyWhenAVorelIniIsThere) {
  struct Row {
    const char* what;
    // A plain function pointer, so the lambdas in the rows cannot capture anything and get the
    // program folder as their argument. A failed ASSERT inside one leaves just that lambda, not
    // the test.
    void (*prepare)(const std::string& program);
    bool beside;
  };
  // The last row differs from the real name in case alone and so relies on a file system that
  // tells case apart.
  const Row rows[] = {
      {"empty writable folder", [](const std::string&) {}, false},
      {"Vorel.ini there",
       [](const std::string& p) { testsupport::WriteFile(p + "/Vorel.ini", ""); }, true},
      {"Vorel.ini is a folder",
       [](const std::string& p) { ASSERT_EQ(::mkdir((p + "/Vorel.ini").c_str(), 0755), 0); },
       false},
      {"only another ini",
       [](const std::string& p) { testsupport::WriteFile(p + "/vorel.ini", ""); }, false},
  };
  for (const Row& row : rows) {
    TempFolder folder;
    const std::string program = folder / "bin";
    ASSERT_EQ(::mkdir(program.c_str(), 0755), 0);
    row.prepare(program);
    ProgramPlaces places{program, folder / "config", folder / "installed", ""};
    SettingsPlace place = ChooseSettingsFile(places);
    EXPECT_EQ(place.path, row.beside ? program + "/Vorel.ini" : folder / "config/vorel/Vorel.ini")
        << row.what;
    // The config home may lack its vorel folder, so that choice asks the store to make it; beside
    // the program the folder exists already.
    EXPECT_EQ(place.createFolder, !row.beside) << row.what;
    // A write lands where the choice said, and nowhere else.
    SettingsStore store = SettingsStore::ForProgram(places);
    ASSERT_TRUE(store.WriteText(keys::MainIni, "eng.ini")) << row.what;
    // The same bytes are expected for both places, because the Vorel.ini that the second row
    // prepares is empty.
    EXPECT_EQ(ReadFile(place.path), "[Main]\r\nini=eng.ini\r\n") << row.what;
    if (!row.beside) {
      struct stat st {};
      // Asks for a regular file, not for mere existence: in the row where Vorel.ini is a folder,
      // stat succeeds and the folder is still there.
      EXPECT_FALSE(::stat((program + "/Vorel.ini").c_str(), &st) == 0 && S_ISREG(st.st_mode))
          << row.what;
    }
  }
}

TEST(Places, SettingsGoToTheConfigHomeWhenTheProgramFolderIsGone) {
  TempFolder folder;
  ProgramPlaces places{folder / "gone", folder / "config", folder / "installed", ""};
  SettingsPlace place = ChooseSettingsFile(places);
  EXPECT_EQ(place.path, folder / "config/vorel/Vorel.ini");
  EXPECT_TRUE(place.createFolder);
}

TEST(Places, NoProgramFolderAndNoHomeMeansNoSettingsFile) {
  // With each place empty there is nowhere to write, and the choice says so with an empty path.
  // The store accepts that path: it reads defaults and refuses writes with a reason.
  SettingsPlace place = ChooseSettingsFile(ProgramPlaces{});
  EXPECT_TRUE(place.path.empty());
  SettingsStore store(place.path, place.createFolder);
  EXPECT_EQ(store.ReadInt(keys::MainWidth), 578);
  Error why;
  EXPECT_FALSE(testsupport::Done(store.WriteInt(keys::MainWidth, 1), &why));
  EXPECT_FALSE(why.empty());
}

// Language/ beside the program, else <program>/../share/vorel/Language (an
// installation under any prefix), else the folder of the build's prefix.
TEST(Places, LanguageFolderIsLookedUpFromTheProgramFirst) {
  struct Row {
    const char* what;
    // Parents come before their children, because mkdir makes one level at a time.
    std::vector<const char*> folders;  // made under the temporary root
    const char* expected;              // relative to the root, or absolute
  };
  const Row rows[] = {
      {"nothing there", {}, "/usr/share/vorel/Language"},
      {"installed under the prefix",
       {"share", "share/vorel", "share/vorel/Language"}, "share/vorel/Language"},
      {"beside the program", {"bin/Language"}, "bin/Language"},
      {"beside wins over the prefix",
       {"bin/Language", "share", "share/vorel", "share/vorel/Language"}, "bin/Language"},
  };
  for (const Row& row : rows) {
    TempFolder root;
    ASSERT_EQ(::mkdir((root / "bin").c_str(), 0755), 0);
    for (const char* f : row.folders) ASSERT_EQ(::mkdir((root / f).c_str(), 0755), 0) << f;
    ProgramPlaces places{root / "bin", root / "config", "/usr/share/vorel/Language",
                         "../share/vorel/Language"};
    // A leading slash marks the build's prefix, which is expected as it stands, whether or not
    // this machine has such a folder; other rows are put under the temporary root.
    const std::string expected = row.expected[0] == '/' ? row.expected : root / row.expected;
    EXPECT_EQ(ChooseLanguageFolder(places), expected) << row.what;
  }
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
  // Counted from 0, so 1 is rus.ini, and the Russian text looked up below confirms that this pack
  // is the active one.
  EXPECT_EQ(choice.selected, 1);
  LanguagePack pack(choice.activePackPath);
  EXPECT_EQ(pack.LookupPackText("EXEC", 10204), "Выполнить");
}

}  // namespace
}  // namespace vorel::config
