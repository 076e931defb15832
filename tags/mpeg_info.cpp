// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/mpeg_info.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file_io.h"
#include "tags/file_reader.h"
#include "tags/tag_v1.h"
#include "tags/tag_v2.h"

namespace vorel::tags {

namespace {

// The first frame header is looked for at this many bytes behind the start
// of the audio, and no further.
constexpr std::uint64_t SearchWindow = 204800;
constexpr std::size_t FirstPiece = 4096;
constexpr std::size_t MaxPiece = 65536;

// Bitrates in kbit/s. Row: (lowest bit of the version ID) * 3 + (layer bits - 1),
// so rows 0-2 are MPEG 2 and 2.5 Layer III, II, I (ISO 13818-3, Layers II and
// III sharing one row) and rows 3-5 MPEG 1 Layer III, II, I (ISO 11172-3).
// Column: the bitrate index; 0 (free) and 15 (bad) are never valid.
constexpr std::array<std::array<int, 16>, 6> BitrateTable = {{
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
}};

// Sampling frequencies in Hz by version ID (00 MPEG 2.5, 01 reserved,
// 10 MPEG 2, 11 MPEG 1) and frequency index; index 3 is never valid.
constexpr std::array<std::array<int, 4>, 4> SampleRateTable = {{
    {11025, 12000, 8000, 0},
    {0, 0, 0, 0},
    {22050, 24000, 16000, 0},
    {44100, 48000, 32000, 0},
}};

constexpr std::array<double, 4> VersionNumbers = {2.5, 0, 2, 1};

constexpr std::array<const char*, 4> ChannelModeNames = {"Stereo", "Joint Stereo", "Dual Channel",
                                                         "Single Channel"};

unsigned VersionBits(std::uint32_t header) { return (header >> 19) & 3u; }
unsigned LayerBits(std::uint32_t header) { return (header >> 17) & 3u; }
unsigned BitrateIndex(std::uint32_t header) { return (header >> 12) & 15u; }
unsigned FrequencyIndex(std::uint32_t header) { return (header >> 10) & 3u; }
unsigned ChannelMode(std::uint32_t header) { return (header >> 6) & 3u; }
unsigned Emphasis(std::uint32_t header) { return header & 3u; }

bool IsMpeg1(std::uint32_t header) { return VersionBits(header) == 3; }

int TableBitrate(std::uint32_t header) {
  unsigned layer = LayerBits(header);
  if (layer == 0) return 0;
  unsigned row = (VersionBits(header) & 1u) * 3 + (layer - 1);
  return BitrateTable[row][BitrateIndex(header)];
}

// Bytes per frame = c * bitrate / frequency. A frame holds 384 samples in
// Layer I (12 slots of 4 bytes each per kbit/s and kHz: 48), 1152 in Layer II
// and in MPEG 1 Layer III (144), and 576 in MPEG 2 and 2.5 Layer III (72).
int FrameCoefficient(std::uint32_t header) {
  if (LayerBits(header) == 3) return 48;
  if (LayerBits(header) == 1 && !IsMpeg1(header)) return 72;
  return 144;
}

int SampleRate(std::uint32_t header) {
  return SampleRateTable[VersionBits(header)][FrequencyIndex(header)];
}

// Bytes of one frame, its padding slot included.
std::uint64_t FrameLength(std::uint32_t header) {
  const std::uint64_t bitrate = static_cast<std::uint64_t>(TableBitrate(header)) * 1000;
  const std::uint64_t frequency = static_cast<std::uint64_t>(SampleRate(header));
  const std::uint64_t padding = (header >> 9) & 1u;
  if (frequency == 0) return 0;
  if (LayerBits(header) == 3) return (12 * bitrate / frequency + padding) * 4;
  return static_cast<std::uint64_t>(FrameCoefficient(header)) * bitrate / frequency + padding;
}

// Side information between the frame header and the Xing header.
std::uint64_t SideInfoSize(std::uint32_t header) {
  bool mono = ChannelMode(header) == 3;
  if (IsMpeg1(header)) return mono ? 17 : 32;
  return mono ? 9 : 17;
}

std::uint32_t BigEndian32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

using platform::ReadAt;

// Size of the usable ID3v2 tag at the start of the file, 0 when there is none.
std::uint64_t UsableTagV2Size(FileReader& file, std::uint64_t fileSize) {
  std::array<unsigned char, 10> header{};
  std::uint64_t length = 0;
  if (!ReadTagV2Header(file, header, length).ok()) return 0;
  // Measured against the size this analysis works with, so the tag never
  // reaches past the end of the file.
  const std::uint64_t size = TagV2TotalSize(header, fileSize);
  return size <= fileSize ? size : 0;
}

bool HasTagV1Block(FileReader& file, std::uint64_t audioStart, std::uint64_t fileSize) {
  if (fileSize < audioStart + TagV1BlockSize) return false;
  unsigned char mark[3] = {};
  std::size_t got = 0;
  return file.ReadAt(mark, sizeof mark, fileSize - TagV1BlockSize, got) && got == sizeof mark &&
         mark[0] == 'T' && mark[1] == 'A' && mark[2] == 'G';
}

}  // namespace

bool IsValidFrameHeader(std::uint32_t header) {
  return (header & 0xFFE00000u) == 0xFFE00000u && VersionBits(header) != 1 &&
         LayerBits(header) != 0 && BitrateIndex(header) != 0 && BitrateIndex(header) != 15 &&
         FrequencyIndex(header) != 3 && Emphasis(header) != 2;
}

namespace {

// The first valid frame header among the positions 0 ... SearchWindow
// behind `audioStart`, each needing four bytes of the `available` ones: its
// position and header. The first frame nearly always sits right at the
// start, so the window is read in growing pieces, each overlapping the last
// by three bytes.
Result<bool> FindFirstFrame(FileReader& file, std::uint64_t audioStart, std::uint64_t available,
                            std::uint64_t& position, std::uint32_t& header) {
  const std::uint64_t limit = SearchWindow + 4 < available ? SearchWindow + 4 : available;
  std::unique_ptr<unsigned char[]> piece;
  std::size_t capacity = 0;
  std::size_t pieceSize = FirstPiece;
  std::uint64_t base = 0;
  while (base < limit) {
    const std::size_t want =
        static_cast<std::size_t>(limit - base < pieceSize ? limit - base : pieceSize);
    if (capacity < want) {
      piece.reset(new unsigned char[want]);
      capacity = want;
    }
    std::size_t bytes = 0;
    if (Result<void> read = file.ReadAt(piece.get(), want, audioStart + base, bytes); !read) {
      return read.error();
    }
    if (bytes < 4) break;
    for (std::size_t p = 0; p + 4 <= bytes; ++p) {
      if (IsValidFrameHeader(BigEndian32(piece.get() + p))) {
        position = base + p;
        header = BigEndian32(piece.get() + p);
        return true;
      }
    }
    if (bytes < want || base + bytes >= limit) break;
    base += bytes - 3;
    pieceSize = pieceSize * 4 < MaxPiece ? pieceSize * 4 : MaxPiece;
  }
  return false;
}

// The Xing or Info header that follows the side information of the first
// frame, at `frameAt`.
void ReadXingOrInfo(FileReader& file, std::uint64_t frameAt, MpegInfo& info) {
  const std::uint64_t xingOffset = frameAt + 4 + SideInfoSize(info.header);
  unsigned char xing[12] = {};
  std::size_t got = 0;
  const bool haveXing = file.ReadAt(xing, sizeof xing, xingOffset, got) && got == sizeof xing;
  if (haveXing && std::memcmp(xing, "Xing", 4) == 0) {
    info.isVbr = true;
    if (BigEndian32(xing + 4) & 1u) info.xingFrames = BigEndian32(xing + 8);
  } else if (haveXing && std::memcmp(xing, "Info", 4) == 0) {
    // An "Info" header is not a Xing header, and the stream stays constant,
    // but the encoder gives its frame whatever bitrate holds it (24 kbit/s
    // in front of a 16 kbit/s stream at 8000 Hz): the stream's own header is
    // that of the next frame, when it is one of the same stream.
    unsigned char next[4] = {};
    const std::uint64_t nextOffset = frameAt + FrameLength(info.header);
    if (file.ReadAt(next, sizeof next, nextOffset, got) && got == sizeof next) {
      const std::uint32_t word = BigEndian32(next);
      if (IsValidFrameHeader(word) && (word & 0xFFFE0C00u) == (info.header & 0xFFFE0C00u)) {
        info.header = word;
      }
    }
  }
}

}  // namespace

Result<void> ReadMpegInfo(MpegInfo& info, const std::string& path) {
  info = MpegInfo{};
  FileReader file;
  if (Result<void> opened = file.Open(path); !opened) return opened;
  return ReadMpegInfo(info, file);
}

Result<void> ReadMpegInfo(MpegInfo& info, FileReader& file) {
  info = MpegInfo{};
  info.fileSize = file.Size();

  // The audio starts behind a usable ID3v2 tag, so that cover art of any size
  // does not hide it and no sync pattern inside the tag is taken for a frame.
  const std::uint64_t audioStart = UsableTagV2Size(file, info.fileSize);
  info.audioSize = info.fileSize - audioStart;
  if (HasTagV1Block(file, audioStart, info.fileSize)) info.audioSize -= TagV1BlockSize;

  std::uint64_t position = 0;
  Result<bool> found = FindFirstFrame(file, audioStart, info.fileSize - audioStart, position, info.header);
  if (!found) return found.error();
  if (!*found) return Error::Of(Error::Code::NoMpegFrame);
  ReadXingOrInfo(file, audioStart + position, info);
  return {};
}

double MpegVersion(const MpegInfo& info) { return VersionNumbers[VersionBits(info.header)]; }

int LayerNumber(const MpegInfo& info) { return 4 - static_cast<int>(LayerBits(info.header)); }

int SampleRateHz(const MpegInfo& info) {
  return SampleRateTable[VersionBits(info.header)][FrequencyIndex(info.header)];
}

std::uint64_t FrameCount(const MpegInfo& info) {
  if (info.isVbr) return info.xingFrames;
  const int bitrate = TableBitrate(info.header);
  const int frequency = SampleRateHz(info);
  if (bitrate <= 0 || frequency <= 0) return 0;
  // Average frame length in bytes, in single precision as the players compute it.
  const float length =
      static_cast<float>(FrameCoefficient(info.header) * (1000.0 * bitrate / frequency));
  return static_cast<std::uint64_t>(static_cast<double>(info.audioSize) / length);
}

int BitrateKbps(const MpegInfo& info) {
  if (!info.isVbr) return TableBitrate(info.header);
  // No frame count, or one the file cannot hold, gives no bitrate.
  const std::uint64_t frames = FrameCount(info);
  const int frequency = SampleRateHz(info);
  if (frames == 0 || frames == NoXingFrames || frequency <= 0) return 0;
  const float average = static_cast<float>(static_cast<double>(info.audioSize) / frames);
  const double kbps =
      static_cast<double>(frequency) * average / (1000.0 * FrameCoefficient(info.header));
  if (kbps < 1) return 0;
  // A frame count far too small for the file (one frame of a gigabyte) gives
  // a bitrate past what an int holds; converting that would be undefined.
  return kbps < static_cast<double>(INT_MAX) ? static_cast<int>(kbps) : INT_MAX;
}

std::uint64_t LengthSeconds(const MpegInfo& info) {
  const int bitrate = BitrateKbps(info);
  if (bitrate <= 0) return 0;
  return (info.audioSize * 8 / 1000) / static_cast<std::uint64_t>(bitrate);
}

std::string VersionText(const MpegInfo& info) {
  // The numbers of VersionNumbers as "%g" writes them.
  constexpr std::array<std::string_view, 4> VersionNames = {"2.5", "0", "2", "1"};
  const int layer = LayerNumber(info);
  std::string text = "MPEG ";
  text += VersionNames[VersionBits(info.header)];
  text += " Layer ";
  text += layer == 1   ? "I"
          : layer == 2 ? "II"
          : layer == 3 ? "III"
                       : "";
  return text;
}

namespace {

// The number with a 0 in front when it has one digit ("%02llu").
void AppendTwoDigits(std::string& text, std::uint64_t n) {
  if (n < 10) text += '0';
  text += std::to_string(n);
}

}  // namespace

std::string LengthText(const MpegInfo& info) {
  // Without a usable bitrate there is no length to show.
  if (BitrateKbps(info) <= 0) return {};
  const std::uint64_t s = LengthSeconds(info);
  const std::uint64_t m = s / 60;
  const std::uint64_t h = m / 60;
  std::string text;
  if (h > 0) {
    AppendTwoDigits(text, h);
    text += ':';
    AppendTwoDigits(text, m % 60);
  } else {
    AppendTwoDigits(text, m);
  }
  text += ':';
  AppendTwoDigits(text, s % 60);
  return text;
}

std::string ChannelModeText(const MpegInfo& info) {
  return ChannelModeNames[ChannelMode(info.header)];
}

}  // namespace vorel::tags
