// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QThread>

#include <memory>
#include <string>

#include "platform/folder_listing.h"

namespace vorel::ui {

// A recursive listing of a folder tree on its own thread. The thread reads
// and writes only this record's listing members; the window reads the
// result once the thread has finished. Releasing the record cancels the
// listing and joins its thread.
struct TreeListing {
  std::string folder;
  bool moveFocus = true;    // the list takes the focus when the result is shown
  platform::ListingProgress progress;
  platform::FolderListing result;
  bool listed = false;
  Error why;  // when not listed
  std::unique_ptr<QThread> thread;

  ~TreeListing() {
    progress.cancel = true;
    if (thread) thread->wait();
  }
};

}  // namespace vorel::ui
