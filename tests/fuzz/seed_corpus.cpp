// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a seed corpus for each fuzzer: files of the kinds the tests build
// (MP3 files with both tags, INI files and the shipped language packs, masks
// and names lists, texts in both alphabets), so that a short run starts from
// inputs that reach deep into the parsers instead of from nothing.
//
//   make_seed_corpus <folder>   makes <folder>/<fuzzer name>/seed-<n> for every fuzzer

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/mp3_bytes.h"
#include "tests/support/ogg_bytes.h"

namespace {

namespace fs = std::filesystem;
using namespace vorel::testsupport;

std::vector<std::string> TagFiles() {
  const V1Fields v1{"Speak to Me", "Pink Floyd", "The Dark Side", "1973", "remaster", 1, 17};
  const std::string full = Id3v23Tag({{"TIT2", "Speak to Me"},
                                      {"TPE1", "Pink Floyd"},
                                      {"TALB", "The Dark Side"},
                                      {"TRCK", "1/10"},
                                      {"TYER", "1973"},
                                      {"TCON", "(17)Rock"},
                                      {"COMM", "remaster"}},
                                     64);
  // Frames shorter than 128 bytes have the same size field in versions 3
  // and 4, so the same bytes make a version 4 tag.
  std::string version4 = Id3v23Tag({{"TIT2", "Title"}, {"TPE1", "Artist"}, {"TDRC", "2004"}});
  version4[3] = 4;
  return {
      full + MpegFrames(4) + Id3v1Block(v1),
      Id3v23Tag({{"TIT2", "Only a title"}}) + MpegFrames(2),
      version4 + MpegFrames(2) + Id3v1Block(V1Fields{"Title", "Artist", "", "2004", "", 0, 255}),
      MpegFrames(8) + Id3v1Block(v1),
      Id3v1Block(V1Fields{"Песня", "Исполнитель", "Альбом", "2001", "", 2, 0}),
      Id3v23Tag({}, 256) + MpegFrames(1),
  };
}

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The INI fuzzer reads a key choice, a value line, then the file.
std::vector<std::string> IniInputs() {
  std::vector<std::string> files = {
      "[Main]\r\nWidth=700\r\nini=eng.ini\r\n",
      "[Main]\nWidth = 578\n; comment\n[GrRen]\nMask=%7. %2 - %1\n\n[File]\nFolder=/music\n",
      "\xEF\xBB\xBF[EXEC]\r\n10204=Выполнить\r\n[INTEGR]\r\n0=Vorel\r\n",
  };
  for (const char* pack : {"rus.ini", "eng.ini"}) {
    files.push_back(Slurp(fs::path(VOREL_LANG_SOURCE_DIR) / pack));
  }
  std::vector<std::string> inputs;
  char key = 0;
  for (const std::string& file : files) inputs.push_back(std::string(1, key++) + "new value\n" + file);
  return inputs;
}

// The masks fuzzer reads a mode byte, then pieces split at NUL bytes: the
// mask, the names (a name, a names list), the text to replace and its
// replacement, then the texts of the fields.
std::vector<std::string> MaskInputs() {
  const std::vector<std::vector<std::string>> rows = {
      {"%0. %1 - %2", "01. Artist - Title", "_", " ", "Title", "Artist", "Album", "2004"},
      {"%7. %2 - %1", "1 Song\n2 Other song\n3 Third", "Song", "Track", "Song", "Band"},
      {"%1 - %2", "Исполнитель - Песня", "", "", "Песня", "Исполнитель"},
      {"%0%1%2%3%4%5%6%7-", "a-b-c-d-e-f-g-h", "-", "", "%1", "%%", "x"},
      {"%6 %1", "\r\n\r\n  Name  \r\n", " ", "_", "1", "2", "3"},
  };
  std::vector<std::string> inputs;
  unsigned char mode = 0;
  for (const auto& row : rows) {
    std::string input(1, static_cast<char>(mode));
    mode = static_cast<unsigned char>(mode + 37);
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (i > 0) input += '\0';
      input += row[i];
    }
    inputs.push_back(input);
  }
  return inputs;
}

std::vector<std::string> Texts() {
  return {"Hello World", "ПРИВЕТ мир", "Ёлка и щука", "Mixed Текст 123 - ok", "schön ÆØÅ",
          "a\tb\r\nc", "ЪЬ ЭЮЯ ЖЦЧШЩ"};
}

// Ogg Vorbis and Opus files: a comment over one page and over many, with
// padding and without, and one behind an ID3v2 tag.
std::vector<std::string> OggFiles() {
  using namespace vorel::testsupport;
  std::vector<std::string> out;
  for (const OggKind kind : {OggKind::Vorbis, OggKind::Opus}) {
    for (const std::size_t segments : {std::size_t{255}, std::size_t{3}}) {
      OggFileLayout layout;
      layout.kind = kind;
      layout.comments = {"TITLE=t", "ARTIST=a", "artist=b", "METADATA_BLOCK_PICTURE=" + std::string(600, 'P')};
      layout.headerSegments = segments;
      layout.padding = segments == 3 ? 0 : 40;
      layout.audioPages = 2;
      out.push_back(OggFileBytes(layout));
    }
  }
  out.push_back(Id3v23Tag({{"TIT2", "id3"}}, 8) + out.front());
  return out;
}

bool WriteAll(const fs::path& folder, const std::vector<std::string>& inputs) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return false;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    std::ofstream out(folder / ("seed-" + std::to_string(i)), std::ios::binary | std::ios::trunc);
    out << inputs[i];
    if (!out.flush()) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  const fs::path root = argv[1];
  std::vector<std::string> tags = TagFiles();
  const std::vector<std::string> ogg = OggFiles();
  tags.insert(tags.end(), ogg.begin(), ogg.end());
  const bool ok = WriteAll(root / "fuzz_tags_read", tags) &&
                  WriteAll(root / "fuzz_tags_roundtrip", tags) &&
                  WriteAll(root / "fuzz_ogg_roundtrip", ogg) &&
                  WriteAll(root / "fuzz_ini", IniInputs()) &&
                  WriteAll(root / "fuzz_masks", MaskInputs()) &&
                  WriteAll(root / "fuzz_text_transform", Texts());
  if (!ok) {
    std::fprintf(stderr, "cannot write the seeds below %s\n", argv[1]);
    return 1;
  }
  return 0;
}
