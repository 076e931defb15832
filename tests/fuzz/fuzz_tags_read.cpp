// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the readers of both tags and of the MPEG stream,
// from memory and as a file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "tests/fuzz/fuzz_check.h"
#include "tags/eight_bit.h"
#include "tags/mpeg_info.h"
#include "tags/tag_v1.h"
#include "tags/ogg_file.h"
#include "tags/tag_v2.h"
#include "text/utf8.h"

namespace {

using vorel::fuzz::Check;

void CheckTag(const vorel::tags::TagV2& tag) {
  for (const auto& text : tag.text) {
    if (text) Check(vorel::text::IsValidUtf8(*text));
  }
  // A carried frame goes into a new tag as it is, so its ID must be valid.
  for (const auto& raw : tag.extraFrames) {
    Check(raw.id.size() == 4 && !raw.body.empty());
    for (char c : raw.id) Check((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'));
  }
}

// A file in memory, reachable by path for the readers that take one.
const std::string& MemoryFile(int& fd) {
  static int memFd = memfd_create("fuzz_tags_read", MFD_CLOEXEC);
  static const std::string path = "/proc/self/fd/" + std::to_string(memFd);
  fd = memFd;
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vorel::tags;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  TagV2 fromMemory;
  ParseTagV2Frames(bytes, fromMemory, {});
  CheckTag(fromMemory);

  int fd = -1;
  const std::string& path = MemoryFile(fd);
  Check(fd >= 0);
  Check(ftruncate(fd, 0) == 0);
  Check(pwrite(fd, data, size, 0) == static_cast<ssize_t>(size));

  TagV2 tag;
  const bool read = ReadTagV2(tag, path, {}).ok();
  // An Ogg stream whose comment header cannot be read is refused.
  const bool ogg = OggStreamStart(ReadBytesOf(fd), size).has_value();
  Check(read == (size >= 10) || (ogg && !read));
  CheckTag(tag);
  Check(tag.tagSize <= tag.fileLength);
  // The tag of an Ogg file is its Vorbis comment, not the bytes in front.
  if (tag.tagSize > 0 && !tag.vorbis) {
    // The file read gives what the bytes read from memory give, with the
    // file's ID3v1 block weighed for the code page as the file read does.
    const OtherTagEvidence tagV1 = [&](vorel::text::CodePageEvidence& evidence) {
      if (TagV1BlockFits(size, tag.tagSize)) AddTagV1Evidence(bytes.substr(size - 128), evidence);
    };
    TagV2 again;
    ParseTagV2Frames(bytes.substr(0, tag.tagSize), again, {}, tagV1);
    Check(again.text == tag.text);
    Check(again.extraFrames.size() == tag.extraFrames.size());
  }

  TagV1 v1;
  (void)ReadTagV1(v1, path, {});
  Check(vorel::text::IsValidUtf8(v1.title) && vorel::text::IsValidUtf8(v1.comment));

  MpegInfo info;
  if (ReadMpegInfo(info, path)) {
    (void)BitrateKbps(info);
    (void)SampleRateHz(info);
    (void)FrameCount(info);
    (void)LengthSeconds(info);
    (void)VersionText(info);
    (void)LengthText(info);
    (void)ChannelModeText(info);
  }
  return 0;
}
