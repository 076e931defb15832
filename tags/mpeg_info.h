// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

#include "base/error.h"

namespace vorel::tags {

class FileReader;  // tags/file_reader.h

inline constexpr std::uint32_t NoXingFrames = 0xFFFFFFFFu;

// What the first MPEG audio frame and a Xing header behind it tell.
struct MpegInfo {
  std::uint32_t header = 0;  // first valid frame header, big-endian
  std::uint32_t xingFrames = NoXingFrames;
  bool isVbr = false;
  std::uint64_t fileSize = 0;   // the whole file, tags included
  std::uint64_t audioSize = 0;  // the file without its ID3v2 tag and ID3v1 block
};

bool IsValidFrameHeader(std::uint32_t header);

// Finds the first valid frame header within 204800 bytes behind a usable
// ID3v2 tag and reads a Xing header behind it. An error when the file cannot
// be read or holds no such header (Error::Code::NoMpegFrame); `fileSize` is
// set once the file is open.
Result<void> ReadMpegInfo(MpegInfo& info, const std::string& path);
// The same from a file already open (its bytes read once for every reader).
Result<void> ReadMpegInfo(MpegInfo& info, FileReader& file);

// These work on the record alone. Frame count, bitrate and length measure
// `audioSize`. A variable-bitrate record without a usable frame count has
// bitrate 0 and an empty length text.
double MpegVersion(const MpegInfo& info);  // 1, 2, 2.5 (0 for reserved)
int LayerNumber(const MpegInfo& info);     // 1, 2 or 3
int BitrateKbps(const MpegInfo& info);
int SampleRateHz(const MpegInfo& info);
std::uint64_t FrameCount(const MpegInfo& info);
std::uint64_t LengthSeconds(const MpegInfo& info);
std::string VersionText(const MpegInfo& info);   // "MPEG 1 Layer III"
std::string LengthText(const MpegInfo& info);    // "04:10", "03:00:00"
std::string ChannelModeText(const MpegInfo& info);  // "Joint Stereo"

}  // namespace vorel::tags
