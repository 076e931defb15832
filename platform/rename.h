// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "base/error.h"

namespace vorel::platform {

class Journal;
class LockWaitHook;

// Renames `from` to `to` without ever replacing an existing file: the
// kernel's no-replace rename, or, where the file system lacks it, a hard
// link under the new name followed by the removal of the old one. When
// neither is possible nothing is renamed. A target that exists fails with
// EEXIST ("File exists"), except when it is
// the very file being renamed under another spelling (a letter-case change
// on a file system that ignores case), which is renamed in place. A regular
// file is renamed under the lock that tag writes take (LockedFile): the
// rename waits for a write of the file to finish; `beforeWait` (a write
// batch of the caller's) runs before such a wait, so that a rename of a
// file the batch holds does not wait for itself. `journal`, when given,
// notes a rename by a second name first (Journal::NoteRename).
Result<void> RenameNoReplace(const std::string& from, const std::string& to, Journal* journal,
                             LockWaitHook* beforeWait = nullptr);

}  // namespace vorel::platform
