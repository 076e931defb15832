// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "platform/folder_listing.h"

namespace vorel::ui {

// A recursive listing of a folder tree, shared by the job that lists it on
// the folder panel's runner and the window thread. The job writes the
// listing members; the window reads the result once the job has posted its
// end, and the count of files found (progress.files) while it runs.
struct TreeListing {
  std::string folder;
  bool moveFocus = true;    // the list takes the focus when the result is shown
  platform::ListingProgress progress;
  platform::FolderListing result;
  bool listed = false;
  Error why;  // when not listed
};

}  // namespace vorel::ui
