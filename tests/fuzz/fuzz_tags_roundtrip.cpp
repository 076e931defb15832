// SPDX-License-Identifier: GPL-3.0-or-later
// Reads the tag of an arbitrary file, writes it back, reads again: the
// texts come back, the audio bytes are untouched, and a second round trip
// changes nothing.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/fuzz/fuzz_check.h"
#include "platform/journal.h"
#include "tags/tag_file.h"
#include "tags/tag_v2.h"

namespace {

using vorel::fuzz::Check;

const std::string& WorkFile() {
  static const std::string path = [] {
    char dir[] = "/dev/shm/fuzz_tags_roundtrip.XXXXXX";
    char* made = mkdtemp(dir);
    if (!made) {
      char fallback[] = "/tmp/fuzz_tags_roundtrip.XXXXXX";
      made = mkdtemp(fallback);
      Check(made != nullptr);
      return std::string(made) + "/f.mp3";
    }
    return std::string(made) + "/f.mp3";
  }();
  return path;
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Put(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  Check(static_cast<bool>(out));
}

std::string Text(const vorel::tags::TagV2& tag, std::size_t slot) {
  return tag.text[slot].value_or(std::string());
}

bool SameFrames(const vorel::tags::TagV2& a, const vorel::tags::TagV2& b) {
  if (a.extraFrames.size() != b.extraFrames.size()) return false;
  for (std::size_t i = 0; i < a.extraFrames.size(); ++i) {
    const auto& x = a.extraFrames[i];
    const auto& y = b.extraFrames[i];
    if (x.id != y.id || x.flags != y.flags || x.body != y.body) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The in-place writes keep their journal beside the work file, never in
  // the user's state folder.
  static vorel::platform::Journal journal([] {
    const std::string& work = WorkFile();
    ::setenv("XDG_STATE_HOME", work.substr(0, work.rfind('/')).c_str(), 1);
    return vorel::platform::OwnJournalFolder();
  }());
  using namespace vorel::tags;
  // The expected file is laid out exactly: the rewrite leaves no padding.
  const TagWriteContext writes{{.padding = 0}, &journal};
  const std::string& path = WorkFile();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  Put(path, input);

  TagV2 first;
  if (!ReadTagV2(first, path, {})) return 0;
  // An Ogg file's tag is its Vorbis comment (fuzz_ogg_roundtrip).
  if (first.vorbis) return 0;
  const std::string audio(input.substr(first.tagSize));
  // A tag whose end or frames cannot be found is not written over.
  if (first.truncated || first.framesUnread) {
    Check(!WriteTagV2(first, path, writes).ok());
    Check(Slurp(path) == input);
    return 0;
  }

  Check(WriteTagV2(first, path, writes).ok());
  const std::string written = Slurp(path);
  const std::string expectedTag = BuildTagV2(first, writes.options);
  Check(written == expectedTag + audio);

  TagV2 second;
  Check(ReadTagV2(second, path, {}).ok());
  // The tag keeps its version (a version 2 tag becomes 3).
  Check(second.present && second.version == WrittenVersion(first, writes.options.version) &&
        second.tagSize == expectedTag.size());
  for (std::size_t slot = 0; slot < FrameSlotCount; ++slot) {
    if (!Text(first, slot).empty()) Check(Text(second, slot) == Text(first, slot));
  }

  Check(WriteTagV2(second, path, writes).ok());
  TagV2 third;
  Check(ReadTagV2(third, path, {}).ok());
  for (std::size_t slot = 0; slot < FrameSlotCount; ++slot) {
    if (!Text(second, slot).empty()) Check(Text(third, slot) == Text(second, slot));
  }
  // With both described slots filled no carried frame moves into a slot.
  if (!Text(second, SlotComment).empty() && !Text(second, SlotUrl).empty()) {
    Check(SameFrames(second, third));
  }
  Check(Slurp(path).substr(third.tagSize) == audio);

  Check(RemoveTagV2(third, path, writes).ok());
  Check(Slurp(path) == audio);
  Check(access((path + "~").c_str(), F_OK) != 0);
  return 0;
}
