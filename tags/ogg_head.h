// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

#include "base/error.h"

namespace vorel::tags {

// The start of an Ogg file as the file's properties show it.
struct OggHead {
  std::uint64_t fileSize = 0;
  std::string capture;   // the first four bytes, up to a NUL ("OggS")
  int version = 0;       // the fifth byte, the stream structure version, signed
  bool complete = false; // the file holds all five bytes
};

// Reads the size and the first five bytes of a regular file; the reason
// for anything else (a folder, a pipe) or a file that cannot be opened.
Result<OggHead> ReadOggHead(const std::string& path);

}  // namespace vorel::tags
