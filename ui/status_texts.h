// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The window's own texts of its feedback (section STATUS of the language
// pack): the status bar, the failure list, the tag editor's "different
// values" and its removal question, and the reasons of a failure in the
// pack's language.

#include <string>

#include "base/error.h"
#include "config/pack_keys.h"

namespace vorel::config {
class LanguagePack;
}

namespace vorel::ui {

// The pack keys of section STATUS. Reasons have keys of their own (see
// ReasonText).
using StatusKey = config::pack::status::Key;

// The pack's text of `key`, else the English text.
std::string StatusText(const config::LanguagePack& pack, StatusKey key);

// The reason of a failure in the pack's language: an error number by key
// 1000 + the number (else the system's words), our own codes by key
// 200 + the code (else their English words); a reason given as text, and
// the codes that stand for former text reasons, stay as Text() gives them.
// What was being done is left out, except for those.
std::string ReasonText(const config::LanguagePack& pack, const Error& why);

}  // namespace vorel::ui
