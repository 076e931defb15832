// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include "jobs/name_rules.h"
#include "tags/write_options.h"

namespace vorel::config {
class SettingsStore;
}

namespace vorel::ui {

// How the settings say tags are written (keys Tag/V2Text, Tag/V2Version,
// Tag/Padding and Tag/KeepTime).
tags::TagWriteOptions TagWriteOptionsOf(const config::SettingsStore& settings);

// The rules of the window's new names as the settings give them: hidden
// names allowed by Rename/AllowLeadingDot.
jobs::NameRules NameRulesOf(const config::SettingsStore& settings);

// The part of a whole command line behind the program's own name: behind a
// quoted name (and the blanks after it), or behind the first blank (and the
// blanks after it); quotes and blanks inside the tail stay.
std::string CommandLineTail(std::string_view commandLine);

// The tail on this platform: the arguments behind the program name joined
// by single blanks.
std::string TailFromArguments(int argc, const char* const* argv);

// What the arguments behind the program name ask for.
struct StartRequest {
  enum Action { Open, Help, Version, BadOption } action = Open;
  // Open: the command-line tail (the paths joined by single blanks), made
  // absolute against the folder the program was started in. BadOption: the
  // option.
  std::string tail;
};

// Reads the arguments (Qt's own options already taken out): "--help" and
// "-h", "--version", "--" after which every argument is a path, and paths.
// Any other argument that begins with "-" before "--" is a bad option.
StartRequest ReadArguments(int argc, const char* const* argv, const std::string& startFolder);

// A relative tail made absolute against `folder` (a leading quote stays in
// front; "." and a leading "./" name the folder itself); an absolute tail,
// one that starts with "~", and an empty one are returned unchanged.
std::string AbsoluteTail(const std::string& tail, const std::string& folder);

// The usage text of --help.
std::string UsageText();

// Exit statuses of the window program besides 0.
inline constexpr int ExitNoDisplay = 1;
inline constexpr int ExitBadOption = 2;

// The main routine of the window program.
int RunVorel(int argc, char** argv);

}  // namespace vorel::ui
