// SPDX-License-Identifier: GPL-3.0-or-later
// Undoing a run: the files that a run of vorel or vorel-cli changed put back
// from the undo record, file by file, where they are still as it left them.

#include <array>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/job_host.h"
#include "cli/report.h"
#include "jobs/job_options.h"
#include "jobs/undo_record.h"
#include "platform/undo_store.h"

namespace vorel::cli {

namespace {

// The exit statuses at the end of this text describe what List and RunUndo return through
// ExitSuccess, ExitFileFailed and ExitUsage, so a change to those returns has to be matched here.
constexpr std::string_view UndoHelp =
    "Usage: vorel-cli undo [OPTION]... [RUN]\n"
    "Undo the last run that changed files (write, copy, tags-from-names, rename,\n"
    "rename-from-list, or the same jobs in the window), or run number RUN of\n"
    "--list. Each file is put back to what it was before the run only where it\n"
    "is still exactly as the run left it; a file changed since (by another\n"
    "program or a later run) is named and left alone. Tags go back through the\n"
    "same safe writes as any edit, names through a rename that never replaces a\n"
    "file. An undone run leaves the record, so the next undo takes the run\n"
    "before it; a run with a file that could not be written stays, to be tried\n"
    "again.\n"
    "\n"
    "The record lives in $XDG_STATE_HOME/vorel/undo (default\n"
    "~/.local/state/vorel/undo) and keeps the last 20 runs, at least the last 10,\n"
    "of up to 8 MB each; a larger run says at its end that it cannot be undone.\n"
    "\n"
    "  -l, --list               list the runs that can be undone, newest last\n"
    "  -q, --quiet              print nothing but what was left alone or failed\n"
    "  -h, --help               show this help and exit\n"
    "\n"
    "Exit status: 0 when every file was put back, 1 when any was left alone or\n"
    "failed, 2 for a usage error or when there is nothing to undo.\n";

// RunUndo looks options up by these same long names through parsed.Has, so a name changed here
// must change there too.
constexpr std::array<OptionSpec, 3> UndoOptions{{
    {"list", 0, false, 'l'},
    {"quiet", 0, false, 'q'},
    {"help", 0, false, 'h'},
}};

// The command that does the job kind, as --list names it.
std::string_view KindName(jobs::BatchJobKind kind) {
  // A kind with no command still gets a visible "?", so the columns of --list and the brackets of
  // the summary are never blank.
  const std::string_view command = jobs::FactsOf(kind).command;
  return command.empty() ? "?" : command;
}

std::string LocalTime(std::int64_t seconds) {
  const auto t = static_cast<std::time_t>(seconds);
  struct tm local {};
  // The "?" stays when localtime_r cannot convert the value. A usual date such as 2024-01-31
  // 12:00:00 takes 19 characters and the terminator, well within the 32.
  char text[32] = "?";
  if (::localtime_r(&t, &local) != nullptr) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

// Only exactly one is singular: 0 gives "0 files", 1 gives "1 file".
std::string Files(std::size_t n) { return std::to_string(n) + (n == 1 ? " file" : " files"); }

// Runs are printed in the order ListUndoRuns returns them. An empty list prints nothing and is
// still a success; only a failure to get the list gives ExitUsage.
int List() {
  Result<std::vector<jobs::UndoRunInfo>> runs = jobs::ListUndoRuns(platform::UndoFolder());
  if (!runs) {
    std::fprintf(stderr, "%s: undo: %s\n", ProgramName.data(), runs.error().Text().c_str());
    return ExitUsage;
  }
  for (const jobs::UndoRunInfo& run : *runs) {
    // KindName returns a view, which need not end in a null character, so it is copied into a
    // string for %s. The temporaries live until printf returns.
    std::printf("%llu  %s  %s, %s\n", static_cast<unsigned long long>(run.number),
                LocalTime(run.time).c_str(), std::string(KindName(run.kind)).c_str(),
                Files(run.files).c_str());
  }
  return ExitSuccess;
}

// How many files an undo put back, left alone and failed to put back.
struct UndoCounts {
  // Includes files that were already back, not only those this undo changed.
  std::size_t back = 0;
  std::size_t left = 0;
  std::size_t failed = 0;
};

// Each file's outcome: put back on standard output (unless `quiet`), left
// alone or failed on standard error with the reason.
UndoCounts PrintFileOutcomes(const jobs::UndoOutcome& undone, bool quiet) {
  UndoCounts counts;
  for (const jobs::UndoFileOutcome& file : undone.files) {
    const std::string path = DisplayPath(file.path);
    using Kind = jobs::UndoFileOutcome::Kind;
    switch (file.kind) {
      case Kind::PutBack:
      case Kind::AlreadyBack:
        // Counted before the quiet check, because the exit status depends on the counts even when
        // nothing is printed.
        ++counts.back;
        // Leaves the switch only; the loop goes on to the next file.
        if (quiet) break;
        if (!file.putBackAs.empty()) {
          std::printf("%s -> %s\n", path.c_str(), DisplayPath(file.putBackAs).c_str());
        } else {
          std::printf("%s: put back\n", path.c_str());
        }
        break;
      case Kind::LeftAlone:
        ++counts.left;
        // Standard output may be buffered, so it is flushed first to keep this message after the
        // lines of earlier files when both streams go to the same place.
        std::fflush(stdout);
        std::fprintf(stderr, "%s: %s: left alone: %s\n", ProgramName.data(), path.c_str(),
                     file.why.Text().c_str());
        break;
      case Kind::Failed:
        ++counts.failed;
        std::fflush(stdout);
        std::fprintf(stderr, "%s: %s: cannot put back: %s\n", ProgramName.data(), path.c_str(),
                     file.why.Text().c_str());
        break;
    }
  }
  return counts;
}

// With run 7 of a kind whose command is "rename", 3 files back, 1 left and 0 failed, this prints
// "undo of run 7 (rename): 3 files put back, 1 left alone". Zero counts of left and failed are
// omitted.
void PrintSummary(const jobs::UndoOutcome& undone, const UndoCounts& counts) {
  std::string summary = "undo of run " + std::to_string(undone.number) + " (" +
                        std::string(KindName(undone.kind)) + "): " + Files(counts.back) + " put back";
  if (counts.left > 0) summary += ", " + std::to_string(counts.left) + " left alone";
  if (counts.failed > 0) summary += ", " + std::to_string(counts.failed) + " failed (the run is kept)";
  std::printf("%s\n", summary.c_str());
}

}  // namespace

int RunUndo(std::span<const std::string> args, const jobs::TagReading& reading,
            platform::Journal& journal) {
  ParsedArgs parsed;
  std::string error;
  if (!ParseArguments(args, UndoOptions, parsed, error)) return UsageError("undo", error);
  if (parsed.Has("help")) return PrintHelp(UndoHelp);
  if (parsed.operands.size() > 1) return UsageError("undo", "takes one RUN at most");
  // Zero stands for no RUN given, which asks UndoRun for the last run. That is why a typed 0 is
  // refused below: it would otherwise pass for the default.
  std::uint32_t number = 0;
  if (!parsed.operands.empty() && (!ParseUnsigned(parsed.operands[0], number) || number == 0)) {
    return UsageError("undo", "RUN is a run number of --list, got '" + parsed.operands[0] + "'");
  }
  // Tested after RUN has been checked, so "--list x" reports a bad run number and "--list 3"
  // reports that no RUN is taken. Returning here keeps --list from undoing anything.
  if (parsed.Has("list")) {
    if (!parsed.operands.empty()) return UsageError("undo", "--list takes no RUN");
    return List();
  }
  const bool quiet = parsed.Has("quiet");

  Result<jobs::UndoOutcome> undone =
      jobs::UndoRun(platform::UndoFolder(), tags::TagWriteOptions{}, journal,
                    reading.cache, number);
  // This is a failure of the undo as a whole, with no outcomes to print. Trouble with single files
  // arrives inside the outcome instead and leads to ExitFileFailed.
  if (!undone) {
    std::fprintf(stderr, "%s: undo: %s\n", ProgramName.data(), undone.error().Text().c_str());
    return ExitUsage;
  }
  const UndoCounts counts = PrintFileOutcomes(*undone, quiet);
  if (!quiet) PrintSummary(*undone, counts);
  // A write error such as a full disk may show only when the buffer is flushed. It makes the
  // status ExitFileFailed even if every file was put back.
  if (std::fflush(stdout) != 0) return ExitFileFailed;
  return counts.left + counts.failed > 0 ? ExitFileFailed : ExitSuccess;
}

}  // namespace vorel::cli
