// SPDX-License-Identifier: GPL-3.0-or-later
// Renaming: by a mask of tag fields, and from a list of names.

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/file_args.h"
#include "cli/job_host.h"
#include "cli/names_io.h"
#include "cli/report.h"
#include "jobs/job_options.h"
#include "jobs/names_list.h"
#include "text/transform.h"

namespace vorel::cli {

namespace {

// vorel-cli gives no file a hidden name: a new name that starts with "." is
// refused (the help texts say so).
constexpr jobs::NameRules CliNameRules{};

constexpr std::string_view RenameHelp =
    "Usage: vorel-cli rename --mask MASK [OPTION]... PATH...\n"
    "Show the new name of each file, built from MASK; with --apply rename them.\n"
    "An existing file is never replaced: a file whose new name is taken keeps\n"
    "its name and is reported. The preview marks such a name \"(exists)\", and a\n"
    "rename that changes only the bytes of a name (CP1251 to UTF-8) \"(same\n"
    "name, new bytes)\"; a file that keeps its name is not listed. A new name\n"
    "that is empty, holds \"/\", is \".\" or \"..\", or starts with \".\" (a hidden\n"
    "file) is refused: the preview marks it \"(refused: ...)\" and the file keeps\n"
    "its name.\n"
    "\n"
    "Example: vorel-cli rename --mask '%0. %2 - %1' --apply Music/Album\n"
    "\n"
    "MASK: %0 track, %1 title, %2 artist, %3 album, %4 year, %5 comment,\n"
    "%6 the old name, %7 a running number; every other character is literal.\n"
    "\n"
    "      --mask MASK          the new name without extension\n"
    "      --tags SOURCE        v2v1 (default: ID3v2, gaps from ID3v1), v1 or v2\n"
    "      --no-trim            keep blanks at the ends of the fields\n"
    "      --random             number the files (%7) in a random order\n"
    "      --start N            the first number (default 0)\n"
    "      --step N             added for each further file (default 1)\n"
    "      --digits N           at least N digits, zeros in front (default 1)\n"
    "      --replace WHAT WITH  replace every WHAT in the new names by WITH\n"
    "      --seed N             the seed of --random (the preview prints the one it\n"
    "                           used, so that --apply gives the same order)\n";

constexpr std::string_view ApplyHelp =
    "      --apply              rename the files; without it nothing changes\n";

// The number after each name is how many values the option takes: two for --replace, none for
// --apply. A new entry needs a larger array size, or the table does not compile.
constexpr std::array<OptionSpec, 14> RenameOptions{{
    {"seed", 1, false, 0},
    {"mask", 1, false, 0},
    {"tags", 1, false, 0},
    {"no-trim", 0, false, 0},
    {"random", 0, false, 0},
    {"start", 1, false, 0},
    {"step", 1, false, 0},
    {"digits", 1, false, 0},
    {"replace", 2, false, 0},
    {"translit", 1, false, 0},
    {"case", 1, false, 0},
    {"apply", 0, false, 0},
    {"recursive", 0, false, 'r'},
    {"help", 0, false, 'h'},
}};

constexpr std::string_view FromListHelp =
    "Usage: vorel-cli rename-from-list --names FILE|- [--apply] PATH...\n"
    "The first file takes the name on line 1 of FILE (- reads standard input),\n"
    "the second the name on line 2, and so on; the extension stays .mp3 (.ogg\n"
    "for Ogg files). Characters that a name cannot hold (\\ / : * \" < > | ?)\n"
    "are removed. A file without a line, or with an empty line, keeps its name;\n"
    "a name of dots only or one that starts with \".\" is refused.\n"
    "Without --apply the new names are only shown. Files refused as not MP3 or\n"
    "Ogg take no line. The list may be UTF-8 (with or without a byte-order\n"
    "mark), UTF-16 with a byte-order mark, or code page 1251; a NUL is refused.\n"
    "\n"
    "Example: ls *.mp3 | vorel-cli rename-from-list --names titles.txt --files-from -\n"
    "\n"
    "      --names FILE         the names list, one name per line\n";

constexpr std::array<OptionSpec, 4> FromListOptions{{
    {"names", 1, false, 0},
    {"apply", 0, false, 0},
    {"recursive", 0, false, 'r'},
    {"help", 0, false, 'h'},
}};

// "old path -> new name": the new path without the old file's folder, so
// that a "/" that a replacement put into the name shows.
std::string RenameLine(std::string_view from, std::string_view to) {
  const std::string_view folder = jobs::FolderPartOf(from);
  // A target that does not begin with the old folder is shown whole.
  if (to.starts_with(folder)) to.remove_prefix(folder.size());
  return DisplayPath(from) + " -> " + DisplayPath(to);
}

// The preview line of one rename, marked when it cannot or need not be done
// as it reads; nothing for a file that keeps its name.
// `taken` holds the targets of the earlier lines: a second file given the
// same name finds it taken when its turn comes.
std::optional<std::string> PreviewLine(const std::string& from, const std::string& to,
                                       std::set<std::string>& taken) {
  if (from == to) return std::nullopt;
  std::string line = RenameLine(from, to);
  struct stat target {}, source {};
  // The target is entered for each changed name, whichever mark follows, and the insertion fails
  // when an earlier line has it. If a.mp3 and b.mp3 are both to become c.mp3, the first line
  // enters c.mp3 and the second is marked, although no c.mp3 is on the disk yet.
  const bool takenBefore = !taken.insert(to).second;
  if (takenBefore) {
    line += " (exists)";
  } else if (DisplayPath(from) == DisplayPath(to)) {
    // The paths differ in bytes but read the same once DisplayPath has made them valid UTF-8, so
    // without the mark the line would seem to rename a file to itself.
    line += " (same name, new bytes)";
  } else if (::lstat(to.c_str(), &target) == 0 &&
             !(::lstat(from.c_str(), &source) == 0 && source.st_dev == target.st_dev &&
               source.st_ino == target.st_ino)) {
    // Something other than the source already has this name. The same device and inode mean that
    // the target is the source itself, as on a file system that ignores case when song.mp3 becomes
    // Song.mp3, and that is no clash. Since lstat does not follow links, a dangling link counts as
    // taken too.
    line += " (exists)";
  }
  return line;
}

// An option that was not given leaves value as it was, so the caller's default stands, and counts
// as success. Only text that is no number in range returns false, with the message in error.
bool ParseNumberOption(const ParsedArgs& parsed, std::string_view name, std::uint32_t& value,
                       std::string& error) {
  auto text = parsed.Value(name);
  if (!text) return true;
  if (!ParseUnsigned(*text, value)) {
    error = "--" + std::string(name) + " needs a number from 0 to 4294967295, got '" + *text + "'";
    return false;
  }
  return true;
}

// Runs a rename job, printing each rename and reporting each failure (but
// for the files whose failure was reported already).
void RunRenames(CliHost& host, Reporter& reporter, const jobs::BatchJob& job,
                const std::vector<char>* reported = nullptr) {
  // This replaces the handler of an earlier job on the same host. It refers to the parameters of
  // this call, so the host must be given a new handler before it runs another job after the
  // return.
  host.onFile = [&](const jobs::FileReport& report) {
    // The size is tested before the element is read. Without a list, or for an index beyond its
    // end, the report is handled as usual.
    if (reported && report.fileIndex < reported->size() && (*reported)[report.fileIndex]) return;
    if (report.result.outcome == jobs::StepOutcome::Failed) {
      reporter.Fail("cannot rename", report.path, report.result.why.Text());
    } else if (report.result.outcome == jobs::StepOutcome::Changed) {
      host.Say(RenameLine(report.path, report.result.newPath));
    } else {
      host.Detail(DisplayPath(report.path) + " (keeps its name)");
    }
  };
  host.Run(job);
}

}  // namespace

namespace {

// The job's options and the seed from rename's options; false with the
// reason in error where one is wrong.
bool ParseRenameOptions(const ParsedArgs& parsed, jobs::RenameOptions& options,
                        std::optional<std::uint32_t>& seed, std::string& error) {
  // A file's ID3v2 tag first and its ID3v1 tag for the gaps: the names come
  // out right whichever tags the files carry.
  options.tagSource = jobs::TagSource::V2AndV1;
  auto mask = parsed.Value("mask");
  if (!mask) {
    error = "--mask is required";
    return false;
  }
  if (!CheckUtf8Argument("--mask", *mask, error)) return false;
  options.mask = *mask;
  if (auto tags = parsed.Value("tags"); tags && !ParseTagSource(*tags, options.tagSource)) {
    error = "unknown --tags '" + *tags + "' (v1, v2, v2v1)";
    return false;
  }
  options.trim = !parsed.Has("no-trim");
  options.random = parsed.Has("random");
  if (!ParseNumberOption(parsed, "start", options.start, error) ||
      !ParseNumberOption(parsed, "step", options.step, error)) {
    return false;
  }
  if (auto digits = parsed.Value("digits")) {
    std::uint32_t width = 0;
    if (!ParseUnsigned(*digits, width) || width > jobs::MaxNumberWidth) {
      error = "--digits needs a number from 0 to " + std::to_string(jobs::MaxNumberWidth);
      return false;
    }
    options.digits = *digits;
  }
  if (const auto* replace = parsed.Last("replace")) {
    if (!CheckUtf8Argument("--replace", (*replace)[0] + (*replace)[1], error)) return false;
    options.replaceWhat = (*replace)[0];
    options.replaceWith = (*replace)[1];
  }
  if (!ParseTransform(parsed, options.transform, error)) return false;
  if (auto text = parsed.Value("seed")) {
    std::uint32_t value = 0;
    if (!ParseUnsigned(*text, value)) {
      error = "--seed needs a number from 0 to 4294967295";
      return false;
    }
    seed = value;
  }
  return true;
}

// The preview's rows as "old -> new" lines, with why a name stays or was
// refused; files that failed are left out.
void PrintRenamePreview(CliHost& host, const jobs::RenamePreviewList& preview,
                        const std::vector<char>& failed, const std::vector<std::string>& notes) {
  std::set<std::string> taken;
  for (std::size_t i = 0; i < preview.size(); ++i) {
    if (i < failed.size() && failed[i]) continue;
    const jobs::RenamePreviewRow& row = preview[i];
    auto line = PreviewLine(row.path, jobs::RenamedPath(row.path, row.newName), taken);
    if (!line) {
      host.Detail(DisplayPath(row.path) + " (keeps its name)");
      continue;
    }
    if (i < notes.size() && !notes[i].empty()) *line += " (" + notes[i] + ")";
    if (!row.refused.empty()) *line += " (refused: " + row.refused.Text() + ")";
    host.Print(*line);
  }
}

// Why a file keeps its old name, when the name could not be built; which
// files failed (their tags cannot be read, or they vanished).
struct RenameOutcomes {
  explicit RenameOutcomes(std::size_t count) : notes(count), failed(count, 0) {}

  void Record(const jobs::FileReport& report, Reporter& reporter) {
    if (report.result.outcome == jobs::StepOutcome::Failed) {
      reporter.Fail("cannot rename", report.path, report.result.why.Text());
      if (report.fileIndex < failed.size()) failed[report.fileIndex] = 1;
    } else if (!report.result.why.empty() && report.fileIndex < notes.size()) {
      notes[report.fileIndex] = report.result.why.Text();
    }
  }

  std::vector<std::string> notes;
  std::vector<char> failed;
};

}  // namespace

int RunRename(std::span<const std::string> args, const jobs::TagReading& reading,
              platform::Journal& journal) {
  ParsedArgs parsed;
  std::string error;
  if (!ParseArguments(args, WithFileOptions(RenameOptions), parsed, error)) {
    return UsageError("rename", error);
  }
  if (parsed.Has("help")) {
    return PrintHelp(std::string(RenameHelp) + std::string(TransformHelp) +
                     std::string(ApplyHelp) + std::string(CommonHelp));
  }
  jobs::RenameOptions options;
  std::optional<std::uint32_t> seed;
  if (!ParseRenameOptions(parsed, options, seed, error)) return UsageError("rename", error);
  options.nameRules = CliNameRules;

  Reporter reporter;
  std::vector<std::string> files;
  if (!CollectFiles(parsed, files, reporter, error)) return UsageError("rename", error);
  CliHost host(files, reporter, reading, journal);
  // The order is drawn from a seed fixed here, so that it can be printed.
  const std::uint32_t orderSeed = seed ? *seed : static_cast<std::uint32_t>(std::time(nullptr));
  jobs::RenamePreviewList preview;
  const bool apply = parsed.Has("apply");

  RenameOutcomes outcomes(files.size());
  host.onFile = [&](const jobs::FileReport& report) { outcomes.Record(report, reporter); };
  host.ReadAhead();
  host.Run(jobs::MakeBatchJob(jobs::PreviewRenameJob{options, orderSeed, &preview}));

  if (!apply) {
    if (options.random) host.Say("random order: --seed " + std::to_string(orderSeed));
    PrintRenamePreview(host, preview, outcomes.failed, outcomes.notes);
    return reporter.Finish();
  }

  // Rename from the rows just shown, exactly as the window's execute does.
  RunRenames(host, reporter, jobs::MakeBatchJob(jobs::ApplyRenameJob{&preview, options.nameRules}),
             &outcomes.failed);
  return reporter.Finish();
}

namespace {

// The names file read and decoded.
Result<std::string> ReadNamesText(const std::string& namesFile) {
  const Result<std::string> raw = ReadNamesInput(namesFile);
  if (!raw) return raw.error();
  return DecodeTextInput(*raw);
}

// What rename-from-list would do: line i + 1 for file i, without the
// characters a name cannot hold.
void PreviewNamesList(CliHost& host, Reporter& reporter, const std::vector<std::string>& files,
                      const jobs::NamesText& names) {
  const std::vector<std::string_view> lines = jobs::SplitNamesLines(names);
  std::set<std::string> taken;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const bool hasLine = i < lines.size();
    std::string name = hasLine ? text::RemoveForbiddenNameChars(std::string(lines[i])) : std::string();
    if (name.empty()) {
      host.Print(DisplayPath(files[i]) + " (keeps its name: " + (hasLine ? "empty line" : "no line") +
                 ")");
      continue;
    }
    auto line = PreviewLine(files[i], jobs::RenamedPath(files[i], name), taken);
    if (!line) {
      host.Detail(DisplayPath(files[i]) + " (keeps its name)");
      continue;
    }
    if (const Error refused =
            jobs::NameLineRefusal(files[i], static_cast<std::uint32_t>(i), lines, CliNameRules);
        !refused.empty()) {
      *line += " (refused: " + refused.Text() + ")";
    }
    host.Print(*line);
    // A file that --apply could not rename is reported here as well.
    struct stat st {};
    if (::lstat(files[i].c_str(), &st) != 0) {
      reporter.Fail("cannot rename", files[i], Error::FromErrno(errno).Text());
    } else if (S_ISDIR(st.st_mode)) {
      reporter.Fail("cannot rename", files[i], Error::FromErrno(EISDIR).Text());
    }
  }
}

}  // namespace

int RunRenameFromList(std::span<const std::string> args, const jobs::TagReading& reading,
                      platform::Journal& journal) {
  ParsedArgs parsed;
  std::string error;
  if (!ParseArguments(args, WithFileOptions(FromListOptions), parsed, error)) {
    return UsageError("rename-from-list", error);
  }
  if (parsed.Has("help")) {
    return PrintHelp(std::string(FromListHelp) + std::string(ApplyHelp) +
                     std::string(CommonHelp));
  }
  auto namesFile = parsed.Value("names");
  if (!namesFile) return UsageError("rename-from-list", "--names is required");
  if (*namesFile == "-" && parsed.Value("files-from") == std::optional<std::string>("-")) {
    return UsageError("rename-from-list", "--names and --files-from cannot both read standard input");
  }
  const Result<std::string> decoded = ReadNamesText(*namesFile);
  if (!decoded) {
    Reporter reporter;
    reporter.Fail("cannot read", *namesFile, decoded.error().Text());
    return reporter.ExitCode();
  }

  Reporter reporter;
  std::vector<std::string> files;
  if (!CollectFiles(parsed, files, reporter, error)) return UsageError("rename-from-list", error);
  CliHost host(files, reporter, reading, journal);
  const jobs::NamesText names = UnixTextToNamesText(*decoded);
  if (!parsed.Has("apply")) {
    PreviewNamesList(host, reporter, files, names);
    return reporter.Finish();
  }
  RunRenames(host, reporter, jobs::MakeBatchJob(jobs::RenameFromListJob{names, CliNameRules}));
  return reporter.Finish();
}

}  // namespace vorel::cli
