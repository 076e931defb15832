// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "jobs/file_list.h"
#include "platform/folder_listing.h"

namespace vorel::ui {

// A recursive listing of a folder tree, shared by the job that lists it on
// the folder panel's runner and the window thread. The job writes the
// listing members; the window reads the result once the job has posted its
// end, and the count of files found (progress.files) while it runs. The
// job makes the list's entries itself and finds the entry to select again,
// so the window only takes them.
struct TreeListing {
  std::string folder;
  bool moveFocus = true;    // the list takes the focus when the result is shown
  std::optional<std::string> focusedFile;  // FocusedFile as the listing began
  platform::ListingProgress progress;
  bool listed = false;
  Error why;  // when not listed
  // When listed: the up entry, then every file.
  std::vector<jobs::FileListEntry> entries;
  // The entry named like `focusedFile` (without regard to letter case).
  std::optional<std::size_t> focusEntry;
};

}  // namespace vorel::ui
