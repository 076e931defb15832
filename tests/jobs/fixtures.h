// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Small MP3 files built from bytes in the tests: an MPEG frame header and a
// recognisable audio pattern, with an ID3v2.3 tag in front and an ID3v1 block
// behind (tests/support/mp3_bytes.h) as a test asks; a host that records.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "jobs/batch_job.h"
#include "tests/support/files.h"
#include "tests/support/mp3_bytes.h"

namespace vorel::jobs::testing {

// MPEG 1 layer III, 128 kbit/s, 44.1 kHz, then bytes that differ from file
// to file (`seed`), so a swapped or lost file shows.
inline std::string AudioBytes(int seed = 0, std::size_t size = 1200) {
  std::string audio = {'\xFF', '\xFB', '\x90', '\x00'};
  for (std::size_t i = 0; audio.size() < size; ++i)
    audio += static_cast<char>((i * 7 + static_cast<std::size_t>(seed) * 31 + 1) & 0xFF);
  return audio;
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
