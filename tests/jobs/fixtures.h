#pragma once

// Small MP3 files built from bytes in the tests: an MPEG frame header and a
// recognisable audio pattern, with an ID3v2.3 tag in front and an ID3v1 block
// behind as a test asks.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "jobs/batch_job.h"
#include "tests/support/files.h"

namespace vorel::jobs::testing {

// MPEG 1 layer III, 128 kbit/s, 44.1 kHz, then bytes that differ from file
// to file (`seed`), so a swapped or lost file shows.
inline std::string AudioBytes(int seed = 0, std::size_t size = 1200) {
  std::string audio = {'\xFF', '\xFB', '\x90', '\x00'};
  for (std::size_t i = 0; audio.size() < size; ++i)
    audio += static_cast<char>((i * 7 + static_cast<std::size_t>(seed) * 31 + 1) & 0xFF);
  return audio;
}

// An ID3v2.3 tag with text frames of encoding 0 (ASCII texts in the tests).
inline std::string Id3v2(const std::vector<std::pair<std::string, std::string>>& frames) {
  std::string body;
  for (const auto& [id, text] : frames) {
    std::string content;
    if (id == "COMM") content = std::string("\0eng\0", 5) + text;
    else content = std::string(1, '\0') + text;
    std::uint32_t n = static_cast<std::uint32_t>(content.size());
    body += id;
    body += {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
             static_cast<char>(n)};
    body += std::string(2, '\0');
    body += content;
  }
  std::uint32_t size = static_cast<std::uint32_t>(body.size());
  std::string tag = "ID3";
  tag += {'\x03', '\x00', '\x00', static_cast<char>((size >> 21) & 0x7F),
          static_cast<char>((size >> 14) & 0x7F), static_cast<char>((size >> 7) & 0x7F),
          static_cast<char>(size & 0x7F)};
  return tag + body;
}

struct V1Fields {
  std::string title, artist, album, year, comment;
  int track = 0;
  int genre = 148;
};

inline std::string Id3v1(const V1Fields& f) {
  auto field = [](const std::string& s, std::size_t width) {
    std::string out = s.substr(0, width);
    out.resize(width, '\0');
    return out;
  };
  return "TAG" + field(f.title, 30) + field(f.artist, 30) + field(f.album, 30) +
         field(f.year, 4) + field(f.comment, 28) + std::string(1, '\0') +
         static_cast<char>(f.track) + static_cast<char>(f.genre);
}

// The audio of a file: without an ID3v2 tag in front and an ID3v1 block behind.
inline std::string AudioOf(const std::string& bytes) {
  std::string_view rest(bytes);
  if (rest.size() >= 10 && rest.substr(0, 3) == "ID3") {
    auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(rest[i])); };
    std::size_t size = 10 + ((b(6) << 21) | (b(7) << 14) | (b(8) << 7) | b(9));
    rest.remove_prefix(std::min(size, rest.size()));
    // A writer may pad the tag with zero bytes; the audio starts at its sync word.
    while (!rest.empty() && rest[0] == '\0') rest.remove_prefix(1);
  }
  if (rest.size() >= 128 && rest.substr(rest.size() - 128, 3) == "TAG")
    rest.remove_suffix(128);
  return std::string(rest);
}

// A host that records what the worker does.
class RecordingHost : public BasicBatchHost {
 public:
  std::vector<std::string> calls;  // "range N", "pos N", "show", "refresh", ...
  std::vector<FileReport> reports;

  void SetProgressRange(std::uint32_t upper) override { calls.push_back("range " + std::to_string(upper)); }
  void SetProgressPosition(std::uint32_t p) override { calls.push_back("pos " + std::to_string(p)); }
  void FileProcessed(const FileReport& r) override { reports.push_back(r); }
  void ShowFocusedFile() override { calls.push_back("show"); }
  void RefreshFileList() override { calls.push_back("refresh"); }
  void RefreshTagsFromNamePreview() override { calls.push_back("tags-preview"); }
  void RenamePreviewRebuilt() override { calls.push_back("preview-rebuilt"); }
  void EnableMainWindow() override { calls.push_back("enable"); }

  // The reports of one kind (a renaming run also reports its preview run).
  std::vector<FileReport> ReportsOf(BatchJobKind kind) const {
    std::vector<FileReport> out;
    for (const FileReport& r : reports)
      if (r.kind == kind) out.push_back(r);
    return out;
  }

  void AddFile(const std::string& name, bool selected = true) {
    files.entries.push_back({name, KindFile, selected});
  }
};

}  // namespace vorel::jobs::testing
