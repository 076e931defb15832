// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorel::cli {

inline constexpr std::string_view ProgramName = "vorel-cli";

// Exit codes of every command.
inline constexpr int ExitSuccess = 0;
inline constexpr int ExitFileFailed = 1;
inline constexpr int ExitUsage = 2;

// A path or text as the user reads it on a terminal: invalid UTF-8 bytes
// shown as CP1251, control characters as "?". The file itself is always
// opened by its original bytes.
std::string DisplayPath(std::string_view path);

enum class Verbosity { Quiet, Normal, Verbose };

// Collects the per-file failures of one run. Each is printed at once to
// standard error as "vorel-cli: a.mp3: Permission denied";
// the run goes on with the next file.
class Reporter {
 public:
  explicit Reporter(std::FILE* err = stderr) : err_(err) {}

  // `action` (e.g. "cannot write") is printed in place of an empty reason.
  void Fail(std::string_view action, std::string_view path, std::string_view why);
  bool AnyFailed() const { return failures_ > 0; }
  // While set, every failure is also added to `record` (path, reason).
  void RecordFailures(std::vector<std::pair<std::string, std::string>>* record) {
    record_ = record;
  }
  void SetVerbosity(Verbosity verbosity) { verbosity_ = verbosity; }
  bool Quiet() const { return verbosity_ == Verbosity::Quiet; }
  bool Verbose() const { return verbosity_ == Verbosity::Verbose; }
  std::size_t Failures() const { return failures_; }
  int ExitCode() const { return failures_ > 0 ? ExitFileFailed : ExitSuccess; }
  // Flushes standard output; a write error there (a full disk, a closed
  // pipe) is a failure too. Returns the exit status of the run.
  int Finish();

  // Clears a progress line on the terminal before a message goes out.
  void SetLineClearer(void (*clear)(void*), void* context) {
    clear_ = clear;
    clearContext_ = context;
  }

 private:
  std::FILE* err_;
  std::size_t failures_ = 0;
  Verbosity verbosity_ = Verbosity::Normal;
  std::vector<std::pair<std::string, std::string>>* record_ = nullptr;
  void (*clear_)(void*) = nullptr;
  void* clearContext_ = nullptr;
};

// Prints "vorel-cli: COMMAND: MESSAGE" and the hint to the command's help;
// returns ExitUsage.
int UsageError(std::string_view command, std::string_view message);

// A progress bar on standard error, drawn only when standard error is a
// terminal and the job has more than 50 files; piped output never sees it.
class ProgressBar {
 public:
  ProgressBar(std::size_t total, Reporter& reporter);
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  void Set(std::size_t done);
  void Finish();
  // Clears the bar's line; the next Set draws it again.
  void Hide() { Clear(this); }
  bool Active() const { return active_; }

 private:
  static void Clear(void* self);
  void Draw();

  std::size_t total_;
  std::size_t done_ = 0;
  int lastPermille_ = -1;
  bool active_ = false;
  bool drawn_ = false;
  Reporter& reporter_;
};

inline constexpr std::size_t ProgressThreshold = 50;

}  // namespace vorel::cli
