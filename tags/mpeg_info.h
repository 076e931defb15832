#pragma once

#include <cstdint>
#include <string>

namespace vorel::tags {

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
bool ReadMpegInfo(MpegInfo& info, const std::string& path, std::string* why = nullptr);

double MpegVersion(const MpegInfo& info);  // 1, 2, 2.5 (0 for reserved)
int LayerNumber(const MpegInfo& info);     // 1, 2 or 3
int BitrateKbps(const MpegInfo& info);
int SampleRateHz(const MpegInfo& info);
std::uint64_t FrameCount(const MpegInfo& info);
std::uint64_t LengthSeconds(const MpegInfo& info);
std::string VersionText(const MpegInfo& info);
std::string LengthText(const MpegInfo& info);
std::string ChannelModeText(const MpegInfo& info);

}  // namespace vorel::tags
