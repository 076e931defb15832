#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "cli/commands.h"
#include "cli/report.h"
#include "vorel_version.h"

namespace vorel::cli {

namespace {

constexpr std::string_view MainHelp =
    "Usage: vorel-cli COMMAND [OPTION]... [PATH]...\n"
    "Edit the ID3v1 and ID3v2 tags of MP3 files and rename them in batches.\n"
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
    "\n"
    "A folder PATH stands for its *.mp3 and *.ogg files in alphabetical order;\n"
    "with --recursive for every audio file below it. Any other file given by\n"
    "name is refused: only MP3 and Ogg files are read or changed.\n"
    "\n"
    "Example: vorel-cli rename --mask '%0. %1' Music/Album\n"
    "Run 'vorel-cli COMMAND --help' for the options of a command.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "\n"
    "Exit status: 0 when every file succeeded, 1 when any file failed,\n"
    "2 for a usage error.\n";

struct Command {
  std::string_view name;
  int (*run)(std::span<const std::string>);
};

constexpr std::array<Command, 8> Commands{{
    {"show", &RunShow},
    {"copy", &RunCopy},
    {"write", &RunWrite},
    {"rename", &RunRename},
    {"tags-from-names", &RunTagsFromNames},
    {"rename-from-list", &RunRenameFromList},
    {"names", &RunNames},
    {"genres", &RunGenres},
}};

}  // namespace

int RunCli(std::span<const std::string> args) {
  if (args.empty()) return UsageError("", "no command given");
  const std::string& first = args.front();
  if (first == "--help" || first == "-h") {
    std::fputs(std::string(MainHelp).c_str(), stdout);
    return ExitSuccess;
  }
  if (first == "--version" || first == "-V") {
    std::fputs("vorel-cli " VOREL_VERSION "\n", stdout);
    return ExitSuccess;
  }
  for (const Command& command : Commands) {
    if (command.name == first) return command.run(args.subspan(1));
  }
  if (first.starts_with("-")) return UsageError("", "unknown option '" + first + "'");
  return UsageError("", "unknown command '" + first + "'");
}

}  // namespace vorel::cli
