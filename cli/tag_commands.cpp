// The tag edit jobs: copy one tag into the other, and write fields.

#include <array>
#include <string>
#include <string_view>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/file_args.h"
#include "cli/job_host.h"
#include "cli/report.h"
#include "jobs/batch_job.h"
#include "tags/genres.h"
#include "tags/tag_v1.h"

namespace vorel::cli {

namespace {

// ---- copy -------------------------------------------------------------------

constexpr std::string_view CopyHelp =
    "Usage: vorel-cli copy v1-to-v2|v2-to-v1 [--recursive] PATH...\n"
    "Copy the ID3v1 tag into the ID3v2 tag (v1-to-v2: title, artist, album,\n"
    "track, year, genre and comment; the other ID3v2 frames stay), or the ID3v2\n"
    "tag into the ID3v1 tag (v2-to-v1). A file without the source tag is left\n"
    "unchanged and reported.\n"
    "\n";

constexpr std::array<OptionSpec, 2> CopyOptions{{
    {"recursive", 0, false, 'r'},
    {"help", 0, false, 'h'},
}};

// ---- write ------------------------------------------------------------------

constexpr std::string_view WriteHelp =
    "Usage: vorel-cli write [OPTION]... PATH...\n"
    "Write tag fields into the files. Fields that are not named are left alone,\n"
    "or, when --translit or --case is given, replaced by their own text in the\n"
    "chosen form. An empty TEXT removes the ID3v2 frame and empties the ID3v1\n"
    "field. A file without an ID3v2 tag gets one only when a field changes.\n"
    "\n"
    "      --set FIELD=TEXT     set the field in both tags (may be repeated)\n"
    "      --v1-set FIELD=TEXT  set the field in the ID3v1 tag only\n"
    "      --v2-set FIELD=TEXT  set the field in the ID3v2 tag only\n"
    "      --remove-v1          remove the ID3v1 tag\n"
    "      --remove-v2          remove the ID3v2 tag\n"
    "%TRANSFORM%"
    "%COMMON%"
    "\n"
    "FIELD: track, title, artist, album, year, comment, genre (both tags) and\n"
    "composer, orig-artist, copyright, url, encoded-by (ID3v2 only).\n";

constexpr std::array<OptionSpec, 9> WriteOptions{{
    {"set", 1, true, 0},
    {"v1-set", 1, true, 0},
    {"v2-set", 1, true, 0},
    {"remove-v1", 0, false, 0},
    {"remove-v2", 0, false, 0},
    {"translit", 1, false, 0},
    {"case", 1, false, 0},
    {"recursive", 0, false, 'r'},
    {"help", 0, false, 'h'},
}};

constexpr std::size_t NoRow = static_cast<std::size_t>(-1);

// A field name of the command line and the page rows it edits.
struct FieldName {
  std::string_view name;
  std::size_t v2Row;
  std::size_t v1Row;  // NoRow for the ID3v2-only fields
};

constexpr std::array<FieldName, 12> FieldNames{{
    {"track", jobs::V2Track, jobs::V1Track},
    {"title", jobs::V2Title, jobs::V1Title},
    {"artist", jobs::V2Artist, jobs::V1Artist},
    {"album", jobs::V2Album, jobs::V1Album},
    {"year", jobs::V2Year, jobs::V1Year},
    {"comment", jobs::V2Comm, jobs::V1Comm},
    {"genre", jobs::V2Genre, jobs::V1Genre},
    {"composer", jobs::V2Comp, NoRow},
    {"orig-artist", jobs::V2Orig, NoRow},
    {"copyright", jobs::V2Copy, NoRow},
    {"url", jobs::V2Url, NoRow},
    {"encoded-by", jobs::V2Encod, NoRow},
}};

const FieldName* FindField(std::string_view name) {
  for (const FieldName& field : FieldNames) {
    if (field.name == name) return &field;
  }
  return nullptr;
}

std::string ExpandHelp(std::string_view help) {
  std::string out(help);
  auto put = [&out](std::string_view mark, std::string_view text) {
    const std::size_t at = out.find(mark);
    if (at != std::string::npos) out.replace(at, mark.size(), text);
  };
  put("%TRANSFORM%", TransformHelp);
  put("%COMMON%", CommonHelp);
  return out;
}

// Locks one row with the given text. `which`: 0 both tags, 1 ID3v1, 2 ID3v2.
bool LockField(jobs::TagEditForm& form, std::string_view assignment, int which,
               std::string& error) {
  std::string name;
  std::string value;
  if (!SplitAssignment(assignment, name, value)) {
    error = "expected FIELD=TEXT, got '" + std::string(assignment) + "'";
    return false;
  }
  const FieldName* field = FindField(name);
  if (field == nullptr) {
    error = "unknown field '" + name + "'";
    return false;
  }
  if (which == 1 && field->v1Row == NoRow) {
    error = "the ID3v1 tag has no field '" + name + "'";
    return false;
  }
  if (which == 1 && field->v1Row == jobs::V1Genre && !value.empty() &&
      tags::GenreIndex(value) == tags::GenreNone) {
    error = "'" + value + "' is not an ID3v1 genre name";
    return false;
  }
  if (which != 2 && field->v1Row != NoRow) {
    form.v1Fields[field->v1Row] = {true, value};
  }
  if (which != 1) form.v2Fields[field->v2Row] = {true, value};
  return true;
}

}  // namespace

int RunCopy(std::span<const std::string> args) {
  ParsedArgs parsed;
  std::string error;
  if (!ParseArguments(args, CopyOptions, parsed, error)) return UsageError("copy", error);
  if (parsed.Has("help")) return PrintHelp(std::string(CopyHelp) + std::string(CommonHelp));
  if (parsed.operands.empty()) return UsageError("copy", "no direction given");

  const std::string& direction = parsed.operands.front();
  jobs::BatchJobKind kind;
  if (direction == "v1-to-v2") {
    kind = jobs::BatchJobKind::CopyV1ToV2;
  } else if (direction == "v2-to-v1") {
    kind = jobs::BatchJobKind::CopyV2ToV1;
  } else {
    return UsageError("copy", "unknown direction '" + direction + "' (v1-to-v2 or v2-to-v1)");
  }
  parsed.operands.erase(parsed.operands.begin());
  if (parsed.operands.empty()) return UsageError("copy", "no PATH given");

  Reporter reporter;
  std::vector<std::string> files;
  ExpandPathArguments(parsed.operands, parsed.Has("recursive"), files, reporter);
  CliHost host(files, reporter);
  host.onFile = [&reporter](const jobs::FileReport& report) {
    // A file without the tag to copy was asked for and could not be done.
    if (report.result.outcome == jobs::StepOutcome::Failed) {
      reporter.Fail("cannot write", report.path, report.result.why);
    } else if (report.result.outcome == jobs::StepOutcome::Unchanged) {
      reporter.Fail("cannot copy", report.path, report.result.why);
    }
  };
  host.RunIndependent(kind);
  return reporter.Finish();
}

int RunWrite(std::span<const std::string> args) {
  ParsedArgs parsed;
  std::string error;
  if (!ParseArguments(args, WriteOptions, parsed, error)) return UsageError("write", error);
  if (parsed.Has("help")) return PrintHelp(ExpandHelp(WriteHelp));

  jobs::TagEditForm form;
  form.singleFile = false;
  form.writeV1 = !parsed.Has("remove-v1");
  form.writeV2 = !parsed.Has("remove-v2");
  for (const std::string& a : parsed.All("set")) {
    if (!LockField(form, a, 0, error)) return UsageError("write", error);
  }
  for (const std::string& a : parsed.All("v1-set")) {
    if (!LockField(form, a, 1, error)) return UsageError("write", error);
  }
  for (const std::string& a : parsed.All("v2-set")) {
    if (!LockField(form, a, 2, error)) return UsageError("write", error);
  }
  if (!ParseTransform(parsed, form.transform, error)) return UsageError("write", error);

  auto anyLocked = [](const auto& rows) {
    for (const jobs::FieldEdit& row : rows) {
      if (row.lock) return true;
    }
    return false;
  };
  // "--set" with a tag removed sets the field in the other tag; a field
  // named for the removed tag alone contradicts the removal.
  if (parsed.Has("remove-v1") && parsed.Has("v1-set")) {
    return UsageError("write", "--remove-v1 cannot be combined with --v1-set");
  }
  if (parsed.Has("remove-v2") && parsed.Has("v2-set")) {
    return UsageError("write", "--remove-v2 cannot be combined with --v2-set");
  }
  const bool transforms = form.transform.translit != text::TranslitMode::None ||
                          form.transform.caseMode != text::CaseMode::None;
  if (form.writeV1 && form.writeV2 && !transforms && !anyLocked(form.v1Fields) &&
      !anyLocked(form.v2Fields)) {
    return UsageError("write", "nothing to write (give --set, a transform or --remove-v1/-v2)");
  }
  if (parsed.operands.empty()) return UsageError("write", "no PATH given");

  Reporter reporter;
  std::vector<std::string> files;
  ExpandPathArguments(parsed.operands, parsed.Has("recursive"), files, reporter);
  CliHost host(files, reporter);
  host.tagEdit = form;
  host.onFile = [&reporter](const jobs::FileReport& report) {
    if (report.result.outcome == jobs::StepOutcome::Failed) {
      reporter.Fail("cannot write", report.path, report.result.why);
    }
  };
  host.RunIndependent(jobs::BatchJobKind::WriteTags);
  return reporter.Finish();
}

}  // namespace vorel::cli
