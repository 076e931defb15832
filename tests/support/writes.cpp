// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/writes.h"

#include "platform/journal.h"

namespace vorel::testsupport {

platform::Journal& TestJournal() { return platform::ProcessJournal(); }

tags::TagWriteContext Writes(const tags::TagWriteOptions& options) {
  return tags::TagWriteContext{options, &TestJournal()};
}

}  // namespace vorel::testsupport
