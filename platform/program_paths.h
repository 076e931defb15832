// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace vorel::platform {

// Where the running program lives and where the desktop expects per-user
// files. Nothing here creates or changes a file.

// The full path of the running executable, read from /proc/self/exe; the
// error when the link cannot be read.
Result<std::string> ExecutablePath();

// `programPath` with everything behind its last "/" replaced by `name`
// ("/opt/vorel/vorel", "Vorel.ini" -> "/opt/vorel/Vorel.ini"); a path
// without "/" comes back unchanged.
std::string PathBeside(std::string_view programPath, std::string_view name);

// PathBeside applied to ExecutablePath(): the program's folder followed by
// `name`; with no name, the folder with its trailing "/".
std::string PathBesideProgram(std::string_view name = {});

// The executable's folder without a trailing "/" (empty when unknown).
std::string ExecutableFolder();

// Whether `path` names a folder (symbolic links followed).
bool IsFolder(const std::string& path);

// Whether `path` names a regular file (symbolic links followed).
bool IsRegularFile(const std::string& path);

// The user's home folder: $HOME, else the password database entry.
std::string HomeFolder();

// $XDG_CONFIG_HOME when it is set to an absolute path, else ~/.config.
std::string XdgConfigHome();

// $XDG_DATA_HOME when it is set to an absolute path, else ~/.local/share.
std::string XdgDataHome();

// The language folder of an installation whose data folder is `dataDir`
// (normally <prefix>/share, or "../share" seen from the executable's folder):
// <dataDir>/vorel/Language.
std::string InstalledLanguageFolder(std::string_view dataDir);

// `tail` joined to the folder `folder`, with "." and ".." resolved by name
// ("/opt/vorel/bin", "../share" -> "/opt/vorel/share"); an absolute `tail`
// comes back on its own. Meant for a folder that holds no symbolic links,
// such as the executable's folder read from /proc/self/exe.
std::string ResolveBeside(std::string_view folder, std::string_view tail);

}  // namespace vorel::platform
