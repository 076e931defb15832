// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The window's own texts of its feedback (section STATUS of the language
// pack): the status bar, the failure list, the tag editor's "different
// values" and its removal question, and the reasons of a failure in the
// pack's language.

#include <string>

#include "base/error.h"

namespace vorel::config {
class LanguagePack;
}

namespace vorel::ui {

// The pack keys of section STATUS. Reasons have keys of their own (see
// ReasonText).
enum class StatusKey : int {
  DifferentValues = 1,
  RemoveCaption = 2,
  RemoveV1 = 3,  // %1: the count of files
  RemoveV2 = 4,
  Written = 10,    // %1 files written
  Renamed = 11,    // %1 files renamed
  Unchanged = 12,  // %1 unchanged
  Failed = 13,     // %1 failed
  Cancelled = 14,
  NothingSelected = 15,
  Listing = 20,          // %1 files found so far
  Listed = 21,           // %1 files in the list
  ListingCancelled = 22,
  ListingFailed = 23,    // %1: the reason
  FailuresButton = 30,
  FailuresCaption = 31,
  CopyButton = 32,
  CloseButton = 33,
  CancelButton = 34,
};

// The pack's text of `key`, else the English text.
std::string StatusText(const config::LanguagePack& pack, StatusKey key);

// The reason of a failure in the pack's language: an error number by key
// 1000 + the number (else the system's words), our own codes by key
// 200 + the code (else their English words); a reason given as text stays
// as it is. What was being done is left out, except for a text reason.
std::string ReasonText(const config::LanguagePack& pack, const Error& why);

}  // namespace vorel::ui
