// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/error.h"

namespace vorel::testsupport {

// An operation's result as a yes or no, with its reason in `why` when it
// failed, for a test to compare its error number or code.
inline bool Done(const Result<void>& result, Error* why) {
  if (!result && why != nullptr) *why = result.error();
  return result.ok();
}

}  // namespace vorel::testsupport
