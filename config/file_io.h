// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>

namespace vorel::config {

// Creates the folder `path` and any missing folders above it (mode 0700, as
// the base directory rules ask for per-user folders).
bool MakeFolders(const std::string& path, std::string* why = nullptr);

// How a read of a whole file ended.
enum class ReadResult { Read, Missing, Failed };

// Reads the regular file `path` whole into `bytes`, up to `maxBytes` (a longer
// file fails). `info` receives the opened file's status. Missing: there is no
// such file. Failed: `why` receives the reason.
ReadResult ReadFileBytes(const std::string& path, std::size_t maxBytes, std::string& bytes,
                         struct stat* info = nullptr, std::string* why = nullptr);

}  // namespace vorel::config
