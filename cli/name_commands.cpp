// SPDX-License-Identifier: GPL-3.0-or-later
// Tags from file names, and the names list tools.

#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/file_args.h"
#include "cli/job_host.h"
#include "cli/names_io.h"
#include "cli/report.h"
#include "jobs/job_options.h"

namespace vorel::cli {

namespace {

// Carries out two commands: one fills tag fields from file names, the other edits a list of names
// from standard input to standard output. RunTagsFromNames parses the options, collects the files
// and reads a preview of each, then either prints the previews or runs the write job through
// CliHost and prints those of the changed files. The typed paths, the paths given to the job, the
// previews and the host's list run in parallel, so one index must mean the same file in all four.
// RunNames picks an operation, whose arguments are checked before standard input is read.
constexpr std::string_view FromNamesHelp =
    "Usage: vorel-cli tags-from-names --mask MASK [OPTION]... PATH...\n"
    "Show the six fields (track, title, artist, album, year, comment) each file\n"
    "gets from its name by MASK; with --apply write them into the tags.\n"
    "\n"
    "MASK: %0 track, %1 title, %2 artist, %3 album, %4 year, %5 comment; every\n"
    "other character stands for one character of the name, and the character\n"
    "after a placeholder ends its field.\n"
    "\n"
    "Example: vorel-cli tags-from-names --mask '%0. %2 - %1' --apply Music/Album\n"
    "\n"
    "      --mask MASK          how the name (without extension) is built\n"
    "      --method METHOD      keep (default: the file's values win), prefer-name,\n"
    "                           fill-gaps, or name-only\n"
    "      --tags SOURCE        the tags read and written: v2v1 (default: both;\n"
    "                           ID3v2 first when reading), v1 or v2\n"
    "      --use-path           match the mask against the whole absolute path\n"
    "      --fix FIELD=TEXT     give every file this text for one of the six fields\n"
    "      --replace WHAT WITH  replace every WHAT in the fields by WITH\n";

// Kept apart from FromNamesHelp because RunTagsFromNames puts the shared transform help between
// the two.
constexpr std::string_view FromNamesApplyHelp =
    "      --apply              write the tags; without it nothing changes\n";

// "fix" may be given several times and is read with All, while "replace" takes two values, read as
// elements 0 and 1. The options of CollectFiles that are missing here are added by
// WithFileOptions. The array size has to grow with the list.
constexpr std::array<OptionSpec, 13> FromNamesOptions{{
    {"v2-text", 1, false, 0},
    {"v2-version", 1, false, 0},
    {"mask", 1, false, 0},
    {"method", 1, false, 0},
    {"tags", 1, false, 0},
    {"use-path", 0, false, 0},
    {"fix", 1, true, 0},
    {"replace", 2, false, 0},
    {"translit", 1, false, 0},
    {"case", 1, false, 0},
    {"apply", 0, false, 0},
    {"recursive", 0, false, 'r'},
    {"help", 0, false, 'h'},
}};

// The position in this table is the field's index in NameFields and in the fixed and fixedTexts
// options, and the labels below follow the same order. Changing the order in one place alone would
// put texts under the wrong field.
constexpr std::array<std::string_view, jobs::MainFieldCount> MainFieldNames = {
    "track", "title", "artist", "album", "year", "comment"};
// The labels of the tags-from-names page.
constexpr std::array<std::string_view, jobs::MainFieldCount> MainFieldLabels = {
    "Track", "Title", "Artist", "Album", "Year", "Comm"};

struct MethodName {
  std::string_view name;
  jobs::FillMethod method;
};
// The names are repeated in FromNamesHelp and in the error message of ParseFromNamesOptions, so a
// new method has to be added there as well.
constexpr std::array<MethodName, 4> MethodNames{{
    {"keep", jobs::FillMethod::KeepFileValues},
    {"prefer-name", jobs::FillMethod::PreferName},
    {"fill-gaps", jobs::FillMethod::FillGaps},
    {"name-only", jobs::FillMethod::NameOnly},
}};

// The six fields a file gets, as its preview shows them (a fixed field
// shows its text).
std::string FieldsText(const std::string& path, const jobs::NameFields& shown,
                       const jobs::TagsFromNameOptions& options) {
  std::string out = DisplayPath(path);
  // A fixed text wins over the preview's value, and a field without a value is shown as an empty
  // text.
  for (std::size_t i = 0; i < jobs::MainFieldCount; ++i) {
    const std::string value = options.fixed[i] ? options.fixedTexts[i]
                                               : shown[i].value_or(std::string());
    out += "\n  ";
    out += MainFieldLabels[i];
    // Pads the label to eight columns so that the values line up: "Track" gets three blanks,
    // "Artist" two. The subtraction is unsigned, so a label longer than eight characters would ask
    // for a huge number of blanks.
    out.append(8 - MainFieldLabels[i].size(), ' ');
    out += DisplayPath(value);
  }
  return out;
}

// `method` changes only on a match, so the default in the options stays in force when --method is
// not given.
bool ParseMethod(std::string_view name, jobs::FillMethod& method) {
  for (const MethodName& m : MethodNames) {
    if (m.name == name) {
      method = m.method;
      return true;
    }
  }
  return false;
}

// One "--fix FIELD=TEXT".
bool ParseFix(const std::string& assignment, jobs::TagsFromNameOptions& options,
              std::string& error) {
  std::string field;
  std::string value;
  if (!SplitAssignment(assignment, field, value)) {
    error = "expected FIELD=TEXT, got '" + DisplayPath(assignment) + "'";
    return false;
  }
  if (!CheckUtf8Argument("the text of --fix", value, error)) return false;
  bool found = false;
  // A second --fix for the same field replaces the first one's text. The flag is kept apart from
  // the text, so "year=" fixes the year to an empty text instead of leaving it unfixed.
  for (std::size_t i = 0; i < jobs::MainFieldCount; ++i) {
    if (MainFieldNames[i] == field) {
      options.fixed[i] = true;
      options.fixedTexts[i] = value;
      found = true;
    }
  }
  if (!found) error = "unknown field '" + field + "' (track, title, artist, album, year, comment)";
  return found;
}

// ---- names ------------------------------------------------------------------

constexpr std::string_view NamesHelp =
    "Usage: vorel-cli names OPERATION [OPTION]...\n"
    "Read a names list (one name per line) on standard input and write the\n"
    "result on standard output.\n"
    "\n"
    "Example: ls *.mp3 | vorel-cli names number --width 2 --text-after '. '\n"
    "\n"
    "Operations:\n"
    "  number [--start N] [--step N] [--width N] [--text-after TEXT]\n"
    "                     put a running number in front of every line\n"
    "                     (defaults: start 0, step 1, width 1, text-after \". \")\n"
    "  tidy               tabs to blanks, single blanks, no blanks at line ends\n"
    "                     and starts, no empty lines between lines\n"
    "  cut-starts N       remove the first N characters of every line\n"
    "  cut-ends N         remove the last N characters of every line\n"
    "  replace WHAT WITH  replace every WHAT by WITH\n"
    "\n"
    "  -h, --help               show this help and exit\n";

constexpr std::array<OptionSpec, 5> NumberOptions{{
    {"start", 1, false, 0},
    {"step", 1, false, 0},
    {"width", 1, false, 0},
    {"text-after", 1, false, 0},
    {"help", 0, false, 'h'},
}};
constexpr std::array<OptionSpec, 1> PlainOptions{{
    {"help", 0, false, 'h'},
}};

// The path from the root, without "." and ".." steps; links are not
// resolved, so the folders are the ones the user named.
std::string AbsolutePath(const std::string& path) {
  // The error_code form reports failure without throwing, and the path is then used as it was
  // typed. Otherwise, from the folder /home/u, "Music/../x.mp3" becomes "/home/u/x.mp3".
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  if (ec) return path;
  return absolute.lexically_normal().string();
}

// The length is passed to fwrite, so the text is written whole whatever bytes it holds. No file is
// involved; the Reporter is made only for the exit status that its Finish returns.
int WriteNames(const jobs::NamesText& result) {
  const std::string out = NamesTextToUnixText(result);
  std::fwrite(out.data(), 1, out.size(), stdout);
  Reporter reporter;
  return reporter.Finish();
}

// Reading and decoding can fail separately, and each failure is told here, so the callers only
// return ExitFileFailed. `names` is assigned only when both steps succeed.
bool ReadStdinNames(jobs::NamesText& names) {
  const Result<std::string> raw = ReadNamesInput("-");
  if (!raw) {
    std::fprintf(stderr, "%s: cannot read standard input: %s\n", std::string(ProgramName).c_str(),
                 raw.error().Text().c_str());
    return false;
  }
  const Result<std::string> decoded = DecodeTextInput(*raw);
  if (!decoded) {
    std::fprintf(stderr, "%s: standard input: %s\n", std::string(ProgramName).c_str(),
                 decoded.error().Text().c_str());
    return false;
  }
  names = UnixTextToNamesText(*decoded);
  return true;
}

// The job's options from the command's own options; false with the reason
// in error where one is wrong.
bool ParseFromNamesOptions(const ParsedArgs& parsed, jobs::TagsFromNameOptions& options,
                           std::string& error) {
  // Both tags, as "write --set" does.
  options.tagSource = jobs::TagSource::V2AndV1;
  // The mask is the one option this command cannot do without. The options below keep their
  // defaults when they are not given.
  auto mask = parsed.Value("mask");
  if (!mask) {
    error = "--mask is required";
    return false;
  }
  if (!CheckUtf8Argument("--mask", *mask, error)) return false;
  options.mask = *mask;
  if (auto method = parsed.Value("method") ; method && !ParseMethod(*method, options.method)) {
    error = "unknown --method '" + *method + "' (keep, prefer-name, fill-gaps, name-only)";
    return false;
  }
  if (auto tags = parsed.Value("tags"); tags && !ParseTagSource(*tags, options.tagSource)) {
    error = "unknown --tags '" + *tags + "' (v1, v2, v2v1)";
    return false;
  }
  options.usePath = parsed.Has("use-path");
  for (const std::string& assignment : parsed.All("fix")) {
    if (!ParseFix(assignment, options, error)) return false;
  }
  if (const auto* replace = parsed.Last("replace")) {
    if (!CheckUtf8Argument("--replace", (*replace)[0] + (*replace)[1], error)) return false;
    options.replaceWhat = (*replace)[0];
    options.replaceWith = (*replace)[1];
  }
  return ParseTransform(parsed, options.transform, error);
}

// The preview of every file, read before anything is written: it is what
// the page would show with that file focused.
std::vector<jobs::NameFields> ReadPreviews(const std::vector<std::string>& files,
                                           const std::vector<std::string>& jobFiles,
                                           const jobs::TagsFromNameOptions& options, bool apply,
                                           const jobs::TagReading& reading, Reporter& reporter) {
  // Every file has its slot from the start, so a file that cannot be read does not shift the
  // previews of those after it.
  std::vector<jobs::NameFields> previews(files.size());
  ProgressBar progress(files.size(), reporter);
  for (std::size_t i = 0; i < files.size(); ++i) {
    // The job path is the one the mask is matched against, while the messages name the path as
    // typed; the two can differ with --use-path.
    const jobs::StepResult result =
        jobs::TagsFromName(jobFiles[i], nullptr, options, reading, &previews[i]);
    // With --apply the step that writes the file reports it once.
    if (result.outcome == jobs::StepOutcome::Failed && !apply) {
      reporter.Fail("cannot read", files[i], result.why.Text());
    }
    progress.Set(i + 1);
  }
  return previews;
}

// Writes the fields into every file; what was written is told as rename
// tells its new names: not under --quiet.
void ApplyFromNames(CliHost& host, Reporter& reporter, const std::vector<std::string>& files,
                    const std::vector<jobs::NameFields>& previews,
                    const jobs::TagsFromNameOptions& options) {
  // Tracks whether a block has been printed, so that blank lines stand only between blocks: three
  // changed files give two blank lines.
  bool first = true;
  // Failures go to the reporter and changed files are shown; any other outcome passes without a
  // word. The text shown comes from the previews, so they must have been read with the same
  // options and in the same file order.
  host.onFile = [&](const jobs::FileReport& report) {
    if (report.result.outcome == jobs::StepOutcome::Failed) {
      reporter.Fail("cannot write", files[report.fileIndex], report.result.why.Text());
    } else if (report.result.outcome == jobs::StepOutcome::Changed &&
               report.fileIndex < files.size()) {
      if (!first) host.Say("");
      first = false;
      host.Say(FieldsText(files[report.fileIndex], previews[report.fileIndex], options));
    }
  };
  host.Run(jobs::MakeBatchJob(jobs::TagsFromNamesJob{options}));
  host.onFile = nullptr;  // it holds this function's first
}

// "names number [--start N] [--step N] [--width N] [--text-after TEXT]".
int RunNumberNames(std::span<const std::string> rest) {
  const std::string command = "names number";
  ParsedArgs parsed;
  std::string error;
  // Arguments are parsed before --help is looked at, so a malformed option gives a usage error
  // even when --help is there too.
  if (!ParseArguments(rest, NumberOptions, parsed, error)) return UsageError(command, error);
  if (parsed.Has("help")) return PrintHelp(NamesHelp);
  if (!parsed.operands.empty()) {
    return UsageError(command, "unexpected argument '" + parsed.operands.front() + "'");
  }
  jobs::NumberingOptions numbering;
  // Both options are full 32-bit numbers, so one loop parses them straight into their fields and
  // shares the message. An option that is not given leaves the field's default.
  for (auto [name, target] : {std::pair<std::string_view, std::uint32_t*>{"start", &numbering.start},
                              {"step", &numbering.step}}) {
    if (auto value = parsed.Value(name); value && !ParseUnsigned(*value, *target)) {
      return UsageError(command, "--" + std::string(name) +
                                     " needs a number from 0 to 4294967295");
    }
  }
  if (auto value = parsed.Value("width")) {
    // Parsed into a local first, so that only a width within MaxNumberWidth reaches the numbering
    // options. The limit is tested only after the text has proved to be a number.
    std::uint32_t width = 0;
    if (!ParseUnsigned(*value, width) || width > jobs::MaxNumberWidth) {
      return UsageError(command, "--width needs a number from 0 to " +
                                     std::to_string(jobs::MaxNumberWidth));
    }
    numbering.width = width;
  }
  if (auto value = parsed.Value("text-after")) {
    if (!CheckUtf8Argument("--text-after", *value, error)) return UsageError(command, error);
    numbering.textAfter = *value;
  }
  jobs::NamesText names;
  // Standard input is read last, so a usage error is told at once instead of after waiting for the
  // list.
  if (!ReadStdinNames(names)) return ExitFileFailed;
  return WriteNames(jobs::NumberLines(names, numbering));
}

// "names tidy", "names cut-starts N", "names cut-ends N" and
// "names replace WHAT WITH".
int RunLineOperation(const std::string& operation, std::span<const std::string> rest) {
  const std::string command = "names " + operation;
  ParsedArgs parsed;
  std::string error;
  if (!ParseArguments(rest, PlainOptions, parsed, error)) return UsageError(command, error);
  if (parsed.Has("help")) return PrintHelp(NamesHelp);
  // The operand count also selects the error text and the checks below: none for tidy, two for
  // replace, one for the two cuts. "names replace a" has one operand where two are wanted and ends
  // with "needs WHAT and WITH".
  const std::size_t wanted = operation == "tidy" ? 0 : operation == "replace" ? 2 : 1;
  if (parsed.operands.size() != wanted) {
    return UsageError(command, wanted == 0   ? "takes no arguments"
                               : wanted == 1 ? "needs the count N"
                                             : "needs WHAT and WITH");
  }
  if (wanted == 2 && !CheckUtf8Argument("WHAT or WITH", parsed.operands[0] + parsed.operands[1], error)) {
    return UsageError(command, error);
  }
  // Filled only for the two cut operations; tidy and replace never use it.
  std::uint32_t count = 0;
  if (wanted == 1 && !ParseUnsigned(parsed.operands[0], count)) {
    return UsageError(command, "N must be a number, got '" + parsed.operands[0] + "'");
  }

  jobs::NamesText names;
  if (!ReadStdinNames(names)) return ExitFileFailed;
  // Whatever is not matched by these three tests is treated as replace, which relies on RunNames
  // letting only the four known operations through.
  if (operation == "tidy") return WriteNames(jobs::TidyNamesText(names));
  if (operation == "cut-starts") return WriteNames(jobs::CutLineStarts(names, count));
  if (operation == "cut-ends") return WriteNames(jobs::CutLineEnds(names, count));
  // A line break in WHAT or WITH stands for the list's line break, so a
  // replacement can join or split lines.
  return WriteNames(jobs::ReplaceInNamesText(names, LfToCrLf(parsed.operands[0]),
                                             LfToCrLf(parsed.operands[1])));
}

}  // namespace

int RunTagsFromNames(std::span<const std::string> args, const jobs::TagReading& reading,
                     platform::Journal& journal) {
  constexpr std::string_view Command = "tags-from-names";
  ParsedArgs parsed;
  std::string error;
  if (!ParseArguments(args, WithFileOptions(FromNamesOptions), parsed, error)) {
    return UsageError(Command, error);
  }
  // Looked at before the other options are checked, so that --help works without the required
  // --mask.
  if (parsed.Has("help")) {
    return PrintHelp(std::string(FromNamesHelp) + std::string(TransformHelp) +
                     std::string(FromNamesApplyHelp) + std::string(V2TextHelp) +
                     std::string(CommonHelp) +
                     "\nFIELD for --fix: track, title, artist, album, year, comment.\n");
  }
  jobs::TagsFromNameOptions options;
  if (!ParseFromNamesOptions(parsed, options, error)) return UsageError(Command, error);
  // Filled in two steps, the text form and version by ParseV2TextOptions and the modification time
  // and padding by CollectFiles. Both must come before the host is built with it.
  tags::TagWriteOptions writes;
  if (!ParseV2TextOptions(parsed, writes, error)) return UsageError(Command, error);

  Reporter reporter;
  std::vector<std::string> files;
  if (!CollectFiles(parsed, files, reporter, error, &writes)) return UsageError(Command, error);
  // With --use-path the mask sees the file's absolute path, as the window
  // has it, so that a folder prefix does not depend on how it was typed.
  std::vector<std::string> jobFiles = files;
  // Only the job's copy of the paths is changed. `files` keeps them as typed for the output and
  // the error messages.
  if (options.usePath) {
    for (std::string& path : jobFiles) path = AbsolutePath(path);
  }
  CliHost host(jobFiles, reporter, reading, journal, writes);

  const bool apply = parsed.Has("apply");
  // Read with --apply as well, because ApplyFromNames shows these fields after each file is
  // written. Read after the run, they would start from tags that the run had already changed.
  const std::vector<jobs::NameFields> previews =
      ReadPreviews(files, jobFiles, options, apply, reading, reporter);
  if (!apply) {
    // The preview is the whole result of a run without --apply, so it goes through Print and
    // appears even with --quiet. The blocks printed after writing go through Say and are silent
    // then.
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (i > 0) host.Print("");
      host.Print(FieldsText(files[i], previews[i], options));
    }
    return reporter.Finish();
  }

  ApplyFromNames(host, reporter, files, previews, options);
  return reporter.Finish();
}

int RunNames(std::span<const std::string> args) {
  if (args.empty()) return UsageError("names", "no operation given");
  const std::string& operation = args.front();
  // The first argument must be an operation, not an option, so a request for help in its place is
  // recognised by hand. After an operation, the operation's own parser handles --help.
  if (operation == "--help" || operation == "-h") return PrintHelp(NamesHelp);
  std::span<const std::string> rest = args.subspan(1);
  if (operation == "number") return RunNumberNames(rest);
  // Unknown names must stop here. RunLineOperation would ask for one operand and then go on to the
  // replace step, which reads two.
  if (operation != "tidy" && operation != "cut-starts" && operation != "cut-ends" &&
      operation != "replace") {
    return UsageError("names", "unknown operation '" + operation + "'");
  }
  return RunLineOperation(operation, rest);
}

}  // namespace vorel::cli
