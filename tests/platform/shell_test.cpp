// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/shell_integration.h"
#include "text/utf8.h"
#include "tests/support/env.h"
#include "tests/support/files.h"
#include "support/outcome.h"

namespace vorel::platform {
namespace {

namespace fs = std::filesystem;

// What desktop-file-validate says of the entry: empty when it is valid.
std::string ValidatorComplaints(const std::string& path) {
  // The path stands in single quotes for the shell, so it must not hold a single quote itself.
  // Both output streams are joined, so messages are caught whichever one carries them.
  std::string command = "desktop-file-validate '" + path + "' 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return "cannot run desktop-file-validate";
  std::string output;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  int status = ::pclose(pipe);
  // A failing status returns the whole output, hints included, and never an empty string, since
  // callers take an empty string to mean a valid entry.
  if (status != 0) return output.empty() ? "desktop-file-validate failed" : output;
  // Hints are advice; errors and warnings are not.
  std::istringstream lines(output);
  std::string line, complaints;
  while (std::getline(lines, line)) {
    // With status 0 the output may still hold warnings, so each line is kept or dropped by the
    // word it contains.
    if (line.find("error:") != std::string::npos || line.find("warning:") != std::string::npos) {
      complaints += line + "\n";
    }
  }
  return complaints;
}

// The keys of the [Desktop Entry] group, read as a desktop does: the string
// escapes undone.
std::map<std::string, std::string> ReadEntry(const std::string& text) {
  std::map<std::string, std::string> keys;
  std::istringstream lines(text);
  std::string line;
  bool inGroup = false;
  while (std::getline(lines, line)) {
    if (!line.empty() && line[0] == '[') {
      // Lines before the first header and those of other groups are left out; a later [Desktop
      // Entry] header would switch collecting on again.
      inGroup = line == "[Desktop Entry]";
      continue;
    }
    // The first '=' divides key from value, so a value may hold further ones. No blanks are
    // trimmed on either side, which lets the caption test see blanks at both ends.
    std::size_t eq = line.find('=');
    if (!inGroup || eq == std::string::npos) continue;
    std::string raw = line.substr(eq + 1), value;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      // A lone backslash at the very end has nothing to escape and is kept.
      if (raw[i] != '\\' || i + 1 == raw.size()) {
        value += raw[i];
        continue;
      }
      // The index moves past the escaped character, so a pair of backslashes is used up as one
      // unit. File text with two backslashes followed by n gives one backslash and a plain n, not
      // a line break.
      switch (raw[++i]) {
        case 's': value += ' '; break;
        case 'n': value += '\n'; break;
        case 't': value += '\t'; break;
        case 'r': value += '\r'; break;
        case '\\': value += '\\'; break;
        default: value += '\\'; value += raw[i];
      }
    }
    // A repeated key overwrites the earlier value, so an injected second Exec line would show in
    // the Exec check.
    keys[line.substr(0, eq)] = value;
  }
  return keys;
}

// The arguments of an unescaped Exec value by the quoting rules of the
// Desktop Entry rules; field codes stay as they are, "%%" gives "%".
std::vector<std::string> SplitExec(const std::string& exec) {
  // The input must already have been through ReadEntry: string escapes are undone there, and only
  // the quoting layer is left here. The text "/opt/vorel/bin/vorel" %f, with the path in double
  // quotes, gives two arguments, the path without its quotes and %f.
  std::vector<std::string> args;
  std::string current;
  // `inArg` is kept apart from `current` being empty, so a quoted empty string still counts as an
  // argument.
  bool inArg = false, quoted = false;
  for (std::size_t i = 0; i < exec.size(); ++i) {
    char c = exec[i];
    if (quoted) {
      // Within quotes a backslash makes the next character literal, so an escaped quote does not
      // end the quoted part.
      if (c == '\\' && i + 1 < exec.size()) {
        current += exec[++i];
      } else if (c == '"') {
        quoted = false;
      } else if (c == '%' && i + 1 < exec.size() && exec[i + 1] == '%') {
        current += exec[++i];
      } else {
        current += c;
      }
    } else if (c == ' ') {
      // Several blanks in a row add no empty arguments, because `inArg` is already false at the
      // second one.
      if (inArg) args.push_back(current);
      current.clear();
      inArg = false;
    } else if (c == '"') {
      // A quote opens or continues an argument without ending it, so quoted and bare text that
      // touch are joined.
      quoted = inArg = true;
    } else {
      current += c;
      inArg = true;
    }
  }
  // No blank follows the last argument, so it is added here.
  if (inArg) args.push_back(current);
  return args;
}

// The function gets the text of the file and the home folder as plain strings, so these rows need
// no temporary home. An empty result means that there is no desktop folder, which differs from the
// fallback to ~/Desktop.
TEST(DesktopFolderFrom, ReadsTheUserDirsFileAsTheDesktopDoes) {
  struct Row {
    const char* name;
    const char* userDirs;
    const char* expected;
  };
  const Row rows[] = {
      {"no file gives ~/Desktop", "", "/home/u/Desktop"},
      {"home relative", "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n", "/home/u/Schreibtisch"},
      {"absolute", "XDG_DESKTOP_DIR=\"/data/desk/\"\n", "/data/desk"},
      {"escaped quote", "XDG_DESKTOP_DIR=\"$HOME/my \\\"desk\\\"\"\n", "/home/u/my \"desk\""},
      {"comments and other keys", "# XDG_DESKTOP_DIR=\"/x\"\nXDG_MUSIC_DIR=\"$HOME/M\"\n",
       "/home/u/Desktop"},
      {"relative path is not allowed", "XDG_DESKTOP_DIR=\"Desktop2\"\n", "/home/u/Desktop"},
      {"the last line wins", "XDG_DESKTOP_DIR=\"/a\"\nXDG_DESKTOP_DIR=\"/b\"\n", "/b"},
      {"home itself turns it off", "XDG_DESKTOP_DIR=\"$HOME/\"\n", ""},
      {"home without slash too", "XDG_DESKTOP_DIR=\"$HOME\"\n", ""},
      {"blanks around =", "  XDG_DESKTOP_DIR = \"$HOME/D\"\n", "/home/u/D"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(DesktopFolderFrom(row.userDirs, "/home/u"), row.expected) << row.name;
  }
}

// A temporary home: HOME, XDG_DATA_HOME and XDG_CONFIG_HOME point into it
// for the test and back afterwards.
class ShellTest : public ::testing::Test {
 protected:
  // Call this after the test has laid out its folders and user-dirs file, as the tests here do.
  // The program path is replaced by a fixed one, so the expected Exec values don't depend on where
  // the test binary lies.
  ShellPlaces Places() const {
    ShellPlaces places = SystemShellPlaces();
    places.programPath = "/opt/vorel/bin/vorel";
    return places;
  }

  // Every path below the home folder.
  std::vector<std::string> Tree() const {
    std::vector<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(home_)) {
      // The home prefix is cut off, so an entry reads "/Desktop" whatever the temporary folder is
      // called.
      paths.push_back(entry.path().string().substr(home_.size()));
    }
    // Directory iteration has no fixed order; sorting makes two listings comparable.
    std::sort(paths.begin(), paths.end());
    return paths;
  }

  // The order of these members matters. The folder must exist before its path is copied and HOME
  // is set from it. Destruction runs in reverse, so the environment is put back before the folder
  // is removed.
  testsupport::TempFolder folder_{"vorel-shell"};
  const std::string home_ = folder_.path();
  testsupport::ScopedEnv homeEnv_{"HOME", home_.c_str()};
  // With the XDG variables unset, the places fall back to folders below HOME, whatever the user
  // running the tests has set.
  testsupport::ScopedEnv dataEnv_{"XDG_DATA_HOME", nullptr};
  testsupport::ScopedEnv configEnv_{"XDG_CONFIG_HOME", nullptr};
};

TEST_F(ShellTest, AwkwardCaptionsAndPathsGiveValidEntriesThatRunTheProgram) {
  struct Row {
    const char* name;
    std::string caption;
    std::string expectedName;  // as the desktop reads it back
    std::string program;
  };
  const Row rows[] = {
      {"plain", "Open in Vorel", "Open in Vorel", "/opt/vorel/bin/vorel"},
      {"quotes", "Say \"hi\" 'there'", "Say \"hi\" 'there'", "/opt/vorel/bin/vorel"},
      {"percent", "100% %f %u %%", "100% %f %u %%", "/opt/vorel/bin/vorel"},
      {"new line", "first\nsecond\r\n", "first\nsecond\r\n", "/opt/vorel/bin/vorel"},
      {"line break that looks like a key", "x\nExec=/bin/rm -rf ~", "x\nExec=/bin/rm -rf ~",
       "/opt/vorel/bin/vorel"},
      {"backslashes", "a\\nb\\", "a\\nb\\", "/opt/vorel/bin/vorel"},
      {"blanks at both ends", "  Vorel  ", "  Vorel  ", "/opt/vorel/bin/vorel"},
      {"control characters", "a\x01" "b\x7f", "ab", "/opt/vorel/bin/vorel"},
      {"cyrillic", "Открыть в Vorel", "Открыть в Vorel", "/opt/vorel/bin/vorel"},
      {"empty shows the program name", "", "Vorel", "/opt/vorel/bin/vorel"},
      {"odd program path", "Open", "Open", "/opt/my \"odd\" $HOME `x`/back\\slash/vorel"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ShellPlaces places = Places();
    // Only the last row uses a different program: its path mixes quotes, a dollar sign, backticks
    // and a backslash, characters that need escaping inside a quoted Exec argument.
    places.programPath = row.program;
    Error why;
    ASSERT_TRUE(testsupport::Done(SetFileVerb(true, row.caption, places), &why)) << why;
    const std::string path = places.applicationsFolder + "/vorel-open-file.desktop";
    const std::string text = testsupport::ReadFile(path);
    EXPECT_EQ(ValidatorComplaints(path), "") << text;

    // Not const, because looking a key up with [] may insert it.
    auto keys = ReadEntry(text);
    EXPECT_EQ(keys["Name"], row.expectedName);
    // Comparing the whole list shows that the path stays one argument, even with blanks in it, and
    // that %f stands apart as the file placeholder.
    EXPECT_EQ(SplitExec(keys["Exec"]), (std::vector<std::string>{row.program, "%f"}));
    EXPECT_EQ(keys["MimeType"], "audio/mpeg;");
    EXPECT_EQ(keys["NoDisplay"], "true");
    EXPECT_EQ(keys["Icon"], "vorel");
    EXPECT_EQ(keys.count("X"), 0u);
    // The caption never adds a key or a group of its own.
    EXPECT_EQ(keys.size(), 8u) << text;
  }
}

// GLib, as the desktops that use it load and start entries, starts the
// program whatever its path holds, "%" too, and hands it the file.
TEST_F(ShellTest, TheDesktopStartsTheProgramWhateverItsPathHolds) {
  if (std::system("command -v gio >/dev/null 2>&1") != 0) GTEST_SKIP() << "gio is not installed";
  // The marker lies outside the folders made below, so the script in each of them writes to the
  // same place.
  const std::string marker = home_ + "/started";
  // The file name holds a blank and the text %f, so splitting it or expanding it a second time
  // would show in the result.
  const std::string song = home_ + "/100% song %f.mp3";
  testsupport::WriteFile(song, "");
  for (const std::string folder :
       {"plain", "100% sure", "%f and %%u", "odd \"q\" $HOME `x` back\\slash"}) {
    SCOPED_TRACE(folder);
    const std::string dir = home_ + "/" + folder;
    ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
    ShellPlaces places = Places();
    places.programPath = dir + "/vorel";
    // The script records its own path and each argument with a '|' after it, since printf repeats
    // its format for every argument. The bars make a split or additional argument visible. The
    // marker path is in single quotes and must hold none.
    testsupport::WriteFile(places.programPath,
                           "#!/bin/sh\nprintf '%s|' \"$0\" \"$@\" > '" + marker + "'\n");
    // WriteFile creates files without execute permission, so it has to be added before the launch.
    ASSERT_EQ(::chmod(places.programPath.c_str(), 0755), 0);
    Error why;
    ASSERT_TRUE(testsupport::Done(SetFileVerb(true, "Open", places), &why)) << why;
    const std::string entry = places.applicationsFolder + "/vorel-open-file.desktop";
    EXPECT_EQ(ValidatorComplaints(entry), "") << testsupport::ReadFile(entry);
    // A marker left by the previous folder would end the wait below at once and be compared with
    // the wrong path.
    std::remove(marker.c_str());
    // The song reaches the shell through a variable, so its name needs no quoting in the command;
    // the double quotes keep it one argument.
    const std::string launch = "gio launch '" + entry + "' \"$SONG\" 2>&1";
    testsupport::ScopedEnv songEnv("SONG", song.c_str());
    std::string said;
    FILE* pipe = ::popen(launch.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) said += buffer;
    ::pclose(pipe);
    // The started program may still be running when gio has ended, so the marker is polled, for
    // about 5 seconds at most (500 times 10 ms).
    for (int i = 0; i < 500 && !testsupport::Exists(marker); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The shell creates the marker when it opens the redirection, before printf writes. This pause
    // gives the text time to arrive.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(testsupport::ReadFile(marker), places.programPath + "|" + song + "|") << said;
  }
}

TEST_F(ShellTest, AProgramPathThatIsNotUtf8IsRefused) {
  ShellPlaces places = Places();
  // The byte E9 announces a multi-byte UTF-8 sequence, but a plain 't' follows, so the path is
  // invalid.
  places.programPath = "/opt/\xe9t\xe9/vorel";  // Latin-1 "été"
  const std::string desktop = home_ + "/Desktop";
  ASSERT_EQ(::mkdir(desktop.c_str(), 0755), 0);
  // The desktop folder exists and is set by hand, so a missing one can't be the reason the
  // shortcut fails.
  places.desktopFolder = desktop;
  // All three calls run while the list is built, before the first result is looked at.
  for (const Result<void>& result : {SetFileVerb(true, "Open", places),
                                     SetFolderVerb(true, "Open", places),
                                     CreateDesktopShortcut(places)}) {
    Error why;
    EXPECT_FALSE(testsupport::Done(result, &why));
    EXPECT_EQ(why.code(), Error::Code::ProgramPathNotUtf8) << why;
    // The detail holds the path converted to valid UTF-8, not the raw bytes, so it can be shown as
    // text.
    EXPECT_EQ(why.Detail(), text::ToValidUtf8(places.programPath));
  }
  EXPECT_FALSE(testsupport::Exists(places.applicationsFolder + "/vorel-open-file.desktop"));
  EXPECT_FALSE(testsupport::Exists(desktop + "/" + std::string(ShortcutName)));
}

TEST_F(ShellTest, TickingWritesTheCommandAndUntickingRemovesIt) {
  struct Row {
    const char* name;
    // A function pointer lets both verbs run through the same steps; they must keep the same
    // signature.
    Result<void> (*set)(bool, std::string_view, const ShellPlaces&);
    const char* entry;
    const char* mime;
  };
  const Row rows[] = {
      {"mp3 files", SetFileVerb, "vorel-open-file.desktop", "audio/mpeg;"},
      {"folders", SetFolderVerb, "vorel-open-folder.desktop", "inode/directory;"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const ShellPlaces places = Places();
    // This also shows that the redirected HOME is in effect, so the entries don't land in the real
    // user's folder.
    EXPECT_EQ(places.applicationsFolder, home_ + "/.local/share/applications");
    const std::string path = places.applicationsFolder + "/" + row.entry;
    Error why;

    // The folder does not exist yet on a fresh home.
    ASSERT_TRUE(testsupport::Done(row.set(true, "Open with Vorel", places), &why)) << why;
    ASSERT_TRUE(fs::exists(path));
    EXPECT_EQ(ValidatorComplaints(path), "");
    EXPECT_EQ(ReadEntry(testsupport::ReadFile(path))["MimeType"], row.mime);
    EXPECT_EQ(ReadEntry(testsupport::ReadFile(path))["Icon"], "vorel");

    // Ticked again with another caption: the entry is rewritten.
    ASSERT_TRUE(testsupport::Done(row.set(true, "Vorel", places), &why)) << why;
    EXPECT_EQ(ReadEntry(testsupport::ReadFile(path))["Name"], "Vorel");

    ASSERT_TRUE(testsupport::Done(row.set(false, "Vorel", places), &why)) << why;
    EXPECT_FALSE(fs::exists(path));
    // Removing what is not there is no failure.
    EXPECT_TRUE(testsupport::Done(row.set(false, "Vorel", places), &why)) << why;
  }
}

TEST_F(ShellTest, ABlockedApplicationsFolderFailsWithTheReason) {
  ShellPlaces places = Places();
  // Only the parent is made; the applications folder itself must stay absent for the next line to
  // put a file in its place.
  fs::create_directories(home_ + "/.local/share");
  testsupport::WriteFile(places.applicationsFolder, "a file where the folder should be");
  Error why;
  EXPECT_FALSE(testsupport::Done(SetFileVerb(true, "Vorel", places), &why));
  // The system's error has to reach the caller: a path that goes through a regular file gives
  // ENOTDIR.
  EXPECT_EQ(why.System(), ENOTDIR);
}

TEST_F(ShellTest, TheShortcutIsAnExecutableLauncherWrittenOnce) {
  fs::create_directory(home_ + "/Desktop");
  // Taken after the Desktop folder is made, because the next check expects that folder to have
  // been found.
  const ShellPlaces places = Places();
  ASSERT_EQ(places.desktopFolder, home_ + "/Desktop");
  Error why;
  ASSERT_TRUE(testsupport::Done(CreateDesktopShortcut(places), &why)) << why;
  // The second call meets the existing shortcut and must still succeed.
  ASSERT_TRUE(testsupport::Done(CreateDesktopShortcut(places), &why)) << why;

  // The full listing shows that the second call added no numbered copy and that no temporary file
  // stayed behind.
  EXPECT_EQ(Tree(), (std::vector<std::string>{"/Desktop", "/Desktop/Vorel.desktop"}));
  const std::string path = home_ + "/Desktop/Vorel.desktop";
  EXPECT_EQ(ValidatorComplaints(path), "");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR);
  auto keys = ReadEntry(testsupport::ReadFile(path));
  EXPECT_EQ(keys["Comment"], std::string(ShortcutDescription));
  // Unlike the file verb, the shortcut has no %f: it starts the program without a file.
  EXPECT_EQ(SplitExec(keys["Exec"]), (std::vector<std::string>{"/opt/vorel/bin/vorel"}));
  EXPECT_EQ(keys["Type"], "Application");
  EXPECT_EQ(keys["Icon"], "vorel");
}

TEST_F(ShellTest, TheShortcutGoesToTheDesktopOfUserDirs) {
  fs::create_directories(home_ + "/.config");
  // No ~/Desktop exists here, so a shortcut can only come from reading the user-dirs file and
  // replacing $HOME.
  fs::create_directory(home_ + "/Bureau");
  testsupport::WriteFile(home_ + "/.config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n");
  Error why;
  ASSERT_TRUE(testsupport::Done(CreateDesktopShortcut(Places()), &why)) << why;
  EXPECT_TRUE(fs::exists(home_ + "/Bureau/Vorel.desktop"));
}

TEST_F(ShellTest, WithoutADesktopFolderNothingIsMade) {
  const std::vector<std::string> before = Tree();
  Error why;
  EXPECT_FALSE(testsupport::Done(CreateDesktopShortcut(Places()), &why));
  EXPECT_EQ(why.code(), Error::Code::NoDesktopFolder) << why;
  EXPECT_EQ(Tree(), before);

  // A user-dirs entry whose folder is missing: none made either.
  fs::create_directories(home_ + "/.config");
  testsupport::WriteFile(home_ + "/.config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Gone\"\n");
  // Listed again after the config file is written, so that the test's own additions don't count as
  // changes.
  const std::vector<std::string> withConfig = Tree();
  EXPECT_FALSE(testsupport::Done(CreateDesktopShortcut(Places()), &why));
  EXPECT_EQ(Tree(), withConfig);
}

TEST_F(ShellTest, StartDetachedRunsTheProgramOrSaysWhyNot) {
  const std::string marker = home_ + "/started";
  Error why;
  // With sh -c, the first argument after the script becomes $0 and the next $1. The marker path is
  // therefore $0, and "a b" must arrive as one argument with its blank.
  ASSERT_TRUE(testsupport::Done(
      StartDetached("/bin/sh", {"-c", "echo \"$1\" > \"$0\"", marker, "a b"}), &why))
      << why;
  // Waits for the content rather than the file, which exists but is empty between the shell's
  // redirection and the echo.
  for (int i = 0; i < 500 && testsupport::ReadFile(marker) != "a b\n"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(testsupport::ReadFile(marker), "a b\n");

  // A file this process holds open without close-on-exec stays here.
  const std::string held = home_ + "/held";
  const int fd = ::open(held.c_str(), O_CREAT | O_WRONLY, 0600);
  // Numbers 0 to 2 are the standard streams, which the child may have open anyway, so finding them
  // would prove nothing.
  ASSERT_GE(fd, 3);
  const std::string fds = home_ + "/fds";
  // $$ is the shell's own process number, so ls lists what the shell holds open. The list is
  // written under another name and then renamed, so it is complete as soon as the awaited file
  // appears.
  ASSERT_TRUE(testsupport::Done(
      StartDetached("/bin/sh", {"-c", "ls /proc/$$/fd > \"$0.tmp\"; mv \"$0.tmp\" \"$0\"", fds}),
      &why))
      << why;
  for (int i = 0; i < 500 && !fs::exists(fds); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::close(fd);
  std::istringstream listed(testsupport::ReadFile(fds));
  std::vector<std::string> open;
  for (std::string name; listed >> name;) open.push_back(name);
  EXPECT_EQ(std::count(open.begin(), open.end(), std::to_string(fd)), 0);
  // An empty list, as from a child that never ran, would pass the count check above; this rules it
  // out.
  EXPECT_FALSE(open.empty());

  // A program that can't be started must be reported by the call itself, with the system's reason.
  EXPECT_FALSE(testsupport::Done(StartDetached(home_ + "/no-such-program", {}), &why));
  EXPECT_EQ(why.System(), ENOENT);
}

}  // namespace
}  // namespace vorel::platform
