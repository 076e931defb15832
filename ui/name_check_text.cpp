// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/name_check_text.h"

namespace vorel::ui {

// Builds the table of refusal reasons from the language pack, passing an English fallback for
// each, and appends the matching reason in brackets to a refused name.
NameRefusalTexts NameRefusalTextsOf(const config::LanguagePack& pack) {
  static constexpr const char* English[] = {
      "refused: the name is empty",
      "refused: \"/\" would move the file out of its folder",
      "refused: the name holds a NUL byte",
      "refused: \".\" and \"..\" name folders",
      "refused: a name starting with \".\" hides the file",
  };
  NameRefusalTexts texts;
  // Ties the fallbacks to the table's size, so the loop cannot index past them.
  static_assert(std::size(English) == config::pack::name_check::RefusalCount);
  for (std::size_t i = 0; i < texts.size(); ++i)
    texts[i] = pack.LookupPackTextOr(config::pack::name_check::Section, static_cast<int>(i), English[i]);
  return texts;
}

std::string ShownNewName(std::string name, jobs::NameRefusal refused,
                         const NameRefusalTexts& texts) {
  // Must come before the lookup, which uses the refusal's value directly as an array index.
  if (refused == jobs::NameRefusal::None) return name;
  return name + "  (" + texts[static_cast<std::size_t>(refused)] + ")";
}

}  // namespace vorel::ui
