// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

#include "base/error.h"

namespace vorel::jobs {

// What a new name may be besides staying in its folder. The program's edge
// gives the rules to each preview and run: the window from its setting
// Rename/AllowLeadingDot, vorel-cli always the defaults.
struct NameRules {
  // A new name may start with "." and so hide the file.
  bool allowLeadingDot = false;
};

// A file's new name stays in its folder and in sight: why the new name
// `name` (without its extension) cannot be given, or no error (empty) when
// it can. Refused: an empty name, one that holds "/" or a NUL byte, "." and
// "..", and one that starts with "." and would hide the file, unless
// `rules` allow that.
Error RefuseNewName(std::string_view name, const NameRules& rules);
// The same as a kind, for texts of the window's language (their order is
// that of the pack's section NAMECHECK, from 0).
enum class NameRefusal { None = -1, Empty, Slash, Nul, Dots, Hidden };
NameRefusal ClassifyNewName(std::string_view name, const NameRules& rules);

}  // namespace vorel::jobs
