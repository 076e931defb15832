// SPDX-License-Identifier: GPL-3.0-or-later
// The tag edit jobs: copy one tag into the other, and write fields.

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/file_args.h"
#include "cli/job_host.h"
#include "cli/json.h"
#include "cli/names_io.h"
#include "cli/report.h"
#include "jobs/job_options.h"
#include "jobs/tag_fields.h"
#include "platform/folder_listing.h"
#include "tags/genres.h"
#include "tags/id3v2_frames.h"
#include "tags/tag_v1.h"
#include "tags/vorbis_comment.h"

namespace vorel::cli {

namespace {

// ---- copy -------------------------------------------------------------------

constexpr std::string_view CopyHelp =
    "Usage: vorel-cli copy v1-to-v2|v2-to-v1 [--recursive] PATH...\n"
    "Copy the ID3v1 tag into the ID3v2 tag (v1-to-v2: title, artist, album,\n"
    "track, year, genre and comment; the other ID3v2 frames stay), or the ID3v2\n"
    "tag into the ID3v1 tag (v2-to-v1). A file without the source tag is left\n"
    "unchanged and reported.\n"
    "\n"
    "Example: vorel-cli copy v1-to-v2 --dry-run old-rips/\n"
    "\n"
    "  -n, --dry-run            print each field's old and new value; change nothing\n";

// The two v2-* options are not read in RunCopy itself but by ParseV2TextOptions, which fills the
// write options handed to CollectFiles and CliHost. The array's length is spelled out, so it has
// to grow along with an added entry.
constexpr std::array<OptionSpec, 5> CopyOptions{{
    {"v2-text", 1, false, 0},
    {"v2-version", 1, false, 0},
    {"dry-run", 0, false, 'n'},
    {"recursive", 0, false, 'r'},
    {"help", 0, false, 'h'},
}};

// ---- write ------------------------------------------------------------------

constexpr std::string_view WriteHelp =
    "Usage: vorel-cli write [OPTION]... PATH...\n"
    "Write tag fields and ID3v2 frames into the files. Fields that are not named\n"
    "are left alone, or, when --translit or --case is given, replaced by their\n"
    "own text in the chosen form. An empty TEXT removes the ID3v2 frame and\n"
    "empties the ID3v1 field. A tag is written only when something in it\n"
    "changes, so a file without tags gets none from an edit that changes nothing.\n"
    "\n"
    "Example: vorel-cli write --set artist=Kino --set genre=rock --picture cover.jpg *.mp3\n"
    "\n"
    "      --set FIELD=TEXT     set the field in both tags (may be repeated)\n"
    "      --v1-set FIELD=TEXT  set the field in the ID3v1 tag only\n"
    "      --v2-set FIELD=TEXT  set the field in the ID3v2 tag only\n"
    "      --frame ID=TEXT      set any ID3v2 text frame (T...) or URL frame (W...);\n"
    "                           ID:DESC=TEXT for TXXX, WXXX (URL), COMM and POPM\n"
    "                           (DESC the e-mail, TEXT RATING or RATING/COUNT)\n"
    "      --remove-frame ID    remove every ID3v2 frame with this ID\n"
    "      --user-text DESC=TEXT  set the TXXX frame with this description\n"
    "      --comment DESC=TEXT  set the COMM frame with this description (an empty\n"
    "                           DESC is the comment field)\n"
    "      --lyrics FILE        set the USLT lyrics from a text file (- reads standard\n"
    "                           input); an empty file removes them\n"
    "      --description DESC   the description of --lyrics and --picture\n"
    "      --language LANG      the language of --comment and --lyrics (default eng)\n"
    "      --picture FILE       add a picture (JPEG, PNG, GIF, WebP or BMP; the type\n"
    "                           comes from its bytes); replaces one of the same type\n"
    "                           and description\n"
    "      --picture-type N     the picture type of --picture and --remove-pictures,\n"
    "                           0-20 (default 3, the front cover)\n"
    "      --remove-pictures    remove the pictures (of --picture-type when given)\n"
    "      --extract-pictures DIR  save each picture into DIR as NAME.N.EXT; an\n"
    "                           existing file is never replaced\n"
    "      --number FORM        number the files in the order given: FORM N sets\n"
    "                           the track to 1, 2, 3 ..., N/total to 1/12, 2/12 ...\n"
    "      --remove-v1          remove the ID3v1 tag\n"
    "      --remove-v2          remove the ID3v2 tag\n"
    "  -n, --dry-run            print each field's old and new value; change nothing\n"
    "%TRANSFORM%"
    "%V2TEXT%"
    "%COMMON%"
    "\n"
    "FIELD: track, title, artist, album, year, comment, genre (both tags) and\n"
    "composer, original-artist, copyright, url, encoded-by, album-artist (TPE2),\n"
    "disc (TPOS), bpm (TBPM) (ID3v2 only).\n"
    "A genre is a name of 'vorel-cli genres' in any letter case, or its number;\n"
    "the ID3v2 tag also takes any other text.\n";

// The third value is true for the options read through parsed.All, where each occurrence counts:
// set, v1-set, v2-set, frame, remove-frame, user-text and comment. The rest are read once, through
// Value or Has. An option added here also needs a reader in ParseWriteForm or RunWrite, and a
// place in FormEdits if it changes files.
constexpr std::array<OptionSpec, 24> WriteOptions{{
    {"number", 1, false, 0},
    {"v2-text", 1, false, 0},
    {"v2-version", 1, false, 0},
    {"set", 1, true, 0},
    {"v1-set", 1, true, 0},
    {"v2-set", 1, true, 0},
    {"frame", 1, true, 0},
    {"remove-frame", 1, true, 0},
    {"user-text", 1, true, 0},
    {"comment", 1, true, 0},
    {"lyrics", 1, false, 0},
    {"description", 1, false, 0},
    {"language", 1, false, 0},
    {"picture", 1, false, 0},
    {"picture-type", 1, false, 0},
    {"remove-pictures", 0, false, 0},
    {"extract-pictures", 1, false, 0},
    {"remove-v1", 0, false, 0},
    {"remove-v2", 0, false, 0},
    {"dry-run", 0, false, 'n'},
    {"translit", 1, false, 0},
    {"case", 1, false, 0},
    {"recursive", 0, false, 'r'},
    {"help", 0, false, 'h'},
}};

// The largest size_t, so it cannot be mistaken for a real row. Code that indexes v1Fields has to
// test for it first, as LockField does.
constexpr std::size_t NoRow = static_cast<std::size_t>(-1);

// A field name of the command line and the page rows it edits.
struct FieldName {
  // Index into jobs::V2FieldRows and, in the same order, into the form's v2Fields.
  std::size_t v2Row;
  std::size_t v1Row;  // NoRow for the ID3v2-only fields
};

// Walks the ID3v2 rows first and looks for the ID3v1 row second, so a field has to have an ID3v2
// row to be found at all. The ID3v1 row is matched by the row's main name rather than by what the
// user typed, so an alias reaches the same pair of rows as the main name.
std::optional<FieldName> FindField(std::string_view name) {
  for (std::size_t v2 = 0; v2 < jobs::V2RowCount; ++v2) {
    const jobs::V2FieldRow& row = jobs::V2FieldRows[v2];
    // Rows without an alias hold an empty one. Without the empty() test, an empty name would match
    // the first such row.
    if (row.cliName != name && (row.cliAlias.empty() || row.cliAlias != name)) continue;
    for (std::size_t v1 = 0; v1 < jobs::V1RowCount; ++v1) {
      if (jobs::V1FieldRows[v1].cliName == row.cliName) return FieldName{v2, v1};
    }
    return FieldName{v2, NoRow};
  }
  return std::nullopt;
}

// Fills the marks in WriteHelp with the help texts shared between commands. Just the first
// occurrence of a mark is replaced, and a mark that is not found is skipped without an error, so a
// misspelled one would be printed as it stands.
std::string ExpandHelp(std::string_view help) {
  std::string out(help);
  auto put = [&out](std::string_view mark, std::string_view text) {
    const std::size_t at = out.find(mark);
    if (at != std::string::npos) out.replace(at, mark.size(), text);
  };
  put("%TRANSFORM%", TransformHelp);
  put("%V2TEXT%", V2TextHelp);
  put("%COMMON%", CommonHelp);
  return out;
}

// Locks one row with the given text. `which`: 0 both tags, 1 ID3v1, 2 ID3v2.
// `v1Kept`: the ID3v1 tag is written at all (not --remove-v1).
bool LockField(jobs::TagEditForm& form, std::string_view assignment, int which, bool v1Kept,
               std::string& error) {
  std::string name;
  std::string value;
  if (!SplitAssignment(assignment, name, value)) {
    error = "expected FIELD=TEXT, got '" + DisplayPath(assignment) + "'";
    return false;
  }
  // Fields that live in a single frame are looked up before the page rows and become frame edits
  // instead of locked rows. They land in form.frameEdits, which has two effects later in
  // ParseWriteForm: ParseFrameEdits checks them together with the edits of --frame, and
  // --remove-v2 is refused beside them, even when they came from a plain --set.
  for (const jobs::FrameField& frameField : jobs::FrameFields) {
    if (frameField.cliName != name) continue;
    if (!CheckUtf8Argument("the text of " + name, value, error)) return false;
    if (which == 1) {
      error = "the ID3v1 tag has no field '" + name + "'";
      return false;
    }
    tags::FrameEdit edit;
    edit.kind = tags::FrameEdit::Kind::SetText;
    edit.id = std::string(frameField.frameId);
    edit.text = value;
    form.frameEdits.push_back(std::move(edit));
    return true;
  }
  const std::optional<FieldName> field = FindField(name);
  if (!field) {
    error = "unknown field '" + DisplayPath(name) + "'";
    return false;
  }
  if (!CheckUtf8Argument("the text of " + name, value, error)) return false;
  // Only an assignment for the ID3v1 tag alone is refused here. With --set, a field that has no
  // ID3v1 row simply goes to the ID3v2 tag.
  if (which == 1 && field->v1Row == NoRow) {
    error = "the ID3v1 tag has no field '" + name + "'";
    return false;
  }
  // An empty text skips the genre lookup because it means "clear the field", not a genre to be
  // found.
  if (field->v1Row == jobs::V1Genre && !value.empty()) {
    // "rock" and "17" both mean Rock; any other text is a genre only the
    // ID3v2 tag can hold.
    if (auto genre = tags::FindGenre(value)) {
      // The table's own spelling replaces what was typed, so both tags get the same name whether
      // the user gave a number or another letter case.
      value = std::string(tags::GenreName(*genre));
    } else if (which != 2 && v1Kept) {
      // Free text is refused only where it would have to go into an ID3v1 tag. With --remove-v1,
      // v1Kept is false, so --set genre= accepts any text and it goes to the ID3v2 tag alone.
      error = "'" + value + "' is not an ID3v1 genre (see 'vorel-cli genres'; --v2-set " +
              "genre= sets any text in the ID3v2 tag only)";
      return false;
    }
  }
  if (which != 2 && field->v1Row != NoRow && v1Kept) {
    form.v1Fields[field->v1Row] = {true, value};
  }
  // Assigning overwrites the row, so when a field is named twice the later assignment wins.
  if (which != 1) form.v2Fields[field->v2Row] = {true, value};
  return true;
}

// The edits of one option of assignments: "--frame ID=TEXT" (or
// "ID:DESC=TEXT"), "--user-text DESC=TEXT" or "--comment DESC=TEXT".
bool AddAssignments(const ParsedArgs& parsed, std::string_view option, tags::FrameEdit::Kind kind,
                    const std::string& language, std::vector<tags::FrameEdit>& edits,
                    std::string& error) {
  using Kind = tags::FrameEdit::Kind;
  // Edits are appended in command-line order. The first bad assignment stops the loop and leaves
  // the earlier edits in the list, which does no harm because the callers give up the whole form
  // on false.
  for (const std::string& a : parsed.All(option)) {
    std::string key, value;
    if (!SplitAssignment(a, key, value)) {
      error = "--" + std::string(option) + " expects " +
              (kind == Kind::SetText ? "ID=TEXT" : "DESC=TEXT") + ", got '" + DisplayPath(a) + "'";
      return false;
    }
    // The whole assignment is checked, not just the value, so a description in front of the "=" is
    // covered too.
    if (!CheckUtf8Argument("the text of --" + std::string(option), a, error)) return false;
    tags::FrameEdit edit;
    edit.kind = kind;
    if (kind == Kind::SetText) {
      // "ID:DESC=TEXT" names a frame with a description (TXXX, WXXX,
      // COMM, POPM's e-mail); WXXX and POPM have no option of their own.
      const std::size_t colon = key.find(':');
      // With the key "TXXX:MOOD" the colon is at 4, giving the ID "TXXX" and the description
      // "MOOD". Without a colon, substr runs to the end and the whole key is the ID. Only the
      // first colon splits, so in "WXXX:a:b" the description is "a:b".
      edit.id = key.substr(0, colon);
      if (colon != std::string::npos) edit.description = key.substr(colon + 1);
      // These four IDs change the kind even without a colon, so "COMM=text" is a comment with an
      // empty description. Any other ID followed by a colon, such as "TIT2:x", is refused.
      if (edit.id == "TXXX") edit.kind = Kind::SetUserText;
      else if (edit.id == "WXXX") edit.kind = Kind::SetUserUrl;
      else if (edit.id == "COMM") edit.kind = Kind::SetComment;
      else if (edit.id == "POPM") edit.kind = Kind::SetRating;
      else if (colon != std::string::npos) {
        error = "--frame " + DisplayPath(key) + ": " + DisplayPath(edit.id) +
                " takes no description (only TXXX, WXXX, COMM and POPM do)";
        return false;
      }
      // For these kinds the kind itself names the frame. Clearing the ID makes "--frame TXXX:D=T"
      // the same edit as "--user-text D=T".
      if (edit.kind != Kind::SetText) edit.id.clear();
    } else {
      edit.description = key;
    }
    edit.text = value;
    edit.language = language;
    edits.push_back(std::move(edit));
  }
  return true;
}

// --picture-type, when given: a number from 0 to 20.
bool ParsePictureType(const ParsedArgs& parsed, std::optional<std::uint8_t>& pictureType,
                      std::string& error) {
  // Leaves pictureType empty when the option is absent, which is not the same as type 0: with
  // --remove-pictures, empty means pictures of every type, while 0 picks out one type.
  auto type = parsed.Value("picture-type");
  if (!type) return true;
  std::uint32_t n = 0;
  // The bound is tested before the number is narrowed to one byte; otherwise 256 would turn into 0
  // and pass as a real type. The message spells the range out, so it has to change along with
  // PictureTypeCount.
  if (!ParseUnsigned(*type, n) || n >= tags::PictureTypeCount) {
    error = "--picture-type needs a number from 0 to 20, got '" + DisplayPath(*type) + "'";
    return false;
  }
  pictureType = static_cast<std::uint8_t>(n);
  return true;
}

// USLT from the text file --lyrics names, when given.
bool AddLyrics(const ParsedArgs& parsed, const std::string& description, const std::string& language,
               std::vector<tags::FrameEdit>& edits, std::string& error) {
  // Without --lyrics this succeeds and adds nothing, which lets ParseFrameEdits call it
  // unconditionally.
  auto file = parsed.Value("lyrics");
  if (!file) return true;
  const Result<std::string> bytes = ReadNamesInput(*file);
  if (!bytes) {
    error = "cannot read --lyrics '" + DisplayPath(*file) + "': " + bytes.error().Text();
    return false;
  }
  tags::FrameEdit edit;
  edit.kind = tags::FrameEdit::Kind::SetLyrics;
  Result<std::string> decoded = DecodeTextInput(*bytes);
  if (!decoded) {
    error = "--lyrics '" + DisplayPath(*file) + "': " + decoded.error().Text();
    return false;
  }
  // Line ends at the end of the text are dropped one by one after this: "la\n\n" becomes "la". A
  // file holding nothing but line ends therefore becomes an empty text and removes the lyrics,
  // just as an empty file does.
  edit.text = std::move(*decoded);
  // Lines end in LF on this platform; the frame keeps them so.
  while (edit.text.ends_with('\n')) edit.text.pop_back();
  edit.description = description;
  edit.language = language;
  edits.push_back(std::move(edit));
  return true;
}

// APIC from the picture file --picture names, when given.
bool AddPicture(const ParsedArgs& parsed, const std::string& description,
                std::optional<std::uint8_t> pictureType, std::vector<tags::FrameEdit>& edits,
                std::string& error) {
  auto file = parsed.Value("picture");
  if (!file) return true;
  tags::FrameEdit edit;
  edit.kind = tags::FrameEdit::Kind::AddPicture;
  Result<std::string> data = ReadNamesInput(*file);
  if (!data) {
    error = "cannot read --picture '" + DisplayPath(*file) + "': " + data.error().Text();
    return false;
  }
  // The bytes have to be in the edit before the next line, which works out the MIME type from
  // edit.data. `data` has been moved from and is not to be read again.
  edit.data = std::move(*data);
  edit.mime = std::string(tags::PictureMimeType(edit.data));
  edit.description = description;
  edit.pictureType = pictureType;
  // Checked here rather than in the loop at the end of ParseFrameEdits, because this is the last
  // place that knows the file's name for the message.
  if (const Result<void> checked = tags::CheckFrameEdit(edit); !checked) {
    error = "--picture '" + DisplayPath(*file) + "': " + checked.error().Text();
    return false;
  }
  edits.push_back(std::move(edit));
  return true;
}

// The frame edits of the command line, in a fixed order: text frames,
// TXXX, COMM, USLT, pictures, removals last.
bool ParseFrameEdits(const ParsedArgs& parsed, std::vector<tags::FrameEdit>& edits,
                     std::string& error) {
  using Kind = tags::FrameEdit::Kind;
  // An empty language means that --language was not given. No default is filled in here; the empty
  // string travels on in the edits.
  const std::string language = parsed.Value("language").value_or(std::string());
  const std::string description = parsed.Value("description").value_or(std::string());
  if (!CheckUtf8Argument("--description", description, error)) return false;
  std::optional<std::uint8_t> pictureType;
  if (!ParsePictureType(parsed, pictureType, error)) return false;
  // The chain stops at the first call that fails, so `error` holds that call's reason. Each call
  // appends to the same list, which makes the order of the calls the order of the edits.
  if (!AddAssignments(parsed, "frame", Kind::SetText, language, edits, error) ||
      !AddAssignments(parsed, "user-text", Kind::SetUserText, language, edits, error) ||
      !AddAssignments(parsed, "comment", Kind::SetComment, language, edits, error) ||
      !AddLyrics(parsed, description, language, edits, error) ||
      !AddPicture(parsed, description, pictureType, edits, error)) {
    return false;
  }
  if (parsed.Has("remove-pictures")) {
    tags::FrameEdit edit;
    edit.kind = Kind::RemovePictures;
    // Left empty without --picture-type, so the removal is not limited to one type.
    edit.pictureType = pictureType;
    edits.push_back(std::move(edit));
  }
  for (const std::string& id : parsed.All("remove-frame")) {
    tags::FrameEdit edit;
    edit.kind = Kind::Remove;
    edit.id = id;
    edits.push_back(std::move(edit));
  }
  // A picture was checked with its file's name.
  for (const tags::FrameEdit& edit : edits) {
    if (edit.kind == Kind::AddPicture) continue;
    // `edits` is the form's own list, so this also covers the frame edits LockField added for
    // --set and --v2-set before this function was called.
    if (const Result<void> checked = tags::CheckFrameEdit(edit); !checked) {
      error = checked.error().Text();
      return false;
    }
  }
  return true;
}

// ---- dry runs ---------------------------------------------------------------

// One frame or field as a dry run shows it: what it is, and its value.
using Shown = std::vector<std::pair<std::string, std::string>>;

// The quotes keep an empty text, shown as "", apart from a missing value, which AppendChanges
// shows as (none).
std::string Quoted(std::string_view text) { return "\"" + DisplayPath(text) + "\""; }

// Lists a tag as pairs of key and value for AppendChanges, which matches the old and the new tag
// by key. Each key therefore has to be unique within its list and has to come out the same for the
// same frame on both sides.
Shown ShownFrames(const tags::TagV2& tag, const tags::TagWriteOptions& writes) {
  Shown out;
  if (tag.vorbis) {
    // An Ogg file's fields are its Vorbis comments.
    for (std::size_t slot = 0; slot < tags::FrameSlotCount; ++slot) {
      // Slots without a Vorbis comment name are passed over, and so are slots that hold no text.
      const std::optional<std::string_view> name = tags::CommentNameOfSlot(slot);
      if (name && tag.text[slot]) out.emplace_back("Vorbis " + std::string(*name), Quoted(*tag.text[slot]));
    }
    return out;
  }
  if (!tag.present && tags::ListFrames(tag, writes).empty()) return out;
  for (const tags::FrameInfo& f : tags::ListFrames(tag, writes)) {
    std::string key = "ID3v2 " + f.id;
    if (!f.language.empty()) key += " [" + DisplayPath(f.language) + "]";
    if (!f.description.empty()) key += " " + Quoted(f.description);
    std::string value;
    if (f.pictureType) {
      // The picture type is part of the key, so a front and a back cover are compared separately.
      // The value holds the MIME type and the size, not the picture's bytes.
      key += " " + std::string(tags::PictureTypeName(*f.pictureType));
      value = DisplayPath(f.mime) + ", " + std::to_string(f.data.size()) + " bytes";
    } else if (f.hasText) {
      value = Quoted(f.text);
    } else {
      value = std::to_string(f.size) + " bytes";
    }
    // A second frame of the same kind is told apart by its place.
    std::size_t same = 0;
    // Counting by prefix also finds the keys that already carry a number. With three equal frames
    // the first keeps the plain key, the second finds one match and becomes "#2", and the third
    // finds both the plain key and "#2" and becomes "#3". An exact comparison would give "#2"
    // twice.
    for (const auto& [k, v] : out) same += k.starts_with(key) ? 1 : 0;
    if (same > 0) key += " #" + std::to_string(same + 1);
    out.emplace_back(std::move(key), std::move(value));
  }
  return out;
}

// A tag that is not present gives an empty list, not a list of empty fields, so that a tag about
// to be created shows (none) as the old value of each field.
Shown ShownV1(const tags::TagV1& tag) {
  Shown out;
  if (!tag.present) return out;
  // An ID3v1 track is a single byte, so the low eight bits are shown: 300 appears as 44.
  out.emplace_back("ID3v1 track", std::to_string(tag.track & 0xFF));
  out.emplace_back("ID3v1 title", Quoted(tag.title));
  out.emplace_back("ID3v1 artist", Quoted(tag.artist));
  out.emplace_back("ID3v1 album", Quoted(tag.album));
  out.emplace_back("ID3v1 year", Quoted(tag.year));
  out.emplace_back("ID3v1 comment", Quoted(tag.comment));
  out.emplace_back("ID3v1 genre", Quoted(tags::GenreName(tag.genre)));
  return out;
}

// "  ID3v2 TIT2: "Old" -> "New"" for every value that changes.
void AppendChanges(std::string& out, const Shown& before, const Shown& after) {
  auto find = [](const Shown& list, const std::string& key) -> const std::string* {
    for (const auto& [k, v] : list) {
      if (k == key) return &v;
    }
    return nullptr;
  };
  // Goes through the new list first, for values that differ or are new, and then through the old
  // one for keys that are gone. Changes thus come in the new tag's order with the removals at the
  // end, and equal values print nothing.
  for (const auto& [key, value] : after) {
    const std::string* old = find(before, key);
    if (old && *old == value) continue;
    out += "  " + key + ": " + (old ? *old : std::string("(none)")) + " -> " + value + "\n";
  }
  for (const auto& [key, value] : before) {
    if (!find(after, key)) out += "  " + key + ": " + value + " -> (none)\n";
  }
}

std::string DryRunText(const std::string& path, const jobs::TagEditPlan& plan,
                       const tags::TagWriteOptions& writes) {
  // The text begins with the path's line, and each part added below ends in a line end. DryRun
  // relies on both when it removes the last character.
  std::string out = DisplayPath(path) + "\n";
  if (plan.removeV2) out += "  ID3v2 tag removed\n";
  if (plan.writeV2) {
    tags::TagV2 after = plan.newV2;
    after.present = true;
    // Both sides are listed with the same write options, so a line that differs comes from the
    // tags and not from the way they were listed.
    AppendChanges(out, ShownFrames(plan.oldV2, writes), ShownFrames(after, writes));
  }
  if (plan.removeV1) out += "  ID3v1 tag removed\n";
  if (plan.writeV1) {
    tags::TagV1 after = plan.newV1;
    // Needed when the file has no ID3v1 tag yet: ShownV1 returns nothing for a tag that is not
    // marked present, and the new fields would be missing from the dry run.
    after.present = true;
    AppendChanges(out, ShownV1(plan.oldV1), ShownV1(after));
  }
  if (!plan.failure.empty()) out += "  " + plan.failure.Text() + "\n";
  // A plan that failed has said its reason on the line before, so it does not also claim that
  // nothing changes.
  if (!plan.Changes() && plan.failure.empty()) out += "  nothing changes\n";
  return out;
}

// ---- pictures out -----------------------------------------------------------

std::string_view ExtensionOf(std::string_view mime) {
  // The comparison is exact, letter case included. A picture with any other MIME type is still
  // saved, with the extension "bin".
  if (mime == "image/jpeg" || mime == "image/jpg") return "jpg";
  if (mime == "image/png") return "png";
  if (mime == "image/gif") return "gif";
  if (mime == "image/webp") return "webp";
  if (mime == "image/bmp") return "bmp";
  return "bin";
}

// Writes a new file; never replaces one.
Result<void> WriteNewFile(const std::string& path, std::string_view bytes) {
  // O_EXCL makes the test for an existing file and its creation one step, so a file that appears
  // in between is not overwritten. The call then fails with EEXIST, which the caller reports.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return Error::FromErrno(errno);
  std::size_t done = 0;
  // write may take fewer bytes than it was given. If it takes 6 of 10, `done` is 6 and the next
  // call offers the remaining 4. With no bytes at all the loop is skipped and an empty file is
  // left.
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // A signal that interrupts the call before anything is written is no failure; the same bytes
    // are offered again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The error is taken before close and unlink, as either may change errno. A write of 0 bytes
      // sets no errno, so it counts as EIO; trying again instead could loop forever. The partly
      // written file is removed so that a later run does not find the name taken.
      const Error error = Error::FromErrno(n < 0 ? errno : EIO);
      ::close(fd);
      ::unlink(path.c_str());
      return error;
    }
    done += static_cast<std::size_t>(n);
  }
  // Some file systems report a failed write only on close, so its result counts as well. The
  // descriptor is not closed a second time after a failure.
  if (::close(fd) != 0) {
    const Error error = Error::FromErrno(errno);
    ::unlink(path.c_str());
    return error;
  }
  return {};
}

// Saves the pictures of one file into `folder` as NAME.N.EXT.
void ExtractPictures(const std::string& path, const std::string& folder, bool dryRun,
                     CliHost& host, Reporter& reporter) {
  const Result<tags::TagV2> read = jobs::ReadTagV2ForWrite(path, host.Reading().options);
  if (!read) {
    reporter.Fail("cannot read", path, read.error().Text());
    return;
  }
  const tags::TagV2& tag = *read;
  std::size_t n = 0;
  for (const tags::FrameInfo& frame : tags::ListFrames(tag, host.writes.options)) {
    if (!frame.pictureType) continue;
    // Only pictures are counted, and they are counted before the name is built, so numbers start
    // at 1. A picture that could not be saved still uses up its number, which keeps the names the
    // same as in a dry run: the second picture, a PNG, is NAME.2.png either way.
    ++n;
    const std::string target = platform::WithTrailingSlash(folder) +
                               std::string(jobs::NameWithoutExtension(path)) + "." +
                               std::to_string(n) + "." + std::string(ExtensionOf(frame.mime));
    if (dryRun) {
      host.Say(DisplayPath(path) + ": would save " +
               std::string(tags::PictureTypeName(*frame.pictureType)) + " to " +
               DisplayPath(target));
      continue;
    }
    // One picture that cannot be saved, for instance because its name is taken, does not stop the
    // others of the same file.
    if (const Result<void> written = WriteNewFile(target, frame.data); !written) {
      reporter.Fail("cannot save", target, written.error().Text());
      continue;
    }
    host.Detail(DisplayPath(path) + ": saved " +
                std::string(tags::PictureTypeName(*frame.pictureType)) + " to " +
                DisplayPath(target));
  }
}

// Runs a tag job, or only prints what it would do.
using Planner = std::function<Result<jobs::TagEditPlan>(const std::string&)>;

// Plans each file with the given planner and prints the plan without carrying it out. A file that
// cannot be planned is reported, and the loop goes on to the next.
void DryRun(const std::vector<std::string>& files, const Planner& plan, CliHost& host,
            Reporter& reporter, bool reportNotes) {
  for (const std::string& path : files) {
    const Result<jobs::TagEditPlan> p = plan(path);
    if (!p) {
      reporter.Fail("cannot read", path, p.error().Text());
      continue;
    }
    // A file with a note gets no listing. For copy the note is the reason the file could not be
    // done and counts as a failure; write passes reportNotes as false, and the file is skipped
    // without a word.
    if (!p->note.empty()) {
      if (reportNotes) reporter.Fail("cannot copy", path, p->note.Text());
      continue;
    }
    std::string text = DryRunText(path, *p, host.writes.options);
    text.pop_back();
    host.Print(text);
  }
}

// Serves as the onFile handler of both commands. Copy passes unchangedFails as true, since a file
// it leaves alone lacked the tag to copy, while for write an unchanged file is an ordinary result.
void ReportTagStep(const jobs::FileReport& report, CliHost& host, Reporter& reporter,
                   bool unchangedFails) {
  switch (report.result.outcome) {
    case jobs::StepOutcome::Failed:
      reporter.Fail("cannot write", report.path, report.result.why.Text());
      break;
    case jobs::StepOutcome::Unchanged:
      // A file without the tag to copy was asked for and could not be done.
      if (unchangedFails) reporter.Fail("cannot copy", report.path, report.result.why.Text());
      else host.Detail(DisplayPath(report.path) + ": unchanged");
      break;
    case jobs::StepOutcome::Changed:
      // What the write could not keep (frames another version lacks) is said.
      if (!report.result.why.Text().empty()) {
        host.Say(DisplayPath(report.path) + ": written; " + report.result.why.Text());
      } else {
        host.Detail(DisplayPath(report.path) + ": written");
      }
      break;
  }
}

}  // namespace

int RunCopy(std::span<const std::string> args, const jobs::TagReading& reading,
            platform::Journal& journal) {
  ParsedArgs parsed;
  std::string error;
  if (!ParseArguments(args, WithFileOptions(CopyOptions), parsed, error)) {
    return UsageError("copy", error);
  }
  if (parsed.Has("help")) {
    return PrintHelp(std::string(CopyHelp) + std::string(V2TextHelp) + std::string(CommonHelp));
  }
  tags::TagWriteOptions writes;
  if (!ParseV2TextOptions(parsed, writes, error)) return UsageError("copy", error);
  // Has to come before front() below, which is undefined on an empty list.
  if (parsed.operands.empty()) return UsageError("copy", "no direction given");

  const std::string direction = parsed.operands.front();
  bool v1ToV2 = false;
  if (direction == "v1-to-v2") {
    v1ToV2 = true;
  } else if (direction == "v2-to-v1") {
    v1ToV2 = false;
  } else {
    return UsageError("copy", "unknown direction '" + DisplayPath(direction) +
                                  "' (v1-to-v2 or v2-to-v1)");
  }
  // The direction is the first operand and not a path. It has to go before CollectFiles reads the
  // operands, or it would be looked up as a file.
  parsed.operands.erase(parsed.operands.begin());

  Reporter reporter;
  std::vector<std::string> files;
  if (!CollectFiles(parsed, files, reporter, error, &writes)) return UsageError("copy", error);
  CliHost host(files, reporter, reading, journal, writes);
  if (parsed.Has("dry-run")) {
    // The planner keeps a reference to `reading`, which is fine because DryRun has finished with
    // it before this function returns.
    const Planner plan = [v1ToV2, &reading](const std::string& path) {
      return v1ToV2 ? jobs::PlanCopyTagV1ToV2(path, reading.options)
                    : jobs::PlanCopyTagV2ToV1(path, reading.options);
    };
    DryRun(files, plan, host, reporter, true);
    return reporter.Finish();
  }
  // Set before Run, which reports through it. The references it captures are to locals that
  // outlive the call.
  host.onFile = [&](const jobs::FileReport& report) { ReportTagStep(report, host, reporter, true); };
  // The two jobs are different types; wrapping each one in MakeBatchJob gives both arms of the
  // conditional a common type.
  host.Run(v1ToV2 ? jobs::MakeBatchJob(jobs::CopyV1ToV2Job{})
                            : jobs::MakeBatchJob(jobs::CopyV2ToV1Job{}));
  return reporter.Finish();
}

namespace {

// The form and the numbering from write's options; false with the reason in
// error where they are wrong or contradict each other.
bool ParseWriteForm(const ParsedArgs& parsed, jobs::TagEditForm& form,
                    std::optional<jobs::TrackNumbering>& numbering, std::string& error) {
  form.singleFile = false;
  form.writeV1 = !parsed.Has("remove-v1");
  form.writeV2 = !parsed.Has("remove-v2");
  // "--set" with a tag removed sets the field in the other tag; a field
  // named for the removed tag alone contradicts the removal.
  if (parsed.Has("remove-v1") && parsed.Has("v1-set")) {
    error = "--remove-v1 cannot be combined with --v1-set";
    return false;
  }
  if (parsed.Has("remove-v2") && parsed.Has("v2-set")) {
    error = "--remove-v2 cannot be combined with --v2-set";
    return false;
  }
  // The three options are applied in this fixed order, whatever their order on the command line. A
  // --v1-set or --v2-set therefore overrides --set for its own tag: "--v2-set title=B --set
  // title=A" leaves A in the ID3v1 row and B in the ID3v2 row.
  for (const std::string& a : parsed.All("set")) {
    if (!LockField(form, a, 0, form.writeV1, error)) return false;
  }
  for (const std::string& a : parsed.All("v1-set")) {
    if (!LockField(form, a, 1, form.writeV1, error)) return false;
  }
  for (const std::string& a : parsed.All("v2-set")) {
    if (!LockField(form, a, 2, form.writeV1, error)) return false;
  }
  // Comes after the loops above because they may already have put frame edits into the form, and
  // this call checks the whole list.
  if (!ParseFrameEdits(parsed, form.frameEdits, error)) return false;
  if (auto number = parsed.Value("number")) {
    if (*number != "N" && *number != "N/total") {
      error = "unknown --number '" + DisplayPath(*number) + "' (N, N/total)";
      return false;
    }
    // Reads the locks the loops above have set, so it also catches a track given by --v1-set or
    // --v2-set.
    if (form.v1Fields[jobs::V1Track].lock || form.v2Fields[jobs::V2Track].lock) {
      error = "--number cannot be combined with a track of --set";
      return false;
    }
    // Whether `numbering` holds a value is what tells the later steps that --number was given. The
    // numbers themselves are filled in by NumberFiles once the files are known.
    numbering.emplace();
    numbering->withTotal = *number == "N/total";
  }
  if (parsed.Has("remove-v2") && !form.frameEdits.empty()) {
    error = "--remove-v2 cannot be combined with frame options";
    return false;
  }
  return ParseTransform(parsed, form.transform, error);
}

// Whether the form changes anything in a file.
bool FormEdits(const jobs::TagEditForm& form, const std::optional<jobs::TrackNumbering>& numbering) {
  // Takes any row list, so that one helper serves the rows of both tags.
  auto anyLocked = [](const auto& rows) {
    for (const jobs::FieldEdit& row : rows) {
      if (row.lock) return true;
    }
    return false;
  };
  // Removing a tag counts as an edit, and so does numbering. The options for the ID3v2 text and
  // version are not part of the form, so on their own they leave write with nothing to do. An
  // option that changes files has to show up here, or RunWrite refuses it when it is given alone.
  return !form.writeV1 || !form.writeV2 || text::ChangesText(form.transform) ||
         anyLocked(form.v1Fields) || anyLocked(form.v2Fields) || !form.frameEdits.empty() ||
         numbering.has_value();
}

// The audio files are numbered from 1 in the order given (a folder's in
// its listing order); any other entry takes no number. Gives each audio
// file's number by its path.
std::unordered_map<std::string, std::uint32_t> NumberFiles(const jobs::FileList& files,
                                                           jobs::TrackNumbering& numbering) {
  std::unordered_map<std::string, std::uint32_t> numberOf;
  for (const jobs::FileListEntry& entry : files.entries) {
    const std::string path = jobs::EntryPath(files, entry);
    std::uint32_t number = 0;
    if (platform::IsAudioFileName(path)) {
      // For a.mp3, cover.jpg, b.mp3 the numbers are 1, 0, 2 and the total is 2. The total is
      // complete only after the loop, so the list has to be finished before any "N/total" text is
      // made.
      number = ++numbering.total;
      // emplace keeps the first entry, so a path listed twice is found under its first number,
      // though both places count towards the total.
      numberOf.emplace(path, number);
    }
    // Exactly one number is added per entry, 0 for a file that takes none, so the positions in
    // `numbers` match those in files.entries.
    numbering.numbers.push_back(number);
  }
  return numberOf;
}

// What write would do to each file (numbered where asked), shown and not
// written.
void DryRunWrite(const std::vector<std::string>& files, const jobs::TagEditForm& form,
                 const std::optional<jobs::TrackNumbering>& numbering,
                 const std::unordered_map<std::string, std::uint32_t>& numberOf,
                 const jobs::TagReading& reading, CliHost& host, Reporter& reporter) {
  DryRun(
      files,
      [&form, &numbering, &numberOf, &reading](const std::string& path) {
        const auto number = numberOf.find(path);
        // Without --number, or for a file that took no number, the form is used as it is. The
        // lookup is by path, so the path has to be spelled the way EntryPath gave it to
        // NumberFiles.
        if (!numbering || number == numberOf.end()) {
          return jobs::PlanTagEdits(path, form, reading.options);
        }
        return jobs::PlanTagEdits(path, jobs::NumberedForm(form, *numbering, number->second),
                                  reading.options);
      },
      host, reporter, false);
}

}  // namespace

int RunWrite(std::span<const std::string> args, const jobs::TagReading& reading,
             platform::Journal& journal) {
  ParsedArgs parsed;
  std::string error;
  if (!ParseArguments(args, WithFileOptions(WriteOptions), parsed, error)) {
    return UsageError("write", error);
  }
  if (parsed.Has("help")) return PrintHelp(ExpandHelp(WriteHelp));

  jobs::TagEditForm form;
  std::optional<jobs::TrackNumbering> numbering;
  if (!ParseWriteForm(parsed, form, numbering, error)) return UsageError("write", error);
  tags::TagWriteOptions writes;
  if (!ParseV2TextOptions(parsed, writes, error)) return UsageError("write", error);
  const auto extractTo = parsed.Value("extract-pictures");
  // Worked out once, while the form is still whole; the job at the end moves it away. With
  // --extract-pictures alone this is false, and the run ends after the pictures.
  const bool edits = FormEdits(form, numbering);
  if (!edits && !extractTo) {
    return UsageError("write", "nothing to write (give --set, --frame, a transform, "
                               "--remove-v1/-v2 or --extract-pictures)");
  }
  const bool dryRun = parsed.Has("dry-run");

  Reporter reporter;
  std::vector<std::string> files;
  if (!CollectFiles(parsed, files, reporter, error, &writes)) return UsageError("write", error);
  CliHost host(files, reporter, reading, journal, writes);
  // Pictures are saved as the files were before this run changes them.
  if (extractTo) {
    for (const std::string& path : files) ExtractPictures(path, *extractTo, dryRun, host, reporter);
  }
  if (!edits) return reporter.Finish();
  std::unordered_map<std::string, std::uint32_t> numberOf;
  // Numbers the host's own list, so that `numbers` lines up with the entries the job goes through.
  // The map is for the dry run, which knows a file only by its path.
  if (numbering) numberOf = NumberFiles(host.files, *numbering);
  if (dryRun) {
    DryRunWrite(files, form, numbering, numberOf, reading, host, reporter);
    return reporter.Finish();
  }
  host.onFile = [&](const jobs::FileReport& report) { ReportTagStep(report, host, reporter, false); };
  // The form and the numbering are moved into the job and are not to be used afterwards. The dry
  // run, which needs them too, has already returned.
  host.Run(jobs::MakeBatchJob(jobs::WriteTagsJob{std::move(form), std::move(numbering)}));
  return reporter.Finish();
}

// ---- genres -----------------------------------------------------------------

namespace {

constexpr std::string_view GenresHelp =
    "Usage: vorel-cli genres [--json]\n"
    "List the ID3v1 genre table: each number and its name. 'write --set genre='\n"
    "takes either, the name in any letter case.\n"
    "\n"
    "Example: vorel-cli genres | grep -i rock\n"
    "\n"
    "  -j, --json               print a JSON array of {\"number\", \"name\"}\n"
    "  -h, --help               show this help and exit\n";

constexpr std::array<OptionSpec, 2> GenresOptions{{
    {"json", 0, false, 'j'},
    {"help", 0, false, 'h'},
}};

}  // namespace

int RunGenres(std::span<const std::string> args) {
  ParsedArgs parsed;
  std::string error;
  // The table is passed without WithFileOptions because this command reads no files; a path given
  // anyway is refused below.
  if (!ParseArguments(args, GenresOptions, parsed, error)) return UsageError("genres", error);
  if (parsed.Has("help")) return PrintHelp(GenresHelp);
  if (!parsed.operands.empty()) return UsageError("genres", "takes no PATH");
  std::string out;
  if (parsed.Has("json")) {
    JsonWriter json(out);
    json.BeginArray();
    // The loop index is the genre's number itself, so the list starts at 0 and can be used
    // directly with --set genre=.
    for (unsigned i = 0; i < tags::GenreCount; ++i) {
      json.BeginObject();
      json.Key("number");
      json.Number(static_cast<std::uint64_t>(i));
      json.Key("name");
      json.String(tags::GenreName(i));
      json.EndObject();
    }
    json.EndArray();
    out += '\n';
  } else {
    for (unsigned i = 0; i < tags::GenreCount; ++i) {
      // A tab separates the number from the name, so a name with spaces in it still forms one
      // column for other tools.
      out += std::to_string(i) + "\t" + std::string(tags::GenreName(i)) + "\n";
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  Reporter reporter;
  return reporter.Finish();
}

}  // namespace vorel::cli
