// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/arguments.h"
#include "cli/report.h"
#include "jobs/batch_job.h"
#include "jobs/file_list.h"
#include "jobs/masks.h"
#include "jobs/tag_cache.h"
#include "tags/write_options.h"
#include "text/transform.h"
#include "vorel_defaults.h"

namespace vorel::jobs {
struct BatchJob;
}  // namespace vorel::jobs

namespace vorel::cli {

// The command line as the caller of the batch worker: a file list that
// holds the files of the command in the order given, all selected, each by
// its full path (the list's "all files" form), and a progress bar driven by
// the processed files. A run carries out no end action: the command line
// has no display to refresh.
class CliHost : public jobs::BatchProgress {
 public:
  // The runs read tags through `reading`; the steps write under
  // `writeOptions` with `journal`.
  CliHost(const std::vector<std::string>& paths, Reporter& reporter,
          const jobs::TagReading& reading, platform::Journal& journal,
          const tags::TagWriteOptions& writeOptions = {});

  jobs::FileList files;
  // How and where the run's steps write tags.
  tags::TagWriteContext writes;

  // Called after each processed file of a run.
  std::function<void(const jobs::FileReport&)> onFile;

  // Runs one job with a progress bar over the list's files (jobs::RunBatchJob:
  // the steps of an independent kind on a few threads, the reports in list
  // order on this thread).
  void Run(const jobs::BatchJob& job);
  // Reads the tags of the list's files into the run's tag cache on a few
  // threads, so that a run that reads them one after the other (the rename
  // preview) finds them there and a cold disk serves several reads at once.
  void ReadAhead();

  const jobs::TagReading& Reading() const { return reading_; }

  // Writes a line to standard output, out of the progress bar's way.
  void Print(std::string_view line);
  // The same unless --quiet was given.
  void Say(std::string_view line) {
    if (!reporter_.Quiet()) Print(line);
  }
  // The same only with --verbose.
  void Detail(std::string_view line) {
    if (reporter_.Verbose()) Print(line);
  }

  void FileProcessed(const jobs::FileReport& report) override;

 private:
  // Says at the run's end when its changes cannot be undone.
  void ReportUndo(const jobs::UndoSaved& undo);

  Reporter& reporter_;
  jobs::TagReading reading_;
  std::unique_ptr<ProgressBar> progress_;
  std::size_t done_ = 0;
};

// Parses "--translit" and "--case" into `transform`; false (with `error`)
// for an unknown mode name.
bool ParseTransform(const ParsedArgs& args, text::TextTransform& transform, std::string& error);

// Parses "--v2-text" ("unicode" or "old-players") and "--v2-version"
// ("keep", "2.3", "2.4") into the form and the version in which the run
// writes ID3v2 tags; false (with `error`) for another name.
bool ParseV2TextOptions(const ParsedArgs& args, tags::TagWriteOptions& writes, std::string& error);

// "v1", "v2" or "v2v1".
bool ParseTagSource(std::string_view name, jobs::TagSource& source);

// Splits "FIELD=TEXT"; false without "=".
bool SplitAssignment(std::string_view arg, std::string& field, std::string& text);

// Prints a help text to standard output and returns ExitSuccess.
int PrintHelp(std::string_view help);

// The help lines of the options that several commands share.
inline constexpr std::string_view TransformHelp =
    "      --translit MODE      none, ru-lat, lat-ru or iso (Cyrillic <-> Latin),\n"
    "                           repair (texts once decoded in the wrong code page)\n"
    "      --case MODE          none, lower, upper, first or words\n";
inline constexpr std::string_view V2TextHelp =
    "      --v2-text FORM       ID3v2 texts that are not all ASCII: unicode (UTF-16,\n"
    "                           the default) or old-players (code page 1251 where\n"
    "                           it holds the text, else UTF-16)\n"
    "      --v2-version VERSION version of written ID3v2 tags: keep (the default:\n"
    "                           2.4 stays 2.4, others become 2.3), 2.3 or 2.4\n";
inline constexpr std::string_view CommonHelp =
    "  -r, --recursive          a folder stands for every audio file below it\n"
    "      --files-from FILE    read further PATHs from FILE, one per line (- reads\n"
    "                           standard input)\n"
    "  -0, --null               the PATHs of --files-from end with NUL, not a line break\n"
    "  -q, --quiet              print nothing but errors (no progress bar)\n"
    "  -v, --verbose            also say what was done to each file\n"
    "      --code-page PAGE     code page of 8-bit tags: auto (the default), 1251, 1252\n"
    "      --keep-mtime         give each written file back its modification time\n"
    "      --padding BYTES      padding left in a tag when a file is rewritten\n"
    "                           (default " VOREL_DEFAULT_TAG_PADDING_TEXT "; 0 writes the tag without padding)\n"
    "  -h, --help               show this help and exit\n";

}  // namespace vorel::cli
