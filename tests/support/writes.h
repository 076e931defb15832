// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a test hands the tag writes: the options it chooses and the journal
// of the test program (the program's edge owns one in the programs).

#include "tags/write_options.h"

namespace vorel::testsupport {

// The journal of this test program, in platform::OwnJournalFolder(): a new
// one whenever XDG_STATE_HOME names another folder than at the last call.
platform::Journal& TestJournal();

// Tag writes under `options` with TestJournal().
tags::TagWriteContext Writes(const tags::TagWriteOptions& options = {});

}  // namespace vorel::testsupport
