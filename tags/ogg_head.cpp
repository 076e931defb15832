// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/ogg_head.h"

#include <fcntl.h>

#include <cstddef>

#include "platform/file_io.h"

namespace vorel::tags {

Result<OggHead> ReadOggHead(const std::string& path) {
  platform::FileHandle file;
  OggHead head;
  if (Result<void> opened = platform::OpenRegularFile(path, O_RDONLY, file, head.fileSize); !opened) {
    return opened.error();
  }
  unsigned char bytes[5] = {};
  std::size_t got = 0;
  // A read error leaves the head incomplete, as a file shorter than five bytes.
  if (!platform::ReadAt(file.fd(), bytes, sizeof bytes, 0, got)) got = 0;
  for (std::size_t i = 0; i < 4 && i < got && bytes[i] != 0; ++i) {
    head.capture += static_cast<char>(bytes[i]);
  }
  head.complete = got == sizeof bytes;
  if (head.complete) head.version = static_cast<signed char>(bytes[4]);
  return head;
}

}  // namespace vorel::tags
