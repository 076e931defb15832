#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vorel::platform {

// Where the new content of a file being replaced goes. Every write is
// checked; after the first failure the sink refuses further writes.
class FileSink {
 public:
  explicit FileSink(int fd) : fd_(fd) {}
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;

  // Writes all of `bytes` (partial writes and EINTR are retried). False,
  // with the reason in `why`, on any failure (ENOSPC, EFBIG, EIO...).
  bool Write(std::string_view bytes, std::string* why = nullptr);
  std::uint64_t written() const { return written_; }

 private:
  int fd_;
  std::uint64_t written_ = 0;
  bool failed_ = false;
};

// Produces the new content into the sink; false (with a reason) aborts the
// replacement.
using ContentWriter = std::function<bool(FileSink& out, std::string* why)>;

// The temporary file a replacement of `path` writes: the path with "~" appended.
std::string TemporaryPathFor(const std::string& path);

// Replaces the content of the existing regular file `path` by what `write`
// produces, so that at every moment the file holds either its old or its
// new content:
//  - symbolic links are followed; the real file is replaced and the link kept;
//  - a file this process may not write, or whose permission bits allow
//    nobody to write it, is left alone (false, "Permission denied");
//  - the content goes to the path + "~" (an existing file of that name is
//    replaced), every write is checked, the data is flushed with fsync, the
//    temporary file gets the original's permission bits (and owner, when
//    the process may set it) and is then renamed over the original;
//  - any failure removes the temporary file, leaves the original byte for
//    byte as it was and returns false with the reason in `why`.
bool ReplaceFileContents(const std::string& path, const ContentWriter& write,
                         std::string* why = nullptr);

// Writes `bytes` as the whole content of `path` the same safe way. The file
// need not exist; a new one gets the permission bits 0666 less the umask.
bool WriteFileAtomically(const std::string& path, std::string_view bytes,
                         std::string* why = nullptr);

}  // namespace vorel::platform
