// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/mpeg_info.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>

#include "tags/v1_test_files.h"
#include "support/outcome.h"

namespace vorel::tags {
namespace {

using testsupport::FileSize;
using testing::ResizeFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

// Frame headers used below (bit 31 first in the file).
constexpr std::uint32_t Mpeg1L3_128_44k_Joint = 0xFFFB9064;
// Bits 7 and 6 hold the channel mode. The low byte 0xC4 sets both, which is mode 3, a single
// channel; Mp3::Write tests the same two bits to place the Xing header.
constexpr std::uint32_t Mpeg1L3_128_44k_Mono = 0xFFFB90C4;
constexpr std::uint32_t Mpeg1L3_192_44k_Stereo = 0xFFFBB004;
constexpr std::uint32_t Mpeg2L3_80_22k_Mono = 0xFFF390C0;
constexpr std::uint32_t Mpeg2L3_80_22k_Stereo = 0xFFF39000;
// Bit 20 is clear in MPEG 2.5 words, so the sync is the upper eleven bits. A search for twelve set
// bits would miss this frame.
constexpr std::uint32_t Mpeg25L3_64_12k_Stereo = 0xFFE38400;
constexpr std::uint32_t Mpeg1L1_448_44k_Dual = 0xFFFFE080;
constexpr std::uint32_t Mpeg1L1_448_48k_Dual = 0xFFFFE480;
constexpr std::uint32_t Mpeg1L2_256_32k_Joint = 0xFFFDC840;

// Writes the highest byte first, as frame headers and Xing numbers are stored: 0xFFFB9064 becomes
// FF FB 90 64.
std::string Word(std::uint32_t w) {
  return {static_cast<char>(w >> 24), static_cast<char>(w >> 16), static_cast<char>(w >> 8),
          static_cast<char>(w)};
}

// A version 3 ID3v2 tag of `bodySize` bytes behind its header; `body` starts it.
std::string TagV2(std::uint32_t bodySize, std::string body = {}, char version = 3) {
  std::string tag = "ID3";
  tag += version;
  tag += '\0';
  tag += '\0';
  // ID3v2 stores the size in four bytes of seven bits, so that no size byte can look like a sync
  // byte. For 300 * 1024 = 307200 this gives 00 12 60 00. The ten header bytes are not counted.
  for (int shift : {21, 14, 7, 0}) tag += static_cast<char>((bodySize >> shift) & 0x7F);
  // A shorter body is padded with zeros and a longer one cut, so the result is 10 + bodySize bytes
  // long whatever body holds.
  body.resize(bodySize, '\0');
  return tag + body;
}

struct Xing {
  // Bit 0 says that the frame count is there. Mp3::Write writes the count even when the bit is
  // clear, so flags 0x0E with 10000 frames checks that the reader obeys the bit.
  std::uint32_t flags;
  std::uint32_t frames;
  const char* magic = "Xing";
};

// An MP3 file: `lead` bytes (a tag or junk), the frame header `gap` bytes
// behind them, an optional Xing header after the side information, zeros up
// to `size` bytes in all, and an ID3v1 block at the end when asked.
struct Mp3 {
  std::string lead;
  std::uint64_t gap = 0;
  std::uint32_t header = Mpeg1L3_128_44k_Joint;
  std::optional<Xing> xing;
  // The size of the finished file, with the tag, the gap and the ID3v1 block counted in. The
  // default 0 gives an empty file, and with WithTagV1 it must be at least 128 or the subtraction
  // in Write wraps.
  std::uint64_t size = 0;
  bool tagV1 = false;

  // The setters return the object itself, so a table row can be written as one chain on a
  // temporary, which the row then copies.
  Mp3& Lead(std::string bytes) {
    lead = std::move(bytes);
    return *this;
  }
  Mp3& Gap(std::uint64_t bytes) {
    gap = bytes;
    return *this;
  }
  Mp3& Header(std::uint32_t word) {
    header = word;
    return *this;
  }
  Mp3& WithXing(std::uint32_t flags, std::uint32_t frames, const char* magic = "Xing") {
    xing = Xing{flags, frames, magic};
    return *this;
  }
  Mp3& Size(std::uint64_t bytes) {
    size = bytes;
    return *this;
  }
  Mp3& WithTagV1() {
    tagV1 = true;
    return *this;
  }

  void Write(const std::string& path) const {
    std::string bytes = lead + std::string(gap, '\0') + Word(header);
    if (xing) {
      // Version bits 3 mean MPEG 1. The other versions have shorter side information.
      bool mpeg1 = ((header >> 19) & 3) == 3;
      bool mono = ((header >> 6) & 3) == 3;
      // The Xing header stands behind the four header bytes and the side information: at byte 36
      // of an MPEG 1 stereo frame, 21 for MPEG 1 mono or MPEG 2 stereo, and 13 for MPEG 2 mono.
      std::size_t side = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
      bytes += std::string(side, '\0') + xing->magic + Word(xing->flags) + Word(xing->frames);
    }
    WriteFile(path, bytes);
    // This can also cut what was just written: Size(3) leaves three of the four header bytes. Room
    // for the ID3v1 block is kept back here because it is appended afterwards.
    ResizeFile(path, size - (tagV1 ? 128 : 0));
    // An ID3v1 block is the last 128 bytes of a file, 3 for the mark and 125 behind it, so it has
    // to come after the resize.
    if (tagV1) {
      std::ofstream out(path, std::ios::binary | std::ios::app);
      out << "TAG" << std::string(125, '\0');
    }
  }
};

TEST(MpegHeader, Validity) {
  struct Row {
    const char* name;
    std::uint32_t header;
    bool valid;
  };
  // The invalid rows, apart from the zero word, change one field of the first header, so that a
  // failure points to one check. For example 0xFFFB9C64 differs from it just in the frequency
  // bits.
  const Row rows[] = {
      {"MPEG 1 Layer III", 0xFFFB9064, true},
      {"MPEG 2.5", Mpeg25L3_64_12k_Stereo, true},
      {"emphasis 2", 0xFFFB9066, false},
      {"emphasis 3 is allowed", 0xFFFB9067, true},
      {"bitrate index 15", 0xFFFBF064, false},
      {"free bitrate", 0xFFFB0064, false},
      {"frequency index 3", 0xFFFB9C64, false},
      {"reserved version", 0xFFEB9064, false},
      {"reserved layer", 0xFFF99064, false},
      {"one sync bit missing", 0xFFDB9064, false},
      {"zero", 0, false},
  };
  for (const Row& row : rows) EXPECT_EQ(IsValidFrameHeader(row.header), row.valid) << row.name;
}

TEST(MpegHeader, FieldsAndTexts) {
  struct Row {
    std::uint32_t header;
    const char* version;
    double number;
    int layer, kbps, hz;
    const char* mode;
  };
  const Row rows[] = {
      {Mpeg1L3_128_44k_Joint, "MPEG 1 Layer III", 1, 3, 128, 44100, "Joint Stereo"},
      {Mpeg2L3_80_22k_Mono, "MPEG 2 Layer III", 2, 3, 80, 22050, "Single Channel"},
      {Mpeg1L1_448_44k_Dual, "MPEG 1 Layer I", 1, 1, 448, 44100, "Dual Channel"},
      {Mpeg1L2_256_32k_Joint, "MPEG 1 Layer II", 1, 2, 256, 32000, "Joint Stereo"},
      {Mpeg25L3_64_12k_Stereo, "MPEG 2.5 Layer III", 2.5, 3, 64, 12000, "Stereo"},
      {0xFFE38000, "MPEG 2.5 Layer III", 2.5, 3, 64, 11025, "Stereo"},
      {0xFFE38800, "MPEG 2.5 Layer III", 2.5, 3, 64, 8000, "Stereo"},
      {0xFFF5E000, "MPEG 2 Layer II", 2, 2, 160, 22050, "Stereo"},
      {0xFFF7E000, "MPEG 2 Layer I", 2, 1, 256, 22050, "Stereo"},
  };
  for (const Row& row : rows) {
    MpegInfo info;
    info.header = row.header;
    ASSERT_TRUE(IsValidFrameHeader(row.header)) << row.version;
    EXPECT_EQ(VersionText(info), row.version);
    EXPECT_EQ(MpegVersion(info), row.number) << row.version;
    EXPECT_EQ(LayerNumber(info), row.layer) << row.version;
    EXPECT_EQ(BitrateKbps(info), row.kbps) << row.version;
    EXPECT_EQ(SampleRateHz(info), row.hz) << row.version;
    EXPECT_EQ(ChannelModeText(info), row.mode) << row.version;
  }
}

TEST(MpegHeader, LengthTextGivesHoursPastTheHourAndTwoDigitsAtLeast) {
  const struct {
    std::uint64_t seconds;
    const char* text;
  } rows[] = {
      {0, "00:00"},       {9, "00:09"},          {61, "01:01"},          {3599, "59:59"},
      {3600, "01:00:00"}, {36061, "10:01:01"}, {360000, "100:00:00"},
  };
  // At 128 kbit/s a second takes 128 * 1000 / 8 = 16000 bytes, so each size below is a whole
  // number of seconds and no rounding blurs the text.
  for (const auto& row : rows) {
    MpegInfo info;
    info.header = Mpeg1L3_128_44k_Joint;  // 16000 bytes a second
    info.audioSize = info.fileSize = row.seconds * 16000;
    ASSERT_EQ(LengthSeconds(info), row.seconds);
    EXPECT_EQ(LengthText(info), row.text) << row.seconds;
  }
}

TEST(MpegHeader, DerivedValuesNeverDivideByZero) {
  MpegInfo info;  // no header at all
  EXPECT_EQ(BitrateKbps(info), 0);
  EXPECT_EQ(FrameCount(info), 0u);
  EXPECT_EQ(LengthSeconds(info), 0u);
  EXPECT_EQ(LengthText(info), "");
  info.header = Mpeg1L3_128_44k_Joint;
  // With a valid header the constant bitrate would be 128. The VBR flag makes the frame count
  // decide instead, and a count of 0 must give an unknown bitrate and an empty text, not a
  // division by zero.
  info.isVbr = true;
  info.xingFrames = 0;
  info.audioSize = info.fileSize = 1000000;
  EXPECT_EQ(BitrateKbps(info), 0);
  EXPECT_EQ(LengthText(info), "");
}

TEST(MpegHeader, VbrBitrateOfTooFewFramesStaysInRange) {
  // MPEG 1 Layer I at 48000 Hz: one frame said to fill four gigabytes gives
  // 48000 * 4 * 10^9 / 48000 = 4 * 10^9 kbit/s, more than an int holds.
  MpegInfo info;
  info.header = Mpeg1L1_448_48k_Dual;
  ASSERT_TRUE(IsValidFrameHeader(info.header));
  ASSERT_EQ(SampleRateHz(info), 48000);
  info.isVbr = true;
  // The frame lasts 384 / 48000 = 0.008 seconds, so the length rounds down to 0. The text is still
  // "00:00" and not empty, since the bitrate is known.
  info.xingFrames = 1;
  info.audioSize = info.fileSize = 4000000000u;
  EXPECT_EQ(BitrateKbps(info), INT_MAX);
  EXPECT_EQ(LengthSeconds(info), 0u);
  EXPECT_EQ(LengthText(info), "00:00");
}

class MpegFiles : public ::testing::Test {
 protected:
  // path is built from folder, and members are initialized in the order of their declaration, so
  // folder has to stay first.
  TempFolder folder;
  std::string path = folder / "a.mp3";
};

// The stream properties of whole files, from the frame search to the texts.
TEST_F(MpegFiles, StreamProperties) {
  struct Row {
    const char* name;
    Mp3 file;
    std::uint32_t header;
    bool vbr;
    // For a constant bitrate this is the audio size over the exact frame length, rounded down: 144
    // * 128000 / 44100 = 417.96 bytes, and 4000000 / 417.96 gives 9570. For VBR it is the Xing
    // count as stored, even an impossible one.
    std::uint64_t frames;
    // For VBR it comes from the playing time: 10000 * 1152 / 44100 = 261.2 seconds for 5000000
    // bytes is 153.1 kbit/s, cut to 153. It is 0 where the count is missing, zero or far too large
    // for the file.
    int kbps;
    // The length follows from the bitrate after it was cut to a whole number. MPEG 2 VBR shows it:
    // 2000000 bytes at 61 kbit/s are 262 seconds, 04:22, while the frames alone would give 261.
    const char* length;
  };
  // Junk between the tag and the first frame still counts as audio: the frame at offset 204800
  // yields the same 9570 frames as a file that starts with it. The tag and the ID3v1 block do not
  // count, so their rows add those bytes to the size to keep the expected values equal.
  const Row rows[] = {
      {"CBR 4,000,000 bytes", Mp3().Size(4000000), Mpeg1L3_128_44k_Joint, false, 9570, 128,
       "04:10"},
      {"CBR 172.8 million bytes", Mp3().Size(172800000), Mpeg1L3_128_44k_Joint, false, 413437, 128,
       "03:00:00"},
      {"VBR with 10,000 frames", Mp3().WithXing(0x0F, 10000).Size(5000000), Mpeg1L3_128_44k_Joint,
       true, 10000, 153, "04:21"},
      {"VBR mono: Xing behind 17 bytes of side information",
       Mp3().Header(Mpeg1L3_128_44k_Mono).WithXing(0x01, 10000).Size(5000000), Mpeg1L3_128_44k_Mono,
       true, 10000, 153, "04:21"},
      {"Xing without a frame count", Mp3().WithXing(0x0E, 10000).Size(5000000),
       Mpeg1L3_128_44k_Joint, true, NoXingFrames, 0, ""},
      {"Xing frame count 0", Mp3().WithXing(0x01, 0).Size(5000000), Mpeg1L3_128_44k_Joint, true, 0,
       0, ""},
      {"Xing frame count the file cannot hold", Mp3().WithXing(0x01, 4000000000u).Size(50000),
       Mpeg1L3_128_44k_Joint, true, 4000000000u, 0, ""},
      {"Info header is not Xing", Mp3().WithXing(0x01, 10000, "Info").Size(4000000),
       Mpeg1L3_128_44k_Joint, false, 9570, 128, "04:10"},
      // MPEG 2 Layer III frames hold 576 samples: 72 * bitrate / frequency bytes.
      {"MPEG 2 CBR", Mp3().Header(Mpeg2L3_80_22k_Stereo).Size(2000000), Mpeg2L3_80_22k_Stereo,
       false, 7656, 80, "03:20"},
      {"MPEG 2 VBR", Mp3().Header(Mpeg2L3_80_22k_Stereo).WithXing(0x01, 10000).Size(2000000),
       Mpeg2L3_80_22k_Stereo, true, 10000, 61, "04:22"},
      {"MPEG 2.5 CBR", Mp3().Header(Mpeg25L3_64_12k_Stereo).Size(1200000), Mpeg25L3_64_12k_Stereo,
       false, 3125, 64, "02:30"},
      // Layer I frames hold 384 samples in 4-byte slots: 48 * bitrate / frequency bytes.
      {"Layer I CBR", Mp3().Header(Mpeg1L1_448_44k_Dual).Size(5600000), Mpeg1L1_448_44k_Dual, false,
       11484, 448, "01:40"},
      {"Layer I VBR", Mp3().Header(Mpeg1L1_448_48k_Dual).WithXing(0x01, 10000).Size(4480000),
       Mpeg1L1_448_48k_Dual, true, 10000, 448, "01:20"},
      {"invalid words before the frame are skipped",
       Mp3().Lead(Word(0xFFFB9066) + Word(0xFFFBF064) + Word(0xFFFB9C64)).Size(4000012),
       Mpeg1L3_128_44k_Joint, false, 9570, 128, "04:10"},
      {"frame at offset 204800 is found", Mp3().Gap(204800).Size(4000000), Mpeg1L3_128_44k_Joint,
       false, 9570, 128, "04:10"},
      // The window is read in pieces of 4096, 16384, 65536 ... bytes that
      // overlap by three; these frames begin where only the next piece holds
      // their four bytes.
      {"frame across the first two reads", Mp3().Gap(4093).Size(4000000), Mpeg1L3_128_44k_Joint,
       false, 9570, 128, "04:10"},
      {"frame across the second and third reads", Mp3().Gap(20474).Size(4000000),
       Mpeg1L3_128_44k_Joint, false, 9570, 128, "04:10"},
      {"frame in the last four bytes", Mp3().Gap(996).Size(1000), Mpeg1L3_128_44k_Joint, false, 2,
       128, "00:00"},
      // The audio starts behind the ID3v2 tag and ends before the ID3v1 block.
      {"300 KiB ID3v2 tag and an ID3v1 block",
       Mp3().Lead(TagV2(300 * 1024)).Size(300 * 1024 + 10 + 4000000 + 128).WithTagV1(),
       Mpeg1L3_128_44k_Joint, false, 9570, 128, "04:10"},
      {"window counts from the end of the tag",
       Mp3().Lead(TagV2(1000)).Gap(204800).Size(1010 + 4000000), Mpeg1L3_128_44k_Joint, false, 9570,
       128, "04:10"},
      {"a sync pattern inside the tag is not a frame",
       Mp3()
           .Lead(TagV2(5000, "\xFF\xFB\x90\x64"))
           .Header(Mpeg1L3_192_44k_Stereo)
           .Size(5010 + 3000000),
       Mpeg1L3_192_44k_Stereo, false, 4785, 192, "02:05"},
      {"VBR behind a tag and before an ID3v1 block",
       Mp3().Lead(TagV2(70000)).WithXing(0x01, 10000).Size(70010 + 5000000 + 128).WithTagV1(),
       Mpeg1L3_128_44k_Joint, true, 10000, 153, "04:21"},
  };
  for (const Row& row : rows) {
    row.file.Write(path);
    MpegInfo info;
    Error why;
    ASSERT_TRUE(testsupport::Done(ReadMpegInfo(info, path), &why)) << row.name << ": " << why;
    // fileSize is the whole file with its tags, unlike the size behind the bitrate and the length.
    EXPECT_EQ(info.fileSize, row.file.size) << row.name;
    EXPECT_EQ(info.header, row.header) << row.name;
    EXPECT_EQ(info.isVbr, row.vbr) << row.name;
    EXPECT_EQ(FrameCount(info), row.frames) << row.name;
    EXPECT_EQ(BitrateKbps(info), row.kbps) << row.name;
    EXPECT_EQ(LengthText(info), row.length) << row.name;
  }
}

TEST_F(MpegFiles, NoFrameWithinTheWindow) {
  struct Row {
    const char* name;
    Mp3 file;
  };
  // Offset 204800 is the last one accepted, measured from the end of the tag if there is one.
  // These rows go one byte beyond it, or leave too few bytes for a header.
  const Row rows[] = {
      {"frame at offset 204801", Mp3().Gap(204801).Size(1000000)},
      {"frame 204801 bytes behind a tag", Mp3().Lead(TagV2(100)).Gap(204801).Size(1000000)},
      {"three bytes of a header at the end", Mp3().Gap(0).Size(3)},
  };
  for (const Row& row : rows) {
    row.file.Write(path);
    MpegInfo info;
    EXPECT_FALSE(ReadMpegInfo(info, path)) << row.name;
    // The file size must be filled in even when the search fails.
    EXPECT_EQ(info.fileSize, row.file.size) << row.name;
  }
}

TEST_F(MpegFiles, UnusableTagIsSearchedAsAudio) {
  struct Row {
    const char* name;
    std::string lead;
  };
  // Neither tag can be skipped, so the search starts at byte 0 and finds the
  // sync pattern at byte 10, inside the would-be tag.
  const std::string sync = Word(Mpeg1L3_128_44k_Joint);
  // The first tag claims 0x0FFFFFFF bytes in a file of 3000. Its literal contains NUL bytes, so
  // the length 10 is passed along; without it the string would end after the version byte.
  const Row rows[] = {
      {"tag larger than the file", std::string("ID3\x03\0\0\x7F\x7F\x7F\x7F", 10) + sync},
      {"version 1 tag", TagV2(100, sync, 1)},
  };
  for (const Row& row : rows) {
    // The true frame has another bitrate and lies behind the false one, so the header found tells
    // where the search began.
    Mp3().Lead(row.lead).Header(Mpeg1L3_192_44k_Stereo).Size(3000).Write(path);
    MpegInfo info;
    ASSERT_TRUE(ReadMpegInfo(info, path)) << row.name;
    EXPECT_EQ(info.header, Mpeg1L3_128_44k_Joint) << row.name;
    // Nothing is taken off for a tag that was not accepted, so the audio is the whole file.
    EXPECT_EQ(info.audioSize, 3000u) << row.name;
  }
}

TEST_F(MpegFiles, BadInput) {
  // The sizes lie around the ten bytes of an ID3v2 header and the 128 of an ID3v1 block, where a
  // read or a subtraction could run past the start or the end of the file.
  for (std::size_t size : {0, 1, 9, 10, 127, 128}) {
    WriteFile(path, std::string(size, '\0'));
    MpegInfo info;
    Error why;
    EXPECT_FALSE(testsupport::Done(ReadMpegInfo(info, path), &why)) << size;
    EXPECT_EQ(info.fileSize, size);
    EXPECT_FALSE(why.empty());
  }
  // Only the ID3v2 header and nothing behind it.
  WriteFile(path, TagV2(0));
  MpegInfo info;
  EXPECT_FALSE(ReadMpegInfo(info, path));

  Error why;
  EXPECT_FALSE(testsupport::Done(ReadMpegInfo(info, folder.path()), &why));
  EXPECT_EQ(why.System(), EISDIR);
  EXPECT_FALSE(testsupport::Done(ReadMpegInfo(info, (folder / "missing.mp3")), &why));
  EXPECT_EQ(why.System(), ENOENT);
  // A device that never reports an end of file has to be refused rather than searched.
  EXPECT_FALSE(testsupport::Done(ReadMpegInfo(info, "/dev/zero"), &why));

  Mp3().Size(4000000).Write(path);
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  // The folder must be open to other users, or the denial would come from the folder and not from
  // the file's own mode.
  ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
  // Root passes over permission bits, so the denial can be seen only by a process without
  // privileges.
  EXPECT_AS_UNPRIVILEGED(([&] {
    MpegInfo denied;
    Error reason;
    return !testsupport::Done(ReadMpegInfo(denied, path), &reason) && reason.System() == EACCES;
  }));
}

}  // namespace
}  // namespace vorel::tags
