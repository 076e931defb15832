// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "base/error.h"

namespace vorel::testsupport {

// An operation's result as a yes or no, with the words of its reason in
// `why` when it failed: what a user reads in the window or from vorel-cli.
inline bool Done(const Result<void>& result, std::string* why) {
  if (!result && why != nullptr) *why = result.error().Text();
  return result.ok();
}

}  // namespace vorel::testsupport
