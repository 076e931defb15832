// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Small MP3 files built from bytes in the tests: an MPEG frame header and a
// recognisable audio pattern, with an ID3v2.3 tag in front and an ID3v1 block
// behind (tests/support/mp3_bytes.h) as a test asks; a host that records.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "jobs/job_options.h"
#include "tests/support/files.h"
#include "tests/support/mp3_bytes.h"
#include "tests/support/writes.h"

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

// A caller of the batch worker that records what it does, as the window
// calls it: the options of each kind read from its records when the job
// starts, the kind's end action carried out after a run that went over its
// selection, and "enable" at the end of every run.
class RecordingHost : public BatchProgress {
 public:
  FileList files;
  TagEditForm tagEdit;
  RenameOptions rename;
  TagsFromNameOptions fromName;
  NamesText names;
  // The rules of new names, as the window's settings give them: every
  // renaming run takes them (the preview's in place of rename.nameRules).
  NameRules nameRules;
  RenamePreviewList preview;
  // How the runs read tags: this caller's options and tag cache.
  tags::ReadOptions readOptions;
  TagCache cache;
  TagReading Reading() { return TagReading{readOptions, cache}; }

  std::vector<std::string> calls;  // "range N", "pos N", "show", "refresh", ...
  std::vector<FileReport> reports;

  void SetProgressRange(std::uint32_t upper) override { calls.push_back("range " + std::to_string(upper)); }
  void SetProgressPosition(std::uint32_t p) override { calls.push_back("pos " + std::to_string(p)); }
  void FileProcessed(const FileReport& r) override { reports.push_back(r); }
  virtual void ShowFocusedFile() { calls.push_back("show"); }
  virtual void RefreshFileList() { calls.push_back("refresh"); }
  virtual void RefreshTagsFromNamePreview() { calls.push_back("tags-preview"); }
  virtual void RenamePreviewRebuilt() { calls.push_back("preview-rebuilt"); }
  virtual void EnableMainWindow() { calls.push_back("enable"); }
  // The clock that seeds the random numbering (seconds).
  virtual std::time_t Now() const { return std::time(nullptr); }

  // A run of `kind` with its usual progress flag.
  BatchRun Run(BatchJobKind kind) { return Run(kind, ShowsProgress(kind)); }
  // A number that names no kind runs the loop alone, without steps.
  BatchRun Run(BatchJobKind kind, bool showProgress) {
    const std::optional<JobOptions> options = OptionsOf(kind);
    const BatchRun run = options ? RunBatchJob(BatchJob{std::move(*options), showProgress}, files,
                                               *this, Reading(), testsupport::Writes())
                                 : RunOverSelection(kind, showProgress, files, {}, *this);
    switch (run.endAction) {
      case EndAction::ShowFocusedFile: ShowFocusedFile(); break;
      case EndAction::RefreshFileListAndPreview:
        RefreshFileList();
        RefreshRenamePreview();
        break;
      case EndAction::RefreshTagsFromNamePreview: RefreshTagsFromNamePreview(); break;
      case EndAction::None: break;
    }
    EnableMainWindow();
    return run;
  }

  // The options of `kind` from the host's records; none for a number that
  // names no kind. Each options type of the job table needs its overload of
  // Options below.
  std::optional<JobOptions> OptionsOf(BatchJobKind kind) {
    std::optional<JobOptions> options;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      const auto take = [&]<class Job>(std::type_identity<Job> job) {
        if (Job::Facts.kind == kind) options = Options(job);
      };
      (take(std::type_identity<std::variant_alternative_t<I, JobOptions>>{}), ...);
    }(std::make_index_sequence<std::variant_size_v<JobOptions>>{});
    return options;
  }
  CopyV1ToV2Job Options(std::type_identity<CopyV1ToV2Job>) const { return {}; }
  CopyV2ToV1Job Options(std::type_identity<CopyV2ToV1Job>) const { return {}; }
  WriteTagsJob Options(std::type_identity<WriteTagsJob>) const { return {tagEdit}; }
  PreviewRenameJob Options(std::type_identity<PreviewRenameJob>) {
    RenameOptions options = rename;
    options.nameRules = nameRules;
    return {std::move(options), static_cast<std::uint32_t>(Now()), &preview};
  }
  ApplyRenameJob Options(std::type_identity<ApplyRenameJob>) const { return {&preview, nameRules}; }
  TagsFromNamesJob Options(std::type_identity<TagsFromNamesJob>) const { return {fromName}; }
  RenameFromListJob Options(std::type_identity<RenameFromListJob>) const { return {names, nameRules}; }

  // The preview rows emptied and made again by a PreviewRename run.
  void RefreshRenamePreview() {
    preview.clear();
    Run(BatchJobKind::PreviewRename);
    RenamePreviewRebuilt();
  }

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
