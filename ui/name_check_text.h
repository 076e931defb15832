// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <string>

#include "config/language_pack.h"
#include "jobs/rename_by_mask.h"

namespace vorel::ui {

// Why a preview row's new name is refused, in the pack's language (section
// NAMECHECK, one text per jobs::NameRefusal from 0), for every kind.
using NameRefusalTexts = std::array<std::string, config::pack::name_check::RefusalCount>;
NameRefusalTexts NameRefusalTextsOf(const config::LanguagePack& pack);

// The new name as a preview shows it: with the reason behind it when the
// name is refused (kind None: the name alone).
std::string ShownNewName(std::string name, jobs::NameRefusal refused,
                         const NameRefusalTexts& texts);

}  // namespace vorel::ui
