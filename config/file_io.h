#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace vorel::config {

// Replaces the content of the file `path` by `bytes` so that the file holds
// either its old content or the whole new one, whatever happens meanwhile
// (a crash, a full disk): the bytes go to a temporary file in the same folder,
// which is flushed to the disk and then renamed over the file. The file keeps
// its permission bits; a symbolic link keeps pointing where it did. A file this
// process may not write is not replaced. On failure the temporary file is
// removed, the old file is untouched and `why` receives the reason.
bool ReplaceFileContents(const std::string& path, std::string_view bytes,
                         std::string* why = nullptr);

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
