// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>

#include "base/error.h"

namespace vorel::config {

// Creates the folder `path` and any missing folders above it (mode 0700, as
// the base directory rules ask for per-user folders).
Result<void> MakeFolders(const std::string& path);

// Reads the regular file `path` whole into `bytes`, up to `maxBytes` (a longer
// file fails with EFBIG). `info` receives the opened file's status. A missing
// file is the error ENOENT.
Result<void> ReadFileBytes(const std::string& path, std::size_t maxBytes, std::string& bytes,
                           struct stat* info = nullptr);

}  // namespace vorel::config
