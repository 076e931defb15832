// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/file_args.h"
#include "cli/json.h"
#include "cli/report.h"
#include "cli/job_host.h"
#include "jobs/tag_edit.h"
#include "jobs/tag_fields.h"
#include "tags/file_reader.h"
#include "tags/genres.h"
#include "tags/id3v2_frames.h"
#include "tags/mpeg_info.h"
#include "tags/ogg_head.h"
#include "tags/vorbis_comment.h"
#include "tags/tag_v1.h"
#include "tags/tag_v2.h"
#include "text/utf8.h"

namespace vorel::cli {

namespace {

constexpr std::string_view ShowHelp =
    "Usage: vorel-cli show [--json] [OPTION]... PATH...\n"
    "Print the ID3v1 tag, every frame of the ID3v2 tag and the MPEG stream\n"
    "properties of each file. A folder stands for its *.mp3 and *.ogg files.\n"
    "\n"
    "Example: vorel-cli show --json Music/Album > album.json\n"
    "\n"
    "  -j, --json               print one JSON object (schemaVersion, files); see\n"
    "                           the manual page for its schema\n";

constexpr std::array<OptionSpec, 3> ShowOptions{{
    {"json", 0, false, 'j'},
    {"recursive", 0, false, 'r'},
    {"help", 0, false, 'h'},
}};

// Version of the JSON layout; raised whenever a member changes meaning or goes.
constexpr std::uint64_t JsonSchemaVersion = 1;

enum class AudioKind { Mp3, Ogg, Other };

AudioKind KindOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    return AudioKind::Other;
  }
  const std::string_view ext = path.substr(dot + 1);
  auto is = [ext](std::string_view lower) {
    if (ext.size() != lower.size()) return false;
    for (std::size_t i = 0; i < ext.size(); ++i) {
      const char c = ext[i] >= 'A' && ext[i] <= 'Z' ? static_cast<char>(ext[i] - 'A' + 'a') : ext[i];
      if (c != lower[i]) return false;
    }
    return true;
  };
  if (is("mp3")) return AudioKind::Mp3;
  if (is("ogg")) return AudioKind::Ogg;
  return AudioKind::Other;
}

// What one file shows.
struct FileView {
  tags::TagV1 v1;
  tags::TagV2 v2;
  bool v2Read = false;
  tags::MpegInfo mpeg;
  bool mpegRead = false;
  AudioKind kind = AudioKind::Other;
  std::uint64_t oggSize = 0;
  std::string oggVersion;  // "OggS 1.0"
};

// The page's Ogg line: the first four bytes up to a NUL, " 1." and the
// fifth byte as a signed number ("OggS 1.0").
Result<void> ReadOggView(const std::string& path, FileView& view) {
  Result<tags::OggHead> head = tags::ReadOggHead(path);
  if (!head) return head.error();
  view.oggSize = head->fileSize;
  view.oggVersion = head->capture + " 1." + std::to_string(head->version);
  return {};
}

// `file` is the reader's own, opened again for each file so that its
// buffers are kept from one file to the next.
bool LoadView(const std::string& path, const tags::ReadOptions& options, tags::FileReader& file,
              FileView& view, std::string& why) {
  // One open of the file for both tags and the MPEG information. A tag that
  // cannot be read is a failure, not a file without tags.
  if (const Result<void> opened = file.Open(path); !opened) {
    why = opened.error().Text();
    return false;
  }
  Result<tags::TagV2> v2 = jobs::ReadTagV2ForWrite(file, options);
  if (!v2) {
    why = v2.error().Text();
    return false;
  }
  view.v2 = std::move(*v2);
  view.v2Read = true;
  // A file without a block, or whose block cannot be read, shows none.
  (void)tags::ReadTagV1(view.v1, file, options);
  view.kind = KindOf(path);
  if (view.kind == AudioKind::Mp3) {
    view.mpegRead = tags::ReadMpegInfo(view.mpeg, file).ok();
  } else if (view.kind == AudioKind::Ogg) {
    // The file was open a moment ago: one that is gone or no longer a file
    // fails with its reason rather than showing a size of 0.
    if (const Result<void> head = ReadOggView(path, view); !head) {
      why = head.error().Text();
      return false;
    }
  }
  return true;
}

std::string BitrateText(const tags::MpegInfo& info) {
  return std::to_string(tags::BitrateKbps(info)) + (info.isVbr ? " (Variable)" : " (Constant)");
}

void AppendRow(std::string& out, std::string_view label, std::string_view value) {
  out += "    ";
  out += label;
  out.append(label.size() < 17 ? 17 - label.size() : 1, ' ');
  out += DisplayPath(value);
  out += '\n';
}

// "    COMM [eng] "desc": text (12 bytes)"; a picture gives its type, MIME
// type and size; a frame of another layout its size only.
void AppendFrameLine(std::string& out, const tags::FrameInfo& frame) {
  out += "    ";
  out += frame.id;
  if (!frame.language.empty()) out += " [" + DisplayPath(frame.language) + "]";
  if (!frame.description.empty()) out += " \"" + DisplayPath(frame.description) + "\"";
  if (frame.pictureType) {
    out += ": " + std::string(tags::PictureTypeName(*frame.pictureType)) + ", " +
           DisplayPath(frame.mime) + ", " + std::to_string(frame.data.size()) + " bytes of picture";
  } else if (frame.hasText) {
    out += ": " + DisplayPath(frame.text);
  }
  out += " (" + std::to_string(frame.size) + " bytes)\n";
}

// The first frame of the ID in the listing; none when the tag has none.
const tags::FrameInfo* FindFrame(const std::vector<tags::FrameInfo>& frames, std::string_view id) {
  for (const tags::FrameInfo& frame : frames) {
    if (frame.id == id) return &frame;
  }
  return nullptr;
}

// A picture comment is shown by its size, not its base64 text.
bool IsPictureComment(std::string_view name) { return tags::IsPictureCommentName(name); }

// An Ogg file's tag: its Vorbis comment, the page's rows from its fields,
// then every comment as it stands.
void AppendVorbisText(std::string& out, const tags::TagV2& tag) {
  const tags::VorbisComment& c = *tag.vorbis;
  out += "  Vorbis comment (Ogg " + std::string(tags::OggCodecName(c.codec)) + ", vendor \"" +
         DisplayPath(c.vendor) + "\", " + std::to_string(tag.tagSize) + " bytes)\n";
  for (const jobs::V2FieldRow& row : jobs::V2FieldRows) {
    const auto& value = tag.text[row.slot];
    AppendRow(out, row.label, value ? *value : std::string());
  }
  out += "  Vorbis comments (" + std::to_string(c.comments.size()) + ")\n";
  for (const std::string& comment : c.comments) {
    const std::string_view name = tags::CommentName(comment);
    out += "    ";
    if (IsPictureComment(name)) {
      out += DisplayPath(name) + ": " + std::to_string(tags::CommentValue(comment).size()) +
             " bytes of picture\n";
    } else {
      out += DisplayPath(text::ToValidUtf8(comment)) + "\n";
    }
  }
}

// The Vorbis comment in JSON: the fields by their command-line names (one
// value as a string, several as an array) and every comment in file order.
void AppendVorbisJson(JsonWriter& json, const tags::TagV2& tag) {
  const tags::VorbisComment& c = *tag.vorbis;
  json.BeginObject();
  json.Key("codec");
  json.String(tags::OggCodecName(c.codec));
  json.Key("vendor");
  json.String(text::ToValidUtf8(c.vendor));
  json.Key("size");
  json.Number(tag.tagSize);
  json.Key("fields");
  json.BeginObject();
  for (const jobs::V2FieldRow& row : jobs::V2FieldRows) {
    if (!tag.text[row.slot]) continue;
    std::vector<std::string_view> values = tags::SlotValues(c, row.slot);
    // A field the comment lacks shows what an ID3 tag around the stream
    // gives it, as the next write puts it there.
    if (values.empty()) values.push_back(*tag.text[row.slot]);
    json.Key(row.cliName);
    if (values.size() == 1) {
      json.String(text::ToValidUtf8(values.front()));
      continue;
    }
    json.BeginArray();
    for (std::string_view v : values) json.String(text::ToValidUtf8(v));
    json.EndArray();
  }
  json.EndObject();
  json.Key("comments");
  json.BeginArray();
  for (const std::string& comment : c.comments) {
    const std::string_view name = tags::CommentName(comment);
    json.BeginObject();
    json.Key("name");
    json.String(text::ToValidUtf8(name));
    if (IsPictureComment(name)) {
      json.Key("size");
      json.Number(static_cast<std::uint64_t>(tags::CommentValue(comment).size()));
    } else {
      json.Key("value");
      json.String(text::ToValidUtf8(tags::CommentValue(comment)));
    }
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
}

void AppendV1Text(std::string& out, const tags::TagV1& tag) {
  out += "  ID3v1 Tag\n";
  AppendRow(out, "Track", std::to_string(tag.track));
  AppendRow(out, "Title", tag.title);
  AppendRow(out, "Artist", tag.artist);
  AppendRow(out, "Album", tag.album);
  AppendRow(out, "Year", tag.year);
  AppendRow(out, "Genre", tags::GenreName(tag.genre));
  AppendRow(out, "Comment", tag.comment);
}

// The ID3v2 tag: its text fields, then the frames the rows name, then every
// frame on a line of its own.
void AppendV2Text(std::string& out, const tags::TagV2& tag) {
  out += "  ID3v2 Tag (version 2." + std::to_string(tag.version) + ", " +
         std::to_string(tag.tagSize) + " bytes)\n";
  for (const jobs::V2FieldRow& row : jobs::V2FieldRows) {
    const auto& value = tag.text[row.slot];
    AppendRow(out, row.label, value ? *value : std::string());
  }
  const std::vector<tags::FrameInfo> frames = tags::ListFrames(tag, tags::TagWriteOptions{});
  for (const jobs::FrameField& field : jobs::FrameFields) {
    const tags::FrameInfo* frame = FindFrame(frames, field.frameId);
    AppendRow(out, field.label, frame ? frame->text : std::string());
  }
  out += "  ID3v2 frames (" + std::to_string(frames.size()) + ")\n";
  for (const tags::FrameInfo& frame : frames) AppendFrameLine(out, frame);
}

void AppendMpegText(std::string& out, const tags::MpegInfo& m) {
  out += "  MPEG info\n";
  AppendRow(out, "Size (bytes) :", std::to_string(m.fileSize));
  AppendRow(out, "MPEG version :", tags::VersionText(m));
  AppendRow(out, "Length :", tags::LengthText(m));
  AppendRow(out, "Bitrate (kbps) :", BitrateText(m));
  AppendRow(out, "Freq (Hz) :", std::to_string(tags::SampleRateHz(m)));
  AppendRow(out, "Mod :", tags::ChannelModeText(m));
  AppendRow(out, "Frames :", std::to_string(tags::FrameCount(m)));
}

void AppendText(std::string& out, const std::string& path, const FileView& view) {
  out += DisplayPath(path);
  out += '\n';

  if (view.v1.present) {
    AppendV1Text(out, view.v1);
  } else {
    out += "  ID3v1 Tag: none\n";
  }

  if (view.v2Read && view.v2.vorbis) {
    AppendVorbisText(out, view.v2);
  } else if (view.v2Read && view.v2.present) {
    AppendV2Text(out, view.v2);
  } else {
    out += "  ID3v2 Tag: none\n";
  }

  if (view.kind == AudioKind::Mp3 && view.mpegRead) {
    AppendMpegText(out, view.mpeg);
  } else if (view.kind == AudioKind::Ogg) {
    out += "  MPEG info\n";
    AppendRow(out, "Size (bytes) :", std::to_string(view.oggSize));
    AppendRow(out, "MPEG version :", view.oggVersion);
  } else {
    out += "  MPEG info: none\n";
  }
}

// "path" is the name as text (invalid bytes read as CP1251); a name that
// is not valid UTF-8 also gets "pathBytes": every byte outside printable
// ASCII, and "%", as %HH, so that percent-decoding gives the exact bytes.
void AppendJsonPath(JsonWriter& json, const std::string& path) {
  json.Key("path");
  json.String(path);
  if (text::IsValidUtf8(path)) return;
  std::string escaped;
  constexpr char Hex[] = "0123456789ABCDEF";
  for (char c : path) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b >= 0x7F || b == '%') {
      escaped += '%';
      escaped += Hex[b >> 4];
      escaped += Hex[b & 0xF];
    } else {
      escaped += c;
    }
  }
  json.Key("pathBytes");
  json.String(escaped);
}

// One frame of the "frames" list.
void AppendFrameJson(JsonWriter& json, const tags::FrameInfo& frame) {
  json.BeginObject();
  json.Key("id");
  json.String(frame.id);
  if (!frame.description.empty()) {
    json.Key("description");
    json.String(frame.description);
  }
  if (!frame.language.empty()) {
    json.Key("language");
    json.String(frame.language);
  }
  if (frame.hasText) {
    json.Key("text");
    json.String(frame.text);
  }
  // A frame holding several values gives them one by one as well.
  if (frame.values.size() > 1) {
    json.Key("values");
    json.BeginArray();
    for (const std::string& value : frame.values) json.String(value);
    json.EndArray();
  }
  json.Key("size");
  json.Number(frame.size);
  if (frame.pictureType) {
    json.Key("pictureType");
    json.Number(static_cast<std::uint64_t>(*frame.pictureType));
    json.Key("pictureTypeName");
    json.String(tags::PictureTypeName(*frame.pictureType));
    json.Key("mime");
    json.String(frame.mime);
    json.Key("pictureSize");
    json.Number(static_cast<std::uint64_t>(frame.data.size()));
  }
  json.EndObject();
}

void AppendV1Json(JsonWriter& json, const tags::TagV1& tag) {
  json.BeginObject();
  json.Key("title");
  json.String(tag.title);
  json.Key("artist");
  json.String(tag.artist);
  json.Key("album");
  json.String(tag.album);
  json.Key("year");
  json.String(tag.year);
  json.Key("comment");
  json.String(tag.comment);
  json.Key("track");
  json.Number(static_cast<std::uint64_t>(tag.track));
  json.Key("genre");
  json.String(tags::GenreName(tag.genre));
  json.Key("genreIndex");
  json.Number(static_cast<std::uint64_t>(tag.genre));
  json.EndObject();
}

void AppendV2Json(JsonWriter& json, const tags::TagV2& tag) {
  json.BeginObject();
  json.Key("version");
  json.Number(static_cast<std::uint64_t>(tag.version));
  json.Key("tagSize");
  json.Number(tag.tagSize);
  json.Key("fields");
  json.BeginObject();
  for (const jobs::V2FieldRow& row : jobs::V2FieldRows) {
    const auto& value = tag.text[row.slot];
    if (!value) continue;
    json.Key(row.cliName);
    json.String(*value);
  }
  const std::vector<tags::FrameInfo> listed = tags::ListFrames(tag, tags::TagWriteOptions{});
  for (const jobs::FrameField& field : jobs::FrameFields) {
    const tags::FrameInfo* frame = FindFrame(listed, field.frameId);
    if (!frame) continue;
    json.Key(field.cliName);
    json.String(frame->text);
  }
  json.EndObject();
  json.Key("frames");
  json.BeginArray();
  for (const tags::FrameInfo& frame : listed) AppendFrameJson(json, frame);
  json.EndArray();
  json.EndObject();
}

void AppendMpegJson(JsonWriter& json, const tags::MpegInfo& m) {
  json.BeginObject();
  json.Key("fileSize");
  json.Number(m.fileSize);
  json.Key("version");
  json.String(tags::VersionText(m));
  json.Key("length");
  json.String(tags::LengthText(m));
  json.Key("seconds");
  json.Number(tags::LengthSeconds(m));
  json.Key("bitrate");
  json.Number(static_cast<std::uint64_t>(tags::BitrateKbps(m) > 0 ? tags::BitrateKbps(m) : 0));
  json.Key("vbr");
  json.Bool(m.isVbr);
  json.Key("frequency");
  json.Number(static_cast<std::uint64_t>(tags::SampleRateHz(m) > 0 ? tags::SampleRateHz(m) : 0));
  json.Key("mode");
  json.String(tags::ChannelModeText(m));
  json.Key("frames");
  json.Number(tags::FrameCount(m));
  json.EndObject();
}

void AppendJson(JsonWriter& json, const std::string& path, const FileView& view) {
  json.BeginObject();
  AppendJsonPath(json, path);
  json.Key("id3v1");
  if (view.v1.present) {
    AppendV1Json(json, view.v1);
  } else {
    json.Null();
  }
  json.Key("id3v2");
  if (view.v2Read && view.v2.present && !view.v2.vorbis) {
    AppendV2Json(json, view.v2);
  } else {
    json.Null();
  }
  json.Key("vorbisComment");
  if (view.v2Read && view.v2.vorbis) {
    AppendVorbisJson(json, view.v2);
  } else {
    json.Null();
  }
  json.Key("mpeg");
  if (view.kind == AudioKind::Mp3 && view.mpegRead) {
    AppendMpegJson(json, view.mpeg);
  } else {
    json.Null();
  }
  json.EndObject();
}

// A failed file is an object too, so that a script sees every file it gave.
void AppendJsonFailure(JsonWriter& json, const std::string& path, std::string_view why) {
  json.BeginObject();
  AppendJsonPath(json, path);
  json.Key("error");
  json.String(why);
  json.EndObject();
}

// Writes `out` to standard output and empties it.
void Flush(std::string& out) {
  if (out.empty()) return;
  std::fwrite(out.data(), 1, out.size(), stdout);
  out.clear();
}

// One file's part of the output, made on a reader thread: its JSON element
// or its text block, or why it could not be read. Each on a cache line of
// its own, so that readers filling neighbouring parts do not contend.
struct alignas(64) Shown {
  std::string out;
  bool read = false;
  std::string why;
  // The index of the file it holds plus one, once made; 0 before.
  std::atomic<std::size_t> made{0};
};

// A part's room is kept for the next file in its slot, unless it grew past
// this (a file with long lyrics), so that the window's memory stays near
// the window's length times a usual part.
constexpr std::size_t KeptRoom = 64 * 1024;

void ClearForNextFile(Shown& slot) {
  if (slot.out.capacity() > KeptRoom) {
    std::string().swap(slot.out);
  } else {
    slot.out.clear();
  }
  slot.why.clear();
}

// Runs `read` on up to `readers` threads, this one among them, and waits
// for them all; if the system gives fewer threads, those that started read.
template <typename Read>
void RunReaders(unsigned readers, std::size_t count, Read& read) {
  std::vector<std::thread> threads;
  try {
    for (unsigned t = 1; t < readers && t < count; ++t) threads.emplace_back(read);
  } catch (const std::system_error&) {
    // Fewer threads: this one reads with those that started.
  }
  read();
  for (std::thread& t : threads) t.join();
}

// Reads the files on several threads (a cold read waits on the disk, not on
// the processor), `make` filling each file's part and telling whether it
// was read, and hands the parts to `take` in list order as soon as a part
// and every one before it are made. No thread waits for the output: the
// reader that makes the next part in line takes it and every one made
// behind it, while the others read on, at most Window files ahead of the
// last part taken: enough that a reader the system sets aside for a while
// (a busy machine, a file that waits on the disk) seldom holds the others
// up. `take` runs on one thread at a time.
template <typename Make, typename Take>
void ReadInOrder(std::size_t count, unsigned readers, Make make, Take take) {
  constexpr std::size_t Window = 4096;
  std::vector<Shown> slots(std::min(Window, count));
  // The file handed out next, and the parts taken: each on a line of its
  // own, as every reader writes the first and reads the second.
  alignas(64) std::atomic<std::size_t> next{0};
  alignas(64) std::atomic<std::size_t> taken{0};
  std::atomic<bool> taking{false};
  auto ready = [&](std::size_t k) {
    return k < count && slots[k % slots.size()].made.load() == k + 1;
  };
  // Takes the parts made in line; a part made while the thread taking them
  // lets go is seen by the check after it lets go.
  auto takeReady = [&] {
    while (ready(taken.load()) && !taking.exchange(true)) {
      std::size_t k = taken.load();
      for (; ready(k); ++k) take(k, slots[k % slots.size()]);
      taken.store(k);
      taking.store(false);
      taken.notify_all();
    }
  };
  auto read = [&] {
    tags::FileReader file;
    for (std::size_t k; (k = next.fetch_add(1)) < count;) {
      // The slot is free once the part Window places before it is taken.
      for (std::size_t t; k >= (t = taken.load()) + slots.size();) taken.wait(t);
      Shown& slot = slots[k % slots.size()];
      ClearForNextFile(slot);
      slot.read = make(k, file, slot);
      slot.made.store(k + 1);
      takeReady();
    }
  };
  RunReaders(readers, count, read);
}

// One file's whole part of the output, made on a reader's thread; tells
// whether the file was read. The one open of the file tells whether it can
// be shown at all (a folder, a device or a file that cannot be opened
// cannot); in JSON a file that cannot is an object with its error.
bool MakePart(const std::string& path, const tags::ReadOptions& options, bool asJson, int depth,
              tags::FileReader& file, Shown& slot) {
  FileView view;
  const bool loaded = LoadView(path, options, file, view, slot.why);
  if (asJson) {
    JsonWriter element(slot.out, depth);
    if (loaded) {
      AppendJson(element, path, view);
    } else {
      AppendJsonFailure(element, path, slot.why);
    }
  } else if (loaded) {
    AppendText(slot.out, path, view);
  }
  return loaded;
}

// What show prints, joined from the files' parts in list order: one JSON
// object whose "files" list takes each part as it comes, or the files' text
// blocks a blank line apart. It is written out in pieces to keep memory
// flat over large runs; the JSON stays one value since the writer only
// appends.
class ShowOutput {
 public:
  explicit ShowOutput(bool asJson) : asJson_(asJson) {}
  ShowOutput(const ShowOutput&) = delete;
  ShowOutput& operator=(const ShowOutput&) = delete;

  // Opens the JSON's outer object; the files refused before they were read
  // lead its list.
  void Begin(const std::vector<std::pair<std::string, std::string>>& refused) {
    if (!asJson_) return;
    json_.BeginObject();
    json_.Key("schemaVersion");
    json_.Number(JsonSchemaVersion);
    json_.Key("files");
    json_.BeginArray();
    for (const auto& [path, why] : refused) AppendJsonFailure(json_, path, why);
  }
  // The depth a file's JSON element is written at.
  int Depth() const { return json_.Depth(); }
  void Append(const Shown& part) {
    if (asJson_) {
      json_.Element(part.out);
    } else if (part.read) {
      if (!firstText_) out_ += '\n';
      firstText_ = false;
      out_ += part.out;
    }
  }
  bool Full() const { return out_.size() >= WriteSize; }
  void WriteOut() { Flush(out_); }
  // Closes the JSON and writes what is left.
  void End() {
    if (asJson_) {
      json_.EndArray();
      json_.EndObject();
      out_ += '\n';
    }
    Flush(out_);
  }

 private:
  static constexpr std::size_t WriteSize = 1u << 20;
  bool asJson_;
  std::string out_;
  JsonWriter json_{out_};
  bool firstText_ = true;
};

}  // namespace

int RunShow(std::span<const std::string> args, const jobs::TagReading& reading,
            platform::Journal&) {
  ParsedArgs parsed;
  std::string error;
  if (!ParseArguments(args, WithFileOptions(ShowOptions), parsed, error)) {
    return UsageError("show", error);
  }
  if (parsed.Has("help")) return PrintHelp(std::string(ShowHelp) + std::string(CommonHelp));

  // A file refused before it is read (not audio, not listable) is an
  // object with its error in the JSON as well.
  const bool asJson = parsed.Has("json");
  std::vector<std::pair<std::string, std::string>> refused;
  Reporter reporter;
  if (asJson) reporter.RecordFailures(&refused);
  std::vector<std::string> files;
  if (!CollectFiles(parsed, files, reporter, error)) return UsageError("show", error);
  reporter.RecordFailures(nullptr);

  ProgressBar progress(files.size(), reporter);
  ShowOutput output(asJson);
  output.Begin(refused);
  const int depth = output.Depth();

  // Each reader makes the file's whole part of the output; this thread only
  // joins them, reports the failures and writes.
  auto make = [&](std::size_t k, tags::FileReader& file, Shown& slot) {
    return MakePart(files[k], reading.options, asJson, depth, file, slot);
  };
  auto take = [&](std::size_t k, const Shown& slot) {
    if (!slot.read) reporter.Fail("cannot read", files[k], slot.why);
    output.Append(slot);
    progress.Set(k + 1);
    if (output.Full()) {
      progress.Hide();
      output.WriteOut();
    }
  };
  const unsigned readers = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  ReadInOrder(files.size(), readers, make, take);
  progress.Finish();
  output.End();
  return reporter.Finish();
}

}  // namespace vorel::cli
