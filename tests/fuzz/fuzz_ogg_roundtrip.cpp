// SPDX-License-Identifier: GPL-3.0-or-later
// Reads an arbitrary file as an Ogg file and sets its title: either the
// write is refused and the file is as it was, or the title reads back,
// every other comment and the vendor are kept, and the file is still an
// Ogg stream without ID3 tags.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/journal.h"
#include "tags/tag_file.h"
#include "tags/tag_v2.h"
#include "tags/vorbis_comment.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using vorel::fuzz::Check;

const std::string& WorkFile() {
  static const std::string path = [] {
    char dir[] = "/tmp/fuzz_ogg_roundtrip.XXXXXX";
    char* made = mkdtemp(dir);
    Check(made != nullptr);
    return std::string(made) + "/f.ogg";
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

std::vector<std::string> Untitled(const vorel::tags::VorbisComment& c) {
  std::vector<std::string> out;
  for (const std::string& comment : c.comments) {
    if (comment.find('=') == std::string::npos ||
        !vorel::tags::SameCommentName(vorel::tags::CommentName(comment), "TITLE")) {
      out.push_back(comment);
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static vorel::platform::Journal journal([] {
    const std::string& work = WorkFile();
    ::setenv("XDG_STATE_HOME", work.substr(0, work.rfind('/')).c_str(), 1);
    return vorel::platform::OwnJournalFolder();
  }());
  using namespace vorel::tags;
  const std::string& path = WorkFile();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  Put(path, input);

  TagV2 before;
  if (!ReadTagV2(before, path, {}) || !before.vorbis) return 0;
  vorel::Result<void> written;
  {
    TagFileEdit edit;
    if (!edit.Open(path, {})) return 0;
    Check(edit.isOgg());
    SetTagText(edit.v2, SlotTitle, std::string("fuzz title"));
    written = edit.Commit(TagFileEdit::Change::Write, TagFileEdit::Change::Keep,
                          TagWriteContext{{}, &journal});
  }
  const std::string after = Slurp(path);
  if (!written) {
    Check(after == input);
    return 0;
  }
  Check(after.substr(0, 4) == "OggS");
  TagV2 read;
  Check(ReadTagV2(read, path, {}).ok());
  Check(read.vorbis != nullptr);
  Check(read.text[SlotTitle] == std::optional<std::string>("fuzz title"));
  Check(read.vorbis->vendor == before.vorbis->vendor);
  // Without ID3 tags around the stream (whose fields fill the comment's
  // gaps) every other comment stays as it was.
  const bool id3Around = input.substr(0, 3) == "ID3" ||
                         (input.size() >= 128 && input.substr(input.size() - 128, 3) == "TAG");
  if (!id3Around) Check(Untitled(*read.vorbis) == Untitled(*before.vorbis));
  return 0;
}
