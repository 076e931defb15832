// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/job_host.h"

#include <array>
#include <atomic>
#include <thread>

#include "jobs/batch_loop.h"
#include "jobs/job_options.h"
#include "jobs/tag_cache.h"

namespace vorel::cli {

// Adapts the command line to the batch worker and turns shared option texts into values. The
// host's file list keeps the order of the given paths, and Run passes that list and the host
// itself to jobs::RunBatchJob, whose reports come back through FileProcessed. Run, Print and
// FileProcessed share the progress bar, which exists only while a run is under way. The journal
// and the reporter are held by address or reference, so both must outlive the host.
CliHost::CliHost(const std::vector<std::string>& paths, Reporter& reporter,
                 const jobs::TagReading& reading, platform::Journal& journal,
                 const tags::TagWriteOptions& writeOptions)
    : writes{writeOptions, &journal}, reporter_(reporter), reading_(reading) {
  files.allFilesMode = true;
  files.entries.reserve(paths.size());
  for (const std::string& path : paths) {
    files.entries.push_back({path, jobs::KindFile, true});
  }
}

// The bar and the count start afresh for each run, so one host can run several jobs. The bar is
// dropped before the undo report, whose lines then have no bar to hide.
void CliHost::Run(const jobs::BatchJob& job) {
  progress_ = std::make_unique<ProgressBar>(files.entries.size(), reporter_);
  done_ = 0;
  const jobs::BatchRun run = jobs::RunBatchJob(job, files, *this, reading_, writes);
  progress_->Finish();
  progress_.reset();
  ReportUndo(run.undo);
}

// Standard output is flushed first so that lines already printed come out ahead of the warnings on
// standard error.
void CliHost::ReportUndo(const jobs::UndoSaved& undo) {
  // Not failures of the run (its files were written): warnings.
  std::fflush(stdout);
  for (const auto& [path, why] : undo.notRecorded) {
    std::fprintf(stderr, "%s: %s: cannot be undone: %s\n", ProgramName.data(),
                 DisplayPath(path).c_str(), why.Text().c_str());
  }
  // A reason that covers the whole run takes precedence over the record line. That line appears
  // only with --verbose: run 7 with one file gives "undo record: run 7 (1 file)".
  if (!undo.why.empty()) {
    std::fprintf(stderr, "%s: this run cannot be undone: %s\n", ProgramName.data(),
                 undo.why.Text().c_str());
  } else if (undo.recorded) {
    Detail("undo record: run " + std::to_string(undo.number) + " (" +
           std::to_string(undo.files) + (undo.files == 1 ? " file)" : " files)"));
  }
}

void CliHost::ReadAhead() {
  std::vector<std::string> paths;
  for (const jobs::FileListEntry& entry : files.entries) {
    if (entry.kind == jobs::KindFile) paths.push_back(jobs::EntryPath(files, entry));
  }
  // The workers share this counter, and fetch_add gives each index to one worker only. With three
  // paths the indexes 0, 1 and 2 are handed out, and a worker that draws 3 or more stops.
  std::atomic<std::size_t> next{0};
  // The lambda refers to locals of this function, so the threads must be joined before it returns.
  auto work = [&] {
    for (std::size_t i = next.fetch_add(1); i < paths.size(); i = next.fetch_add(1)) {
      // Both tags are read and kept whichever the run then takes.
      (void)reading_.cache.LoadValues(paths[i], jobs::TagSource::V2AndV1, reading_.options);
    }
  };
  // Without a thread the run reads every file itself.
  for (std::thread& thread : jobs::StartWorkers(paths.size(), work)) thread.join();
}

void CliHost::Print(std::string_view line) {
  if (progress_) progress_->Hide();
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  // While the bar is active the line must not wait in the output buffer, or it could appear later
  // than the bar's next drawing.
  if (progress_ && progress_->Active()) std::fflush(stdout);
}

// The bar advances before onFile is called, so a line printed from there already meets the new
// count.
void CliHost::FileProcessed(const jobs::FileReport& report) {
  if (progress_) progress_->Set(++done_);
  if (onFile) onFile(report);
}

namespace {

struct ModeName {
  std::string_view name;
  std::uint8_t value;
};

constexpr std::array<ModeName, 5> TranslitNames{{
    {"none", 0}, {"ru-lat", 1}, {"lat-ru", 2}, {"iso", 3}, {"repair", 4},
}};
constexpr std::array<ModeName, 5> CaseNames{{
    {"none", 0}, {"lower", 1}, {"upper", 2}, {"first", 3}, {"words", 4},
}};

// Names match exactly, letter case included. On a miss `value` keeps what it held.
template <std::size_t N>
bool FindMode(const std::array<ModeName, N>& table, std::string_view name, std::uint8_t& value) {
  for (const ModeName& mode : table) {
    if (mode.name == name) {
      value = mode.value;
      return true;
    }
  }
  return false;
}

}  // namespace

// An option that is not given counts as mode 0, "none". `transform` is assigned only after both
// names have been accepted.
bool ParseTransform(const ParsedArgs& args, text::TextTransform& transform, std::string& error) {
  std::uint8_t translit = 0;
  std::uint8_t caseMode = 0;
  if (auto value = args.Value("translit"); value && !FindMode(TranslitNames, *value, translit)) {
    error = "unknown --translit mode '" + *value + "' (none, ru-lat, lat-ru, iso, repair)";
    return false;
  }
  if (auto value = args.Value("case"); value && !FindMode(CaseNames, *value, caseMode)) {
    error = "unknown --case mode '" + *value + "' (none, lower, upper, first, words)";
    return false;
  }
  transform = text::MakeTextTransform(translit, caseMode);
  return true;
}

// An option that is not given leaves its setting in `writes` as the caller had it. The version is
// stored before the text form is checked, so after a false return `writes` may be partly changed.
bool ParseV2TextOptions(const ParsedArgs& args, tags::TagWriteOptions& writes, std::string& error) {
  if (const auto version = args.Value("v2-version")) {
    if (*version == "keep") {
      writes.version = tags::V2Version::Keep;
    } else if (*version == "2.3") {
      writes.version = tags::V2Version::V23;
    } else if (*version == "2.4") {
      writes.version = tags::V2Version::V24;
    } else {
      error = "unknown --v2-version '" + *version + "' (keep, 2.3, 2.4)";
      return false;
    }
  }
  const auto value = args.Value("v2-text");
  if (!value) return true;
  if (*value == "unicode") {
    writes.textForm = tags::V2TextForm::Unicode;
  } else if (*value == "old-players") {
    writes.textForm = tags::V2TextForm::OldPlayers;
  } else {
    error = "unknown --v2-text form '" + *value + "' (unicode, old-players)";
    return false;
  }
  return true;
}

bool ParseTagSource(std::string_view name, jobs::TagSource& source) {
  if (name == "v1") {
    source = jobs::TagSource::V1;
  } else if (name == "v2") {
    source = jobs::TagSource::V2;
  } else if (name == "v2v1") {
    source = jobs::TagSource::V2AndV1;
  } else {
    return false;
  }
  return true;
}

// The first "=" splits, so "title=a=b" gives "title" and "a=b", and "title=" gives an empty text.
// Without "=" both outputs stay untouched.
bool SplitAssignment(std::string_view arg, std::string& field, std::string& text) {
  const std::size_t eq = arg.find('=');
  if (eq == std::string_view::npos) return false;
  field = std::string(arg.substr(0, eq));
  text = std::string(arg.substr(eq + 1));
  return true;
}

int PrintHelp(std::string_view help) {
  std::fwrite(help.data(), 1, help.size(), stdout);
  return ExitSuccess;
}

}  // namespace vorel::cli
