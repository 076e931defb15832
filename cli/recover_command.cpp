// SPDX-License-Identifier: GPL-3.0-or-later
// Interrupted writes: what a run that was killed (or lost its power) in the
// middle of a write left behind is put back at every start, and on demand.

#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/job_host.h"
#include "cli/report.h"
#include "platform/journal.h"

namespace vorel::cli {

namespace {

constexpr std::string_view RecoverHelp =
    "Usage: vorel-cli recover\n"
    "Put back the files that a run of vorel or vorel-cli left half-written when\n"
    "it was killed or the power failed during a write, and remove the temporary\n"
    "files such a run left. A file is put back only when it is still the same\n"
    "file and holds nothing but its old bytes and the new ones; a file changed\n"
    "by another program since is left alone and its journal is kept as\n"
    "unrecovered-..., to be tried again by the next recovery. A damaged journal\n"
    "is reported and kept the same way, and nothing of it from the damage on is\n"
    "carried out. Every command does the same at its start; this command only\n"
    "does that.\n"
    "\n"
    "The journals live in $XDG_STATE_HOME/vorel (default ~/.local/state/vorel).\n"
    "That folder and its journals are used only when they belong to the user\n"
    "the program runs as and no other user may write them; others are named\n"
    "and skipped. The superuser started with a user's HOME keeps its journal\n"
    "in its own home instead.\n"
    "\n"
    "  -h, --help               show this help and exit\n"
    "\n"
    "Exit status: 0 when nothing was left alone, 1 otherwise.\n";

constexpr std::array<OptionSpec, 1> RecoverOptions{{
    {"help", 0, false, 'h'},
}};

}  // namespace

int RecoverInterruptedWrites(std::FILE* out) {
  int status = ExitSuccess;
  for (const platform::RecoveryNote& note :
       platform::RecoverJournalFolders()) {
    // Anything but a file put back, a temporary removed or a rename finished
    // is left for the user.
    if (note.kind != platform::RecoveryNote::Kind::PutBack &&
        note.kind != platform::RecoveryNote::Kind::RemovedTemporary &&
        note.kind != platform::RecoveryNote::Kind::FinishedRename)
      status = ExitFileFailed;
    const std::string line = std::string(ProgramName) + ": " +
                             DisplayPath(platform::DescribeRecovery(note)) + "\n";
    std::fputs(line.c_str(), out);
  }
  return status;
}

// Help wins over a stray PATH, and recovery starts only after the arguments have passed.
int RunRecover(std::span<const std::string> args) {
  ParsedArgs parsed;
  std::string error;
  if (!ParseArguments(args, RecoverOptions, parsed, error)) return UsageError("recover", error);
  if (parsed.Has("help")) return PrintHelp(RecoverHelp);
  if (!parsed.operands.empty()) return UsageError("recover", "takes no PATH");
  return RecoverInterruptedWrites(stdout);
}

}  // namespace vorel::cli
