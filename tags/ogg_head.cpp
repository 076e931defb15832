// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/ogg_head.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>

namespace vorel::tags {

// Turns down a folder or a pipe by its stat result before opening, since opening a pipe for
// reading could block until a writer comes. A shorter file still yields a head, with `complete`
// false and version 0.
std::optional<OggHead> ReadOggHead(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  OggHead head;
  head.fileSize = static_cast<std::uint64_t>(st.st_size);
  unsigned char bytes[5] = {};
  std::size_t got = 0;
  // One read may deliver fewer bytes than asked, so reading goes on until five are in.
  while (got < sizeof bytes) {
    const ssize_t n = ::read(fd, bytes + got, sizeof bytes - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  for (std::size_t i = 0; i < 4 && i < got && bytes[i] != 0; ++i) {
    head.capture += static_cast<char>(bytes[i]);
  }
  head.complete = got == sizeof bytes;
  if (head.complete) head.version = static_cast<signed char>(bytes[4]);
  return head;
}

}  // namespace vorel::tags
