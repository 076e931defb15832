// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

namespace vorel::ui {

// The program's string table, texts 805 to 828: the transliteration items,
// the tag sources and the preset masks. Any other number gives "".
std::string_view StringTableText(int id);

}  // namespace vorel::ui
