// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/writes.h"

#include <memory>
#include <mutex>
#include <string>

#include "platform/journal.h"

namespace vorel::testsupport {

platform::Journal& TestJournal() {
  static std::mutex mutex;
  static std::unique_ptr<platform::Journal> journal;
  static std::string named;  // JournalFolder() when the folder was chosen
  std::lock_guard<std::mutex> lock(mutex);
  const std::string folder = platform::JournalFolder();
  if (!journal || named != folder) {
    // Tests point XDG_STATE_HOME elsewhere between runs: the journal
    // follows, and the one before removes its file when it is idle. Nothing
    // of a run may still use it then.
    named = folder;
    journal = std::make_unique<platform::Journal>(platform::OwnJournalFolder());
  }
  return *journal;
}

tags::TagWriteContext Writes(const tags::TagWriteOptions& options) {
  return tags::TagWriteContext{options, &TestJournal()};
}

}  // namespace vorel::testsupport
