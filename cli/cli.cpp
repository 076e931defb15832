// SPDX-License-Identifier: GPL-3.0-or-later
#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "cli/report.h"
#include "platform/journal.h"
#include "tags/eight_bit.h"
#include "text/code_page.h"
#include "vorel_version.h"

namespace vorel::cli {

namespace {

// Turns a command line into one call of a command and hands back that command's exit status.
// RunCli first has TakeCodePage strip the code page option, so that no command has to know it,
// then looks at the first argument left: help and version are answered on the spot, other words
// are looked up in the Commands table. The tag cache and the journal are made only once a command
// has matched, and live for that one call.
constexpr std::string_view MainHelp =
    "Usage: vorel-cli COMMAND [OPTION]... [PATH]...\n"
    "Edit the ID3v1 and ID3v2 tags of MP3 files (the Vorbis comments of Ogg\n"
    "Vorbis and Opus files) and rename them in batches.\n"
    "\n"
    "Commands:\n"
    "  show              print the tags and stream properties of files\n"
    "  copy              copy the ID3v1 tag into the ID3v2 tag or back\n"
    "  write             set, transform or remove tag fields\n"
    "  rename            rename files by a mask of tag fields\n"
    "  tags-from-names   fill tag fields from the file names by a mask\n"
    "  rename-from-list  rename files from a list of names, one per line\n"
    "  names             edit a names list (standard input to standard output)\n"
    "  genres            list the ID3v1 genre table\n"
    "  recover           put back files that an interrupted write left half-done\n"
    "  undo              undo the last run that changed files (--list: the runs)\n"
    "  repair-ogg        take ID3 tags out of Ogg files, into their Vorbis comment\n"
    "\n"
    "A folder PATH stands for its *.mp3 and *.ogg files in alphabetical order;\n"
    "with --recursive for every audio file below it. Any other file given by\n"
    "name is refused: only MP3 and Ogg files are read or changed.\n"
    "\n"
    "Example: vorel-cli rename --mask '%0. %1' Music/Album\n"
    "Run 'vorel-cli COMMAND --help' for the options of a command.\n"
    "\n"
    "      --code-page PAGE  the code page of 8-bit tags (ID3v1, ID3v2 text under\n"
    "                        encoding 0), for every command: auto (the default:\n"
    "                        1251 or 1252 as each file's texts say), 1251 or 1252\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "\n"
    "Exit status: 0 when every file succeeded, 1 when any file failed,\n"
    "2 for a usage error.\n";

// A row of the command table. One signature for all rows lets RunCli call any command the same
// way; those that need only their arguments are fitted to it by WithoutTags.
struct Command {
  std::string_view name;
  int (*run)(std::span<const std::string>, const jobs::TagReading&, platform::Journal&);
};

// A command that reads no tags.
template <int (*Run)(std::span<const std::string>)>
int WithoutTags(std::span<const std::string> args, const jobs::TagReading&, platform::Journal&) {
  // Run is a template argument, so each use makes a plain function of its own whose address fits
  // the table.
  return Run(args);
}

// The size must equal the number of rows: a larger one would leave rows with an empty name and a
// null function, which an empty first argument would match and call. A new command also needs its
// line in MainHelp, which is separate text.
constexpr std::array<Command, 11> Commands{{
    {"show", &RunShow},
    {"copy", &RunCopy},
    {"write", &RunWrite},
    {"rename", &RunRename},
    {"tags-from-names", &RunTagsFromNames},
    {"rename-from-list", &RunRenameFromList},
    {"names", &WithoutTags<&RunNames>},
    {"genres", &WithoutTags<&RunGenres>},
    {"recover", &WithoutTags<&RunRecover>},
    {"undo", &RunUndo},
    {"repair-ogg", &RunRepairOgg},
}};

constexpr std::string_view CodePageOption = "--code-page";

// Takes the option --code-page (anywhere before "--") out of the arguments
// into the options of the run's reads (and so of its ID3v1 writes).
bool TakeCodePage(std::vector<std::string>& args, tags::ReadOptions& options, std::string& error) {
  // The arguments to keep; they replace args only at the end, so a failure leaves args as it was.
  std::vector<std::string> rest;
  rest.reserve(args.size());
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      // The "--" is kept along with what follows it, since ParseArguments needs it to end the
      // options: "show --code-page 1251 -- -a.mp3" becomes "show -- -a.mp3".
      rest.insert(rest.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
      break;
    }
    std::string value;
    if (arg == CodePageOption) {
      if (i + 1 == args.size()) {
        error = "option '--code-page' needs a value";
        return false;
      }
      // Steps over the value too, so that it is not kept as an argument.
      value = args[++i];
    } else if (arg.starts_with(std::string(CodePageOption) + "=")) {
      // The 1 skips the "=": in "--code-page=1251" the value starts at 12. An empty value falls
      // through to the error below.
      value = arg.substr(CodePageOption.size() + 1);
    } else {
      rest.push_back(arg);
      continue;
    }
    // When the option is given more than once, the last value stands.
    if (value == "auto") {
      options.codePage = text::CodePageChoice::Automatic;
    } else if (value == "1251") {
      options.codePage = text::CodePageChoice::Cp1251;
    } else if (value == "1252" || value == "latin1") {
      options.codePage = text::CodePageChoice::Cp1252;
    } else {
      error = "unknown --code-page '" + value + "' (auto, 1251, 1252)";
      return false;
    }
  }
  args = std::move(rest);
  return true;
}

}  // namespace

// The code page goes first, so it may stand before the command: "--code-page 1252 show a.mp3" runs
// show with "a.mp3".
int RunCli(std::span<const std::string> given) {
  std::vector<std::string> args(given.begin(), given.end());
  std::string error;
  tags::ReadOptions readOptions;
  if (!TakeCodePage(args, readOptions, error)) return UsageError("", error);
  if (args.empty()) return UsageError("", "no command given");
  const std::string& first = args.front();
  if (first == "--help" || first == "-h") {
    // fputs needs a terminating null, which a string_view does not promise; hence the copy.
    std::fputs(std::string(MainHelp).c_str(), stdout);
    return ExitSuccess;
  }
  if (first == "--version" || first == "-V") {
    std::fputs("vorel-cli " VOREL_VERSION "\n", stdout);
    return ExitSuccess;
  }
  // Names must match in full; unlike long options, they cannot be shortened.
  for (const Command& command : Commands) {
    if (command.name != first) continue;
    // A write that a killed run left half-done is put back before any file
    // is read, and the user is told (on standard error; "recover" says it
    // on standard output).
    if (command.name != "recover") RecoverInterruptedWrites(stderr);
    // What this run read of each file, for its later steps.
    jobs::TagCache cache;
    // The journal of this run's in-place writes, in the folder as it is now.
    platform::Journal journal(platform::OwnJournalFolder());
    // args is not empty here, so subspan(1) is valid, and empty for a command given alone. It
    // points into args, which must stay unchanged until the command returns.
    return command.run(std::span<const std::string>(args).subspan(1),
                       jobs::TagReading{readOptions, cache}, journal);
  }
  if (first.starts_with("-")) return UsageError("", "unknown option '" + first + "'");
  return UsageError("", "unknown command '" + first + "'");
}

}  // namespace vorel::cli
