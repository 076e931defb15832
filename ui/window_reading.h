// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "jobs/tag_cache.h"
#include "tags/eight_bit.h"

namespace vorel::ui {

// How the window reads tags: the read options its settings page chose and
// the tag cache that its file list, previews, runs and undo share. The
// window owns it and hands it to the panels that read; every read and every
// run gets the options as they are at its start (Reading()).
class WindowReading {
 public:
  jobs::TagReading Reading() { return jobs::TagReading{options_, cache_}; }
  const tags::ReadOptions& Options() const { return options_; }
  // New options apply from the next read; what the cache kept was read
  // under the old ones and goes.
  void SetOptions(const tags::ReadOptions& options) {
    options_ = options;
    cache_.Clear();
  }
  jobs::TagCache& Cache() { return cache_; }

 private:
  tags::ReadOptions options_;
  jobs::TagCache cache_;
};

}  // namespace vorel::ui
