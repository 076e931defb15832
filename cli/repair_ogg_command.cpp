// SPDX-License-Identifier: GPL-3.0-or-later
// Ogg files that an earlier tagger gave ID3 tags: the tags are taken out,
// their fields carried into the Vorbis comment where it lacks them.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/file_args.h"
#include "cli/job_host.h"
#include "cli/report.h"
#include "tags/tag_file.h"

namespace vorel::cli {

namespace {

// Opens each collected file, picks out the Ogg streams that hold ID3 tags and rewrites those
// without the tags, or only names them in a dry run. Arguments are parsed first, then the files
// are collected along with the write options, and the host is built from both. Each file then
// passes a chain of checks, and the first one that settles its case moves on to the next file.
// Failures gather in the reporter, which gives the exit status.
constexpr std::string_view RepairOggHelp =
    "Usage: vorel-cli repair-ogg [OPTION]... PATH...\n"
    "Take out of Ogg files the ID3v2 tag that an earlier tagger put in front of\n"
    "the Ogg stream (which is then no Ogg stream to strict players) and the\n"
    "ID3v1 block behind it. Their title, artist, album, track, year, genre,\n"
    "comment and the other fields go into the Vorbis comment where it lacks\n"
    "them; the comment's own fields, the pictures and the audio stay as they\n"
    "are. An Ogg file is told by its content, whatever its name. Any write of\n"
    "vorel-cli or vorel to such a file does the same.\n"
    "\n"
    "Example: vorel-cli repair-ogg --recursive Music\n"
    "\n"
    "  -n, --dry-run            say which files hold ID3 tags; change nothing\n";

// The second value is how many arguments an option takes; none of these takes one.
constexpr std::array<OptionSpec, 3> RepairOggOptions{{
    {"dry-run", 0, false, 'n'},
    {"recursive", 0, false, 'r'},
    {"help", 0, false, 'h'},
}};

}  // namespace

int RunRepairOgg(std::span<const std::string> args, const jobs::TagReading& reading,
                 platform::Journal& journal) {
  constexpr std::string_view Command = "repair-ogg";
  ParsedArgs parsed;
  std::string error;
  if (!ParseArguments(args, WithFileOptions(RepairOggOptions), parsed, error)) {
    return UsageError(Command, error);
  }
  // Answered before the files are collected, so help needs no PATH.
  if (parsed.Has("help")) return PrintHelp(std::string(RepairOggHelp) + std::string(CommonHelp));
  Reporter reporter;
  std::vector<std::string> files;
  // Handed to CollectFiles by address and then to the host, so the host must be built after that
  // call.
  tags::TagWriteOptions writes;
  if (!CollectFiles(parsed, files, reporter, error, &writes)) return UsageError(Command, error);
  CliHost host(files, reporter, reading, journal, writes);
  const bool dryRun = parsed.Has("dry-run");
  for (const std::string& path : files) {
    // A new edit for each file, so nothing carries over from the one before.
    tags::TagFileEdit edit;
    if (const Result<void> opened = edit.Open(path, reading.options); !opened) {
      reporter.Fail("cannot read", path, opened.error().Text());
      continue;
    }
    if (!edit.isOgg()) {
      // An MP3 file named in a folder run is none of this command's business.
      host.Detail(DisplayPath(path) + ": not an Ogg stream");
      continue;
    }
    // A file already without ID3 tags is not written, so a second run over the same folder leaves
    // repaired files alone.
    if (!edit.oggHasId3()) {
      host.Detail(DisplayPath(path) + ": no ID3 tag");
      continue;
    }
    // Comes after the file was opened and checked, so a dry run also reports files that cannot be
    // read, and they count in its exit status.
    if (dryRun) {
      host.Print(DisplayPath(path) + ": would take out its ID3 tags");
      continue;
    }
    using Change = tags::TagFileEdit::Change;
    if (const Result<void> written = edit.Commit(Change::Write, Change::Keep, host.writes); !written) {
      reporter.Fail("cannot write", path, written.error().Text());
      continue;
    }
    host.Say(DisplayPath(path) + ": ID3 tags taken out");
  }
  // Skipped files are no failures: a run that finds nothing to repair can still end with success.
  return reporter.Finish();
}

}  // namespace vorel::cli
