// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <limits>

#include "platform/file_io.h"
#include "tags/eight_bit.h"
#include "tags/file_reader.h"
#include "tags/id3v2_frame_table.h"
#include "tags/ogg_file.h"
#include "tags/genres.h"
#include "tags/syncsafe.h"
#include "tags/tag_v1.h"
#include "tags/tag_v2.h"
#include "text/code_page.h"
#include "text/cp1251.h"
#include "text/utf8.h"

namespace vorel::tags {

const std::array<std::string_view, FrameSlotCount> FrameIds = {
    "TIT2", "TPE1", "TALB", "TRCK", "TYER", "TCON", "COMM", "TCOM",
    "TENC", "TCOP", "TLAN", "WXXX", "TDRC", "TOPE", "TIT1", "TOAL",
};

namespace {

constexpr unsigned char HeaderUnsync = 0x80;
constexpr unsigned char HeaderExtended = 0x40;
constexpr unsigned char HeaderFooter = 0x10;

// Frame format flags (second flag byte).
constexpr unsigned char V4Grouped = 0x40;
constexpr unsigned char V4Compressed = 0x08;
constexpr unsigned char V4Encrypted = 0x04;
constexpr unsigned char V4Unsync = 0x02;
constexpr unsigned char V4DataLength = 0x01;


std::uint32_t BigEndian32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

const unsigned char* Bytes(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

int SlotOf(std::string_view id) {
  for (std::size_t i = 0; i < FrameSlotCount; ++i) {
    if (FrameIds[i] == id) return static_cast<int>(i);
  }
  return -1;
}

// A frame starts with a capital letter; anything else (padding, the end of
// the tag, data that is no frame) ends the frames.
bool StartsFrame(std::string_view id) { return id[0] >= 'A' && id[0] <= 'Z'; }

// A valid frame ID is four characters A-Z or 0-9. A frame under any other
// ID (a three-letter ID padded by a converter, say) is skipped, so the frames
// after it are still read, and not carried: a new tag holding it would make
// other readers stop there.
bool IsFrameId(std::string_view id) {
  for (char c : id) {
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// iTunes 12.1 wrote version 3 frames under their version 2 names padded
// with a NUL ("TP1\0"): the version 3 ID of such a name, else empty.
std::string V3NameOf(std::string_view id) {
  if (id.size() != 4 || id[3] != '\0') return {};
  return std::string(V3IdOfV2(id.substr(0, 3)));
}

// Unsynchronisation put a 0x00 after every 0xFF; taking those out gives the
// original bytes.
std::string Resync(std::string_view data) {
  std::string out;
  out.reserve(data.size());
  for (std::size_t i = 0; i < data.size(); ++i) {
    out.push_back(data[i]);
    if (static_cast<unsigned char>(data[i]) == 0xFF && i + 1 < data.size() && data[i + 1] == '\0') {
      ++i;
    }
  }
  return out;
}

// One string off the front of `rest` at its terminator: the frame table's.
std::string_view TakeString(unsigned char encoding, std::string_view& rest) {
  return TakeFrameString(encoding, rest);
}

// Encodings: 0 8-bit text in the code page the file's 8-bit texts are read
// in (the parse's EightBitDecoder), 1 UTF-16 with byte-order mark, 2
// UTF-16 big-endian, 3 UTF-8; an unknown encoding byte reads as 0. The
// frame table decodes.
std::string DecodeString(unsigned char encoding, std::string_view s,
                         const EightBitDecoder& eightBit) {
  return DecodeFrameString(encoding, s, eightBit);
}

// The text of a frame. Version 4 may hold several terminated strings: the
// non-empty ones are joined by "/", the separator version 3 uses for
// several values. In version 3 whatever follows a terminator is ignored.
std::string DecodeStrings(unsigned char encoding, std::string_view rest, bool severalValues,
                          const EightBitDecoder& eightBit) {
  if (!severalValues) return DecodeString(encoding, TakeString(encoding, rest), eightBit);
  std::string out;
  while (!rest.empty()) {
    const std::string value = DecodeString(encoding, TakeString(encoding, rest), eightBit);
    if (value.empty()) continue;
    if (!out.empty()) out.push_back('/');
    out += value;
  }
  return out;
}

// TCON: "(17)" and "(17)Rock" give the genre of number 17; a number past
// the table gives the text after the first ')'; "(RX)" and "(CR)" are the
// version 3 forms of Remix and Cover. Applied until nothing changes, so
// that "(200)(17)" gives Rock and a text once read reads the same again.
// Each round drops all it looked at, so a frame of any length takes one pass.
std::string ResolveGenre(const std::string& text) {
  std::string_view rest = text;
  for (;;) {
    const auto open = rest.find('(');
    const auto close = rest.find(')');
    if (open == std::string_view::npos || close == std::string_view::npos) return std::string(rest);
    const std::string_view after = rest.substr(open + 1);
    if (!after.empty() && after[0] >= '0' && after[0] <= '9') {
      unsigned n = 0;  // the number as an 8-bit value
      for (std::size_t i = 0; i < after.size() && after[i] >= '0' && after[i] <= '9'; ++i) {
        n = (n * 10 + static_cast<unsigned>(after[i] - '0')) & 0xFFu;
      }
      if (n < GenreCount) return std::string(GenreName(n));
      // Dropping the text up to a ')' before this '(' leaves the same '('
      // and number first, so the rounds go on to the first ')' after it;
      // when there is none, what is left after the last ')' stays.
      const auto closeAfter = rest.find(')', open);
      if (closeAfter == std::string_view::npos) return std::string(rest.substr(rest.rfind(')') + 1));
      rest.remove_prefix(closeAfter + 1);
      continue;
    }
    if (after.substr(0, 3) == "RX)") return "Remix";
    if (after.substr(0, 3) == "CR)") return "Cover";
    return std::string(rest);
  }
}

// Version 4 TCON: each value that is a number alone ("17", as mutagen and
// other taggers write it) names the ID3v1 genre of that number, and "RX"
// and "CR" (the version 4 spelling of "(RX)" and "(CR)") are Remix and
// Cover; several values are joined by "/".
std::string DecodeGenresV4(unsigned char encoding, std::string_view rest,
                           const EightBitDecoder& eightBit) {
  std::string out;
  while (!rest.empty()) {
    std::string value = DecodeString(encoding, TakeString(encoding, rest), eightBit);
    if (value.empty()) continue;
    if (value.size() <= 3 && value.find_first_not_of("0123456789") == std::string::npos) {
      const unsigned long n = std::stoul(value);
      if (n < GenreCount) value = std::string(GenreName(static_cast<unsigned>(n)));
    } else if (value == "RX") {
      value = "Remix";
    } else if (value == "CR") {
      value = "Cover";
    }
    if (!out.empty()) out.push_back('/');
    out += value;
  }
  return out;
}

// COMM and WXXX: encoding, (COMM: three-byte language), a description, then
// the comment or URL. The URL is 8-bit text whatever the encoding byte says.
struct Described {
  std::string description;
  std::string value;
};

Described DecodeDescribed(std::string_view body, bool isComment, bool severalValues,
                          const EightBitDecoder& eightBit) {
  Described d;
  if (body.empty()) return d;
  const auto encoding = static_cast<unsigned char>(body[0]);
  std::string_view rest = body.substr(1);
  if (isComment) {
    if (rest.size() < 3) return d;
    rest.remove_prefix(3);
  }
  d.description = DecodeString(encoding, TakeString(encoding, rest), eightBit);
  if (isComment) {
    d.value = DecodeStrings(encoding, rest, severalValues, eightBit);
  } else {
    d.value = text::ToValidUtf8(TakeString(0, rest));
  }
  return d;
}


// How the frame sizes of a version 4 tag are to be read. The format says
// syncsafe; some writers (iTunes among them) put plain 32-bit numbers. The
// reading that walks from frame header to frame header and ends exactly at
// the end of the frames or at padding holds for the whole tag.
enum class SizeReading { Syncsafe, Plain, PerFrame };

bool FrameIdLike(std::string_view id) {
  if (!StartsFrame(id)) return false;
  for (char c : id.substr(1)) {
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '\0')) return false;
  }
  return true;
}

bool SizesLand(std::string_view body, bool plain) {
  std::size_t pos = 0;
  for (;;) {
    if (pos == body.size()) return true;
    if (body[pos] == '\0') {
      return body.find_first_not_of('\0', pos) == std::string_view::npos;
    }
    if (body.size() - pos < 10 || !FrameIdLike(body.substr(pos, 4))) return false;
    const unsigned char* sizeBytes = Bytes(body) + pos + 4;
    if (!plain && ((sizeBytes[0] | sizeBytes[1] | sizeBytes[2] | sizeBytes[3]) & 0x80)) return false;
    const std::uint32_t size = plain ? BigEndian32(sizeBytes) : ParseSyncsafe(sizeBytes);
    // The last frame may run past the end; it is read as far as it goes.
    if (size > body.size() - pos - 10) return true;
    pos += 10 + size;
  }
}

SizeReading ChooseSizeReading(std::string_view body) {
  if (SizesLand(body, false)) return SizeReading::Syncsafe;
  if (SizesLand(body, true)) return SizeReading::Plain;
  return SizeReading::PerFrame;
}

std::uint32_t V4FrameSize(const unsigned char* sizeBytes, SizeReading reading) {
  bool plain = reading == SizeReading::Plain;
  // Read frame by frame: a byte with its top bit set cannot be syncsafe.
  if (reading == SizeReading::PerFrame) {
    plain = ((sizeBytes[0] | sizeBytes[1] | sizeBytes[2] | sizeBytes[3]) & 0x80) != 0;
  }
  return plain ? BigEndian32(sizeBytes) : ParseSyncsafe(sizeBytes);
}

// One version 4 frame as the record holds it: unsynchronisation undone
// (the flag cleared), the data-length indicator removed unless the frame is
// compressed or encrypted (which keep their bytes, to be carried as they
// are). `content` is the frame's data with the group byte and the
// indicator removed, empty for a frame that cannot be read here. False for
// an invalid ID or a frame too short for what its flags announce.
bool ConvertV4Frame(std::string_view id, unsigned char status, unsigned char format,
                    std::string_view frame, bool resync, RawFrame& raw, std::string& content,
                    bool& decodable) {
  if (!IsFrameId(id)) return false;
  std::string data = (resync || (format & V4Unsync)) ? Resync(frame) : std::string(frame);
  format &= static_cast<unsigned char>(~V4Unsync);
  decodable = (format & (V4Compressed | V4Encrypted)) == 0;
  std::size_t skip = 0;
  if (format & V4Grouped) {
    if (data.size() < 1) return false;
    skip = 1;
  }
  if (format & V4DataLength) {
    if (data.size() < skip + 4) return false;
    if (decodable) {
      // Without compression or encryption the indicator tells nothing the
      // size does not.
      data.erase(skip, 4);
      format &= static_cast<unsigned char>(~V4DataLength);
    } else {
      skip += 4;
    }
  }
  content = decodable ? data.substr(skip) : std::string();
  raw = RawFrame{std::string(id), static_cast<std::uint16_t>((status << 8) | format), std::move(data)};
  return true;
}

// Walks the version 4 frames of `area` up to its padding or to a frame that
// does not fit, and gives each one that converts to its version 3 form
// (ConvertV4Frame) to `use` as (raw, content).
template <typename Use>
void ForEachV4Frame(std::string_view area, bool resync, Use&& use) {
  const SizeReading reading = ChooseSizeReading(area);
  std::size_t pos = 0;
  while (area.size() - pos >= 10) {
    std::string_view id = area.substr(pos, 4);
    if (!StartsFrame(id)) break;
    const std::uint32_t size = V4FrameSize(Bytes(area) + pos + 4, reading);
    const unsigned char status = Bytes(area)[pos + 8];
    const unsigned char format = Bytes(area)[pos + 9];
    // A frame that runs past the end of the tag keeps what the tag holds of
    // it, as mutagen reads it.
    const std::string_view frame = area.substr(pos + 10, size);
    pos += 10 + std::min<std::size_t>(size, area.size() - pos - 10);
    const std::string v3Id = V3NameOf(id);
    if (!v3Id.empty()) id = v3Id;
    RawFrame raw;
    std::string content;
    bool decodable = false;
    if (ConvertV4Frame(id, status, format, frame, resync, raw, content, decodable)) {
      use(raw, content, decodable);
    }
  }
}

// Collects the frames of one tag into the record, its 8-bit strings
// decoded by `eightBit`.
class FrameCollector {
 public:
  FrameCollector(TagV2& tag, std::uint8_t version, const EightBitDecoder& eightBit)
      : tag_(tag), version_(version), eightBit_(eightBit) {
    tag_.frameVersion = version >= 4 ? 4 : 3;
  }

  // `data` is the frame's content without any added bytes; `raw` the frame
  // as the record holds it, carried if the frame does not go to a slot.
  void Add(const RawFrame& raw, std::string_view data, bool decodable) {
    const int slot = SlotOf(raw.id);
    if (slot < 0 || !decodable) {
      Carry(raw);
      return;
    }
    if (slot == SlotComment || slot == SlotUrl) {
      AddDescribed(static_cast<std::size_t>(slot), raw, data);
      return;
    }
    // Every version may hold several values separated by NUL (mutagen
    // reads them so in version 3 too); they show joined by "/".
    std::string text;
    if (!data.empty()) {
      const auto encoding = static_cast<unsigned char>(data[0]);
      text = slot == SlotGenre && version_ >= 4
                 ? DecodeGenresV4(encoding, data.substr(1), eightBit_)
                 : DecodeStrings(encoding, data.substr(1), true, eightBit_);
    }
    if (slot == SlotGenre) text = ResolveGenre(text);
    auto& read = tag_.slotFrames[static_cast<std::size_t>(slot)];
    if (read) {
      // A further frame of the same ID: its values join those read before
      // (as mutagen merges them), and both frames stay while the slot does.
      read->more.push_back(raw);
      if (!text.empty() && read->text != text) {
        text = read->text.empty() ? text : read->text + "/" + text;
      } else {
        text = read->text;
      }
      read->text = text;
    } else {
      read = DescribedSource{text, raw, {}};
    }
    tag_.text[static_cast<std::size_t>(slot)] = std::move(text);
  }

  void Finish() {
    // A version 4 tag keeps its year in TDRC and has no TYER; an empty TYER
    // beside a TDRC (as some converters leave) holds no year either.
    if ((!tag_.text[SlotYear] || tag_.text[SlotYear]->empty()) && tag_.text[SlotRecordingTime]) {
      tag_.text[SlotYear] = std::string(text::Utf8Prefix(*tag_.text[SlotRecordingTime], 4));
      tag_.yearFromRecordingTime = true;
    }
  }

 private:
  struct Held {
    bool taken = false;
    bool emptyDescription = false;
    std::size_t carryIndex = 0;  // where its raw form goes if it is displaced
    RawFrame raw;
  };

  void Carry(const RawFrame& raw) {
    // A frame with no body is not a valid frame; nothing is lost by leaving it out.
    if (raw.body.empty()) return;
    AddCarriedEvidence(raw);
    tag_.extraFrames.push_back(raw);
  }

  // The 8-bit texts of carried text, comment and lyrics frames count when
  // the code page is decided, though the frames themselves stay bytes.
  void AddCarriedEvidence(const RawFrame& raw) const {
    if (!eightBit_.evidence) return;
    const std::optional<std::string_view> content = FrameContent(raw, tag_.frameVersion);
    if (!content || content->empty()) return;
    std::string_view body = *content;
    if (body[0] != '\0') return;
    body.remove_prefix(1);
    if (raw.id == "COMM" || raw.id == "USLT") {
      if (body.size() < 3) return;
      body.remove_prefix(3);
    } else if (raw.id[0] != 'T') {
      return;
    }
    eightBit_.evidence->Add(body);
  }

  // The slot takes the first frame with an empty description, else the
  // first frame; the others are carried as they are.
  void AddDescribed(std::size_t slot, const RawFrame& raw, std::string_view data) {
    Described d = DecodeDescribed(data, slot == SlotComment, true, eightBit_);
    Held& held = held_[slot == SlotComment ? 0 : 1];
    auto& source = slot == SlotComment ? tag_.commentSource : tag_.urlSource;
    const bool emptyDescription = d.description.empty();
    if (held.taken && (held.emptyDescription || !emptyDescription)) {
      Carry(raw);
      return;
    }
    if (held.taken) {
      // An empty description displaces the first frame, which keeps its place.
      if (!held.raw.body.empty()) {
        tag_.extraFrames.insert(tag_.extraFrames.begin() +
                                    static_cast<std::ptrdiff_t>(held.carryIndex),
                                held.raw);
      }
    }
    held.taken = true;
    held.emptyDescription = emptyDescription;
    held.carryIndex = tag_.extraFrames.size();
    held.raw = raw;
    source.reset();
    if (slot == SlotComment) {
      tag_.commentLanguage = data.size() >= 4 ? std::string(data.substr(1, 3)) : std::string();
    }
    if (!emptyDescription) {
      source = DescribedSource{d.value, raw, {}};
    }
    tag_.slotFrames[slot] = DescribedSource{d.value, raw, {}};
    tag_.text[slot] = std::move(d.value);
  }

  TagV2& tag_;
  std::uint8_t version_;
  EightBitDecoder eightBit_;
  std::array<Held, 2> held_;
};

// Parses the frames of a version 3 tag's body (after the header and any
// unsynchronisation undone).
void ParseV3Frames(std::string_view body, FrameCollector& out) {
  std::size_t pos = 0;
  while (body.size() - pos >= 10) {
    std::string_view id = body.substr(pos, 4);
    if (!StartsFrame(id)) break;
    const std::uint32_t size = BigEndian32(Bytes(body) + pos + 4);
    const auto flags = static_cast<std::uint16_t>((Bytes(body)[pos + 8] << 8) | Bytes(body)[pos + 9]);
    // A frame that runs past the end of the tag keeps what the tag holds of
    // it, as mutagen reads it.
    const std::string_view frame = body.substr(pos + 10, size);
    pos += 10 + frame.size();
    const std::string v3Id = V3NameOf(id);
    if (!v3Id.empty()) id = v3Id;
    if (!IsFrameId(id)) continue;

    RawFrame raw{std::string(id), flags, std::string(frame)};
    const std::optional<std::string_view> data = FrameContent(raw, 3);
    out.Add(raw, data.value_or(std::string_view()), data.has_value());
  }
}

// Version 4: syncsafe sizes (or plain ones, see SizeReading), and
// unsynchronisation, the group byte and the data-length indicator per
// frame. Compressed and encrypted frames are carried as they are.
void ParseV4Frames(std::string_view body, bool tagUnsync, FrameCollector& out) {
  ForEachV4Frame(body, tagUnsync,
                 [&out](const RawFrame& raw, const std::string& content, bool decodable) {
                   out.Add(raw, content, decodable);
                 });
}

// Version 2: three-letter IDs and three-byte sizes, no frame flags. Each
// frame is read under its version 3 ID in version 3 form; a frame that
// version 3 has no name for is left out (as mutagen leaves it).
void ParseV2Frames(std::string_view body, FrameCollector& out) {
  std::size_t pos = 0;
  while (body.size() - pos >= 6) {
    const std::string_view id = body.substr(pos, 3);
    if (!StartsFrame(id)) break;
    const auto* p = Bytes(body) + pos + 3;
    const std::uint32_t size = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
    const std::string_view frame = body.substr(pos + 6, size);
    pos += 6 + frame.size();
    const std::string_view v3Id = V3IdOfV2(id);
    if (v3Id.empty()) continue;
    RawFrame raw{std::string(v3Id), 0, V2BodyToV3(id, frame)};
    out.Add(raw, raw.body, true);
  }
}

// Reads the tag's bytes, but never past the first hole of a sparse file: a
// header may claim a tag of 256 MB over a file that holds a few bytes on
// disk, and the zeros of a hole are padding, which ends the frames anyway.
// Memory so stays bounded by what the file holds on disk.
Result<void> ReadTagBytes(int fd, std::uint64_t size, std::string& bytes) {
  const off_t hole = ::lseek(fd, 0, SEEK_HOLE);
  if (hole >= 0 && static_cast<std::uint64_t>(hole) < size) size = static_cast<std::uint64_t>(hole);
  bytes.resize(size);
  std::size_t got = 0;
  if (Result<void> read = platform::ReadAt(fd, bytes.data(), bytes.size(), 0, got); !read) {
    return read;
  }
  bytes.resize(got);  // the file may have shrunk since its length was taken
  return {};
}

// The same from a reader: a tag within the head is in memory already; only
// a larger one is bounded by the first hole.
Result<void> ReadTagBytes(FileReader& file, std::uint64_t size, std::string& bytes) {
  if (size > FileReader::HeadSize) {
    const off_t hole = ::lseek(file.Fd(), 0, SEEK_HOLE);
    if (hole >= 0 && static_cast<std::uint64_t>(hole) < size) size = static_cast<std::uint64_t>(hole);
  }
  bytes.resize(size);
  std::size_t got = 0;
  if (Result<void> read = file.ReadAt(bytes.data(), bytes.size(), 0, got); !read) return read;
  bytes.resize(got);  // the file may have shrunk since its length was taken
  return {};
}

// The file's ID3v1 block, for when the tag's own 8-bit texts leave the
// code page open.
OtherTagEvidence TagV1EvidenceOf(FileReader& file, std::uint64_t tagSize) {
  return [&file, tagSize](text::CodePageEvidence& evidence) {
    const std::uint64_t length = file.Size();
    if (!TagV1BlockFits(length, tagSize)) return;
    std::string block(TagV1BlockSize, '\0');
    std::size_t got = 0;
    if (file.ReadAt(block.data(), block.size(), length - TagV1BlockSize, got) && got == block.size()) {
      AddTagV1Evidence(block, evidence);
    }
  };
}

}  // namespace

void ClearTagV2(TagV2& tag) {
  for (auto& t : tag.text) t.reset();
  tag.extraFrames.clear();
  tag.commentSource.reset();
  tag.urlSource.reset();
  tag.commentLanguage.clear();
  for (auto& f : tag.slotFrames) f.reset();
  tag.yearFromRecordingTime = false;
  tag.eightBitPage = text::CodePage::Cp1252;
  tag.frameVersion = 3;
  tag.truncated = false;
  tag.framesUnread = false;
  tag.present = false;
  tag.version = 0;
  tag.tagSize = 0;
  tag.fileLength = 0;
  tag.vorbis.reset();
}

void SetTagText(TagV2& tag, std::size_t slot, std::optional<std::string> text) {
  if (slot < FrameSlotCount) tag.text[slot] = std::move(text);
}

Result<void> ReadTagV2Header(FileReader& file, std::array<unsigned char, 10>& header,
                             std::uint64_t& fileLength) {
  header.fill(0);
  fileLength = file.Size();
  std::size_t got = 0;
  if (Result<void> read = file.ReadAt(header.data(), header.size(), 0, got); !read) return read;
  if (got < header.size()) return Error::Of(Error::Code::ShortForTagV2Header);
  return {};
}

std::uint64_t TagV2TotalSize(const std::array<unsigned char, 10>& header,
                             std::uint64_t fileLength) {
  if (header[0] != 'I' || header[1] != 'D' || header[2] != '3' || header[3] < 2) return 0;
  // Bytes are taken whole, as the size of a well-formed header has no top bits.
  std::uint64_t total = ParseSyncsafeWhole(header.data() + 6) + 10;
  if (header[5] & HeaderFooter) total += 10;
  return total > fileLength ? 0 : total;
}

namespace {

// Version 2 flags: unsynchronisation (0x80) and compression (0x40, which
// the format never defined: such a tag is not read).
constexpr unsigned char V2Compressed = 0x40;

// The tag's frames from its bytes; `total` is what the header's size says
// (which may run past the bytes held when the tag is cut short).
// Moves `body` past the extended header its flag announces: false where
// the header's size cannot be, and the frames behind cannot be found.
bool SkipExtendedHeader(std::string_view& body, unsigned char version) {
  if (body.size() < 4) return true;
  // Some taggers set the flag and write no extended header: what follows
  // the header is a frame, as mutagen takes it.
  const std::string_view first = body.substr(0, 4);
  if (StartsFrame(first) && IsFrameId(first)) return true;
  // Version 3 counts the extended header without its size field; version 4 with it.
  const std::uint64_t skip =
      version == 3 ? std::uint64_t{BigEndian32(Bytes(body))} + 4 : ParseSyncsafe(Bytes(body));
  // mutagen refuses such a tag.
  if (skip < 4 || skip > body.size()) return false;
  body.remove_prefix(static_cast<std::size_t>(skip));
  return true;
}

void ParseFrames(std::string_view tagBytes, std::uint64_t total, TagV2& tag,
                 const EightBitDecoder& eightBit) {
  if (tagBytes.size() < 10 || tagBytes.substr(0, 3) != "ID3") return;
  const auto version = static_cast<unsigned char>(tagBytes[3]);
  const auto flags = static_cast<unsigned char>(tagBytes[5]);
  if (version < 2 || total == 0) return;
  if (version == 2 && (flags & V2Compressed)) {
    tag.framesUnread = true;
    return;
  }

  std::uint64_t end = std::min<std::uint64_t>(total, tagBytes.size());
  if ((flags & HeaderFooter) && end == total) end -= 10;
  std::string_view body = tagBytes.substr(10, static_cast<std::size_t>(end - 10));

  // Versions 2 and 3 unsynchronise the whole tag after its header, extended
  // header included.
  std::string resynced;
  if (version <= 3 && (flags & HeaderUnsync)) {
    resynced = Resync(body);
    body = resynced;
  }
  if (version >= 3 && (flags & HeaderExtended) && !SkipExtendedHeader(body, version)) {
    tag.framesUnread = true;
    return;
  }

  FrameCollector collector(tag, version, eightBit);
  if (version == 2) {
    ParseV2Frames(body, collector);
  } else if (version == 3) {
    ParseV3Frames(body, collector);
  } else {
    ParseV4Frames(body, (flags & HeaderUnsync) != 0, collector);
  }
  collector.Finish();
}

// The size the header claims, whether or not the file holds it.
std::uint64_t ClaimedTagSize(std::string_view tagBytes) {
  if (tagBytes.size() < 10) return 0;
  std::array<unsigned char, 10> header;
  std::memcpy(header.data(), tagBytes.data(), header.size());
  return TagV2TotalSize(header, std::numeric_limits<std::uint64_t>::max());
}

void ParseFrames(std::string_view tagBytes, TagV2& tag, const EightBitDecoder& eightBit) {
  ParseFrames(tagBytes, ClaimedTagSize(tagBytes), tag, eightBit);
}

}  // namespace

void AddTagV2Evidence(std::string_view tagBytes, text::CodePageEvidence& evidence) {
  TagV2 scratch;
  ParseFrames(tagBytes, scratch, EightBitDecoder{text::CodePage::Cp1252, &evidence});
}

void ParseTagV2Frames(std::string_view tagBytes, TagV2& tag, const ReadOptions& options,
                      const OtherTagEvidence& other) {
  const text::CodePageChoice choice = options.codePage;
  if (choice != text::CodePageChoice::Automatic) {
    const text::CodePage page = text::ReadingCodePage(choice, {});
    ParseFrames(tagBytes, tag, EightBitDecoderOf(page));
    tag.eightBitPage = page;
    return;
  }
  // Parsed once in CP1252 while the 8-bit strings are gathered; parsed
  // again only when they turn out to be in another page.
  const TagV2 before = tag;
  text::CodePageEvidence evidence;
  ParseFrames(tagBytes, tag, EightBitDecoder{text::CodePage::Cp1252, &evidence});
  tag.eightBitPage = text::CodePage::Cp1252;
  if (!evidence.highBytes) return;
  if (!SettlesCodePage(evidence) && other) other(evidence);
  const text::CodePage page = evidence.Decide();
  if (page == text::CodePage::Cp1252) return;
  tag = before;
  ParseFrames(tagBytes, tag, EightBitDecoderOf(page));
  tag.eightBitPage = page;
}

namespace {

// How many bytes of the file's start are read as the tag: the whole tag, or
// for a tag whose size runs past the end of the file, the file (whose
// frames are then read as far as they go; the tag is `truncated`).
std::uint64_t ReadableTagSize(TagV2& tag, const std::array<unsigned char, 10>& header,
                              std::uint64_t length) {
  if (tag.tagSize != 0) return tag.tagSize;
  if (TagV2TotalSize(header, std::numeric_limits<std::uint64_t>::max()) == 0) return 0;
  tag.truncated = true;
  return length;
}

}  // namespace

Result<void> ReadTagV2(TagV2& tag, const std::string& path, const ReadOptions& options) {
  ClearTagV2(tag);
  FileReader file;
  if (Result<void> opened = file.Open(path); !opened) return opened;
  return ReadTagV2(tag, file, options);
}

Result<void> ReadTagV2(TagV2& tag, FileReader& file, const ReadOptions& options) {
  ClearTagV2(tag);
  const std::uint64_t length = file.Size();
  std::array<unsigned char, 10> header{};
  std::size_t got = 0;
  if (Result<void> read = file.ReadAt(header.data(), header.size(), 0, got); !read) return read;
  tag.fileLength = length;
  if (got >= header.size() && header[0] == 'I' && header[1] == 'D' && header[2] == '3') {
    tag.present = true;
    tag.version = header[3];
    tag.tagSize = TagV2TotalSize(header, length);
    const std::uint64_t readable = ReadableTagSize(tag, header, length);
    if (readable != 0) {
      std::string bytes;
      if (Result<void> read = ReadTagBytes(file, readable, bytes); !read) {
        ClearTagV2(tag);
        return read;
      }
      ParseTagV2Frames(bytes, tag, options, TagV1EvidenceOf(file, tag.tagSize));
    }
  }
  // An Ogg file's tag is its Vorbis comment (an ID3v2 tag in front of it
  // only fills the fields the comment lacks).
  if (const Result<bool> ogg = ReadOggTagV2(tag, file, options); !ogg || *ogg) {
    if (!ogg) ClearTagV2(tag);
    return ogg ? Result<void>() : Result<void>(ogg.error());
  }
  if (tag.fileLength < 10 && !tag.present) return Error::Of(Error::Code::ShortForTagV2Header);
  return {};
}

Result<void> ReadTagV2(TagV2& tag, int fd, std::uint64_t length, std::string& bytes,
                       const ReadOptions& options) {
  ClearTagV2(tag);
  bytes.clear();
  std::array<unsigned char, 10> header{};
  std::size_t got = 0;
  if (Result<void> read = platform::ReadAt(fd, header.data(), header.size(), 0, got); !read) {
    return read;
  }
  tag.fileLength = length;
  if (got < header.size() || header[0] != 'I' || header[1] != 'D' || header[2] != '3') {
    return {};
  }
  tag.present = true;
  tag.version = header[3];
  tag.tagSize = TagV2TotalSize(header, length);
  const std::uint64_t readable = ReadableTagSize(tag, header, length);
  if (readable == 0) return {};
  if (Result<void> read = ReadTagBytes(fd, readable, bytes); !read) {
    ClearTagV2(tag);
    return read;
  }
  // The file's ID3v1 block, for when the tag's own 8-bit texts leave the
  // code page open.
  const OtherTagEvidence tagV1 = [fd, length, tagSize = tag.tagSize](text::CodePageEvidence& evidence) {
    if (!TagV1BlockFits(length, tagSize)) return;
    std::string block(TagV1BlockSize, '\0');
    std::size_t got = 0;
    if (platform::ReadAt(fd, block.data(), block.size(), length - TagV1BlockSize, got) &&
        got == block.size()) {
      AddTagV1Evidence(block, evidence);
    }
  };
  ParseTagV2Frames(bytes, tag, options, tagV1);
  return {};
}

}  // namespace vorel::tags
