#include "cli/job_host.h"

#include <array>

namespace vorel::cli {

CliHost::CliHost(const std::vector<std::string>& paths, Reporter& reporter)
    : reporter_(reporter) {
  files.allFilesMode = true;
  files.entries.reserve(paths.size());
  for (const std::string& path : paths) {
    files.entries.push_back({path, jobs::KindFile, true});
  }
}

void CliHost::Run(jobs::BatchJobKind kind) {
  progress_ = std::make_unique<ProgressBar>(files.entries.size(), reporter_);
  done_ = 0;
  listening_ = true;
  if (kind == jobs::BatchJobKind::ApplyRename || kind == jobs::BatchJobKind::RenameFromList) {
    renamedTo_.assign(files.entries.size(), std::nullopt);
  }
  jobs::RunBatchJob(jobs::MakeBatchJob(kind), *this);
  listening_ = false;
  progress_->Finish();
  progress_.reset();
}

void CliHost::Preview() {
  progress_ = std::make_unique<ProgressBar>(files.entries.size(), reporter_);
  done_ = 0;
  listening_ = true;
  jobs::RefreshRenamePreview(*this);
  listening_ = false;
  progress_->Finish();
  progress_.reset();
}

void CliHost::Print(std::string_view line) {
  if (progress_) progress_->Hide();
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  if (progress_ && progress_->Active()) std::fflush(stdout);
}

void CliHost::FileProcessed(const jobs::FileReport& report) {
  // The renaming jobs end by rebuilding the preview; that run is not the
  // command's own and reports nothing.
  if (!listening_) return;
  if ((report.kind == jobs::BatchJobKind::ApplyRename ||
       report.kind == jobs::BatchJobKind::RenameFromList) &&
      report.result.outcome == jobs::StepOutcome::Changed &&
      report.fileIndex < renamedTo_.size()) {
    renamedTo_[report.fileIndex] = report.result.newPath;
  }
  if (progress_) progress_->Set(++done_);
  if (onFile) onFile(report);
}

void CliHost::RefreshFileList() {
  listening_ = false;
  // Every entry is a selected file, so fileIndex i is entry i.
  for (std::size_t i = 0; i < renamedTo_.size() && i < files.entries.size(); ++i) {
    if (renamedTo_[i]) files.entries[i].text = *renamedTo_[i];
  }
  renamedTo_.clear();
}

namespace {

struct ModeName {
  std::string_view name;
  std::uint8_t value;
};

constexpr std::array<ModeName, 4> TranslitNames{{
    {"none", 0}, {"ru-lat", 1}, {"lat-ru", 2}, {"iso", 3},
}};
constexpr std::array<ModeName, 5> CaseNames{{
    {"none", 0}, {"lower", 1}, {"upper", 2}, {"first", 3}, {"words", 4},
}};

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

bool ParseTransform(const ParsedArgs& args, text::TextTransform& transform, std::string& error) {
  std::uint8_t translit = 0;
  std::uint8_t caseMode = 0;
  if (auto value = args.Value("translit"); value && !FindMode(TranslitNames, *value, translit)) {
    error = "unknown --translit mode '" + *value + "' (none, ru-lat, lat-ru, iso)";
    return false;
  }
  if (auto value = args.Value("case"); value && !FindMode(CaseNames, *value, caseMode)) {
    error = "unknown --case mode '" + *value + "' (none, lower, upper, first, words)";
    return false;
  }
  transform = text::MakeTextTransform(translit, caseMode);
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
