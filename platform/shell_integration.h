// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace vorel::platform {

// The program's place in the desktop: the "open with Vorel" commands of MP3
// files and of folders, the desktop shortcut and the restart after a change
// of language. The commands are freedesktop desktop entries in the user's
// applications folder, which file managers offer in the context menu; the
// shortcut is a launcher in the desktop folder.

// Where the integration writes and what the entries start.
struct ShellPlaces {
  std::string applicationsFolder;  // the user's desktop entries
  std::string desktopFolder;       // the desktop; empty when the user has none
  std::string programPath;         // the program the entries start
};

// $XDG_DATA_HOME/applications, DesktopFolderPath() and ExecutablePath().
ShellPlaces SystemShellPlaces();

// The desktop folder named by XDG_DESKTOP_DIR in `userDirs` (the text of
// user-dirs.dirs: "$HOME/..." or an absolute path in double quotes), else
// `home` + "/Desktop". Empty when the entry points at the home folder itself,
// which is how a user turns the desktop folder off.
std::string DesktopFolderFrom(std::string_view userDirs, std::string_view home);

// DesktopFolderFrom over $XDG_CONFIG_HOME/user-dirs.dirs and the home
// folder; empty unless the folder exists.
std::string DesktopFolderPath();

// The file names of the two commands and of the shortcut.
inline constexpr std::string_view FileVerbEntryName = "vorel-open-file.desktop";
inline constexpr std::string_view FolderVerbEntryName = "vorel-open-folder.desktop";
inline constexpr std::string_view ShortcutName = "Vorel.desktop";

// The description the shortcut carries.
inline constexpr std::string_view ShortcutDescription =
    "Программа для создания и переименования Тэгов в файлах *.mp3\n"
    "переименования файлов *.mp3\nDruvenSoft";

// A text as the value of a string key of a desktop entry: "\\", line feed,
// carriage return and tab as escapes, blanks at either end as "\s" so no
// reader trims them, other control characters dropped, invalid UTF-8 decoded
// as code page 1251.
std::string EscapeDesktopString(std::string_view text);

// One argument of an Exec key, before EscapeDesktopString: in double quotes,
// with '"', '`', '$' and '\' behind a backslash and '%' doubled, so the
// desktop passes it as one argument and never expands it.
std::string QuoteExecArgument(std::string_view argument);

// The entry of a command that opens a file of `mimeType` (or a folder,
// "inode/directory") with the program: the caption as its name (an empty
// caption shows the program's name), hidden from the application menus.
// The program is the quoted first argument of Exec; a program path that
// holds "%" is started through "sh -c", since GLib drops an entry whose
// first word holds "%%".
std::string VerbEntryText(std::string_view caption, std::string_view programPath,
                          std::string_view mimeType);

// The launcher placed on the desktop.
std::string ShortcutEntryText(std::string_view programPath,
                              std::string_view description = ShortcutDescription);

// Ticked: writes the command of MP3 files with `caption` (an existing one is
// rewritten); unticked: removes it (none there is no failure). Then lets the
// desktop's cache of entries know, when update-desktop-database is
// installed. The reason when the entry could not be written or removed, or
// when the program's path is not UTF-8 (which no entry can hold).
Result<void> SetFileVerb(bool checked, std::string_view caption, const ShellPlaces& places);

// The same for the command of folders.
Result<void> SetFolderVerb(bool checked, std::string_view caption, const ShellPlaces& places);

// Writes the launcher into the desktop folder (an existing one is replaced)
// and makes it executable. Without a desktop folder nothing is made: "No
// desktop folder". The launcher's comment is `description`.
Result<void> CreateDesktopShortcut(const ShellPlaces& places,
                                   std::string_view description = ShortcutDescription);

// Starts `program` with `arguments` as a new process that is no child of
// this one (its own session, reparented when it starts), with standard input
// and output on /dev/null. The reason when it could not be started (the
// exec failure of the new process included).
Result<void> StartDetached(const std::string& program, const std::vector<std::string>& arguments);

// Starts this program's executable again, detached, without arguments.
Result<void> RestartProgram();

}  // namespace vorel::platform
