// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobs/name_rules.h"

#include <string>

namespace vorel::jobs {

// Sorts a proposed file name into the first reason that speaks against it, and turns that reason
// into an error text, so both answers rest on one set of tests. The empty name is sorted out first
// because front() further down needs at least one character.
NameRefusal ClassifyNewName(std::string_view name, const NameRules& rules) {
  if (name.empty()) return NameRefusal::Empty;
  if (name.find('/') != std::string_view::npos) return NameRefusal::Slash;
  if (name.find('\0') != std::string_view::npos) return NameRefusal::Nul;
  if (name == "." || name == "..") return NameRefusal::Dots;
  // `rules` can lift just this test: with allowLeadingDot ".a" passes, while "." and ".." were
  // refused above.
  if (name.front() == '.' && !rules.allowLeadingDot) return NameRefusal::Hidden;
  return NameRefusal::None;
}

Error RefuseNewName(std::string_view name, const NameRules& rules) {
  switch (ClassifyNewName(name, rules)) {
    case NameRefusal::None:
      break;
    case NameRefusal::Empty:
      return Error::Message("the new name is empty");
    case NameRefusal::Slash:
      return Error::Message("the new name holds \"/\", which would move the file out of its folder");
    case NameRefusal::Nul:
      return Error::Message("the new name holds a NUL byte");
    case NameRefusal::Dots:
      return Error::Message("the new name is \"" + std::string(name) + "\", which names a folder");
    case NameRefusal::Hidden:
      return Error::Message("the new name starts with \".\", which would hide the file");
  }
  return {};
}

}  // namespace vorel::jobs
