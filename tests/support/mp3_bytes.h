// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Small MP3 files built from bytes: MPEG frames, an ID3v1.1 block and an
// ID3v2.3 tag of text frames.

#include <string>
#include <utility>
#include <vector>

namespace vorel::testsupport {

// `count` MPEG 1 Layer III frames of 128 kbit/s, 44100 Hz, stereo: 417
// bytes each, the header FF FB 90 00 and zeros.
std::string MpegFrames(int count);

// The fields of an ID3v1.1 block as bytes (CP1251 in real files); longer
// texts are cut to their field.
struct V1Fields {
  std::string title, artist, album, year, comment;
  int track = 0;
  int genre = 255;  // no genre
};

// The 128-byte ID3v1.1 block: the track number in byte 126 behind a zero.
std::string Id3v1Block(const V1Fields& fields);

// An ID3v2.3 tag of text frames (ID, text in encoding 0); "COMM" gets the
// language "eng" and an empty description. `padding` zero bytes follow the
// frames inside the tag.
std::string Id3v23Tag(const std::vector<std::pair<std::string, std::string>>& frames,
                      std::size_t padding = 0);

}  // namespace vorel::testsupport
