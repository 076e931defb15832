// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The folder that keeps the undo record: one file per run, numbered in the
// order the runs ended. The folder and the one above it must be the user's
// own and writable by nobody else, since an undo writes into the files a
// record names; anything else is refused, never used.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "platform/file_io.h"

namespace vorel::platform {

// OwnJournalFolder() + "/undo": $XDG_STATE_HOME/vorel/undo, or the one in
// the effective user's own home where that belongs to another user.
std::string UndoFolder();

struct UndoRunFile {
  std::uint64_t number = 0;
  std::uint64_t size = 0;
};

// The open record folder, held under an exclusive lock (flock on the
// folder) while the object lives, so that two programs never prune or undo
// the same runs at once.
class UndoStore {
 public:
  // Opens (making it, 0700, where it is missing) and locks the folder;
  // `folder` must be absolute. The error when the folder or the one above
  // it is not owned by this user or is writable by its group or others.
  Result<void> Open(const std::string& folder);

  // The runs in the folder, oldest first.
  Result<std::vector<UndoRunFile>> List() const;
  // The run's file, whole; a file larger than `limit` is refused. With
  // `prefix`, its first `limit` bytes.
  Result<std::string> Read(std::uint64_t number, std::uint64_t limit, bool prefix = false) const;
  // Adds a run's file behind the others, durably (its content written and
  // synced before it gets its name, the folder synced after): the number.
  Result<std::uint64_t> Add(std::string_view bytes);
  // Gives run `number` new content, as durably.
  Result<void> Replace(std::uint64_t number, std::string_view bytes);
  Result<void> Remove(std::uint64_t number);
  // Renames a run's file that cannot be read to "damaged-" + its name:
  // kept for the user, no longer a run.
  Result<void> SetAside(std::uint64_t number);
  // Removes the oldest runs until at most `runs` are left and they take
  // `bytes` at most; the number removed.
  std::size_t Prune(std::size_t runs, std::uint64_t bytes);

 private:
  Result<std::vector<std::string>> Names() const;
  // A new file of `bytes` under a temporary name, synced.
  Result<std::string> WriteTemporary(std::string_view bytes);
  FileHandle folder_;
};

}  // namespace vorel::platform
