// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>

#include "platform/file_io.h"
#include "tags/eight_bit.h"
#include "tags/file_reader.h"
#include "tags/genres.h"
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
constexpr unsigned char V3Compressed = 0x80;
constexpr unsigned char V3Encrypted = 0x40;
constexpr unsigned char V3Grouped = 0x20;
constexpr unsigned char V4Grouped = 0x40;
constexpr unsigned char V4Compressed = 0x08;
constexpr unsigned char V4Encrypted = 0x04;
constexpr unsigned char V4Unsync = 0x02;
constexpr unsigned char V4DataLength = 0x01;


std::uint32_t BigEndian32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

std::uint32_t Syncsafe32(const unsigned char* p) {
  return (std::uint32_t{p[0] & 0x7Fu} << 21) | (std::uint32_t{p[1] & 0x7Fu} << 14) |
         (std::uint32_t{p[2] & 0x7Fu} << 7) | std::uint32_t{p[3] & 0x7Fu};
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

bool IsWide(unsigned char encoding) { return encoding == 1 || encoding == 2; }

// Splits one string off the front of `rest` at its terminator (one NUL
// byte, or two at an even offset for UTF-16); the terminator is consumed.
std::string_view TakeString(unsigned char encoding, std::string_view& rest) {
  std::size_t end = 0;
  std::size_t skip = 0;
  if (IsWide(encoding)) {
    end = rest.size() & ~std::size_t{1};
    for (std::size_t i = 0; i + 1 < rest.size(); i += 2) {
      if (rest[i] == '\0' && rest[i + 1] == '\0') {
        end = i;
        skip = 2;
        break;
      }
    }
    if (skip == 0) end = rest.size();
  } else {
    end = rest.find('\0');
    if (end == std::string_view::npos) {
      end = rest.size();
    } else {
      skip = 1;
    }
  }
  const std::string_view s = rest.substr(0, end);
  rest.remove_prefix(end + skip);
  return s;
}

// How the tag being parsed reads its 8-bit strings: the code page, and
// where the strings go as evidence while the page is being decided. Set for
// the length of one parse on the parsing thread.
struct EightBitReading {
  text::CodePage page = text::CodePage::Cp1252;
  text::CodePageEvidence* evidence = nullptr;
};

thread_local const EightBitReading* currentReading = nullptr;

class ReadingScope {
 public:
  explicit ReadingScope(const EightBitReading& reading) : previous_(currentReading) {
    currentReading = &reading;
  }
  ~ReadingScope() { currentReading = previous_; }
  ReadingScope(const ReadingScope&) = delete;
  ReadingScope& operator=(const ReadingScope&) = delete;

 private:
  const EightBitReading* previous_;
};

std::string DecodeEightBitString(std::string_view s) {
  if (!currentReading) return text::DecodeEightBit(s, text::CodePage::Cp1252);
  if (currentReading->evidence) currentReading->evidence->Add(s);
  return text::DecodeEightBit(s, currentReading->page);
}

// Encodings: 0 8-bit text in the code page the file's 8-bit texts are read
// in (EightBitReading), 1 UTF-16 with byte-order mark, 2 UTF-16 big-endian,
// 3 UTF-8. An unknown encoding byte reads as 0.
std::string DecodeString(unsigned char encoding, std::string_view s) {
  if (IsWide(encoding)) {
    bool bigEndian = encoding == 2;
    if (s.size() >= 2) {
      const auto b0 = static_cast<unsigned char>(s[0]);
      const auto b1 = static_cast<unsigned char>(s[1]);
      if (b0 == 0xFF && b1 == 0xFE) {
        bigEndian = false;
        s.remove_prefix(2);
      } else if (b0 == 0xFE && b1 == 0xFF) {
        bigEndian = true;
        s.remove_prefix(2);
      }
    }
    return text::Utf16ToUtf8(s, bigEndian);
  }
  if (encoding == 3) {
    if (s.substr(0, 3) == "\xEF\xBB\xBF") s.remove_prefix(3);
    return text::ToValidUtf8(s);
  }
  return DecodeEightBitString(s);
}

// The text of a frame. Version 4 may hold several terminated strings: the
// non-empty ones are joined by "/", the separator version 3 uses for
// several values. In version 3 whatever follows a terminator is ignored.
std::string DecodeStrings(unsigned char encoding, std::string_view rest, bool severalValues) {
  if (!severalValues) return DecodeString(encoding, TakeString(encoding, rest));
  std::string out;
  while (!rest.empty()) {
    const std::string value = DecodeString(encoding, TakeString(encoding, rest));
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
      if (n <= GenreNone) return std::string(GenreName(n));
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
std::string DecodeGenresV4(unsigned char encoding, std::string_view rest) {
  std::string out;
  while (!rest.empty()) {
    std::string value = DecodeString(encoding, TakeString(encoding, rest));
    if (value.empty()) continue;
    if (value.size() <= 3 && value.find_first_not_of("0123456789") == std::string::npos) {
      const unsigned long n = std::stoul(value);
      if (n < GenreNone) value = std::string(GenreName(static_cast<unsigned>(n)));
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

Described DecodeDescribed(std::string_view body, bool isComment, bool severalValues) {
  Described d;
  if (body.empty()) return d;
  const auto encoding = static_cast<unsigned char>(body[0]);
  std::string_view rest = body.substr(1);
  if (isComment) {
    if (rest.size() < 3) return d;
    rest.remove_prefix(3);
  }
  d.description = DecodeString(encoding, TakeString(encoding, rest));
  if (isComment) {
    d.value = DecodeStrings(encoding, rest, severalValues);
  } else {
    d.value = text::ToValidUtf8(TakeString(0, rest));
  }
  return d;
}

// Version 3 knows only encodings 0 and 1. A carried version 4 frame in
// UTF-16BE or UTF-8 goes back in UTF-16 with its mark, never in an 8-bit
// code page (which would lose the characters the page lacks, and which
// other readers take for Latin-1); a text frame with several values gets
// them joined by "/", the separator version 3 uses, in its own encoding.
std::string Wide(std::string_view utf8, bool terminated) {
  std::string out = "\xFF\xFE" + text::Utf8ToUtf16(utf8, false);
  if (terminated) out.append(2, '\0');
  return out;
}

std::string CarriedBodyForV3(std::string_view id, std::string_view body, int depth);

// The embedded frames of a CHAP or CTOC frame (`area`) in version 3 form.
std::string EmbeddedFramesForV3(std::string_view area, int depth);

std::string CarriedTextForV3(unsigned char encoding, std::string_view body) {
  std::string_view rest = body.substr(1);
  if (encoding == 0) {
    // The 8-bit bytes stay as they are, whatever their code page.
    std::string joined;
    while (!rest.empty()) {
      const std::string_view value = TakeString(0, rest);
      if (value.empty()) continue;
      if (!joined.empty()) joined.push_back('/');
      joined += value;
    }
    std::string_view first = body.substr(1);
    if (TakeString(0, first) == joined) return std::string(body);
    return '\0' + joined;
  }
  const std::string value = DecodeStrings(encoding, rest, true);
  if (encoding == 1) {
    std::string_view first = rest;
    if (DecodeString(encoding, TakeString(encoding, first)) == value) return std::string(body);
  }
  return '\x01' + Wide(value, false);
}

std::string CarriedBodyForV3(std::string_view id, std::string_view body, int depth) {
  if (body.empty()) return std::string(body);
  if (id == "CHAP" || id == "CTOC") {
    // Element ID; CHAP: four times of 4 bytes; CTOC: flags, entry count and
    // the child element IDs. Then frames of their own.
    std::string_view rest = body;
    TakeString(0, rest);
    if (id == "CHAP") {
      if (rest.size() < 16) return std::string(body);
      rest.remove_prefix(16);
    } else {
      if (rest.size() < 2) return std::string(body);
      const auto count = static_cast<unsigned char>(rest[1]);
      rest.remove_prefix(2);
      for (unsigned i = 0; i < count && !rest.empty(); ++i) TakeString(0, rest);
    }
    const std::size_t head = body.size() - rest.size();
    return std::string(body.substr(0, head)) + EmbeddedFramesForV3(rest, depth + 1);
  }
  const auto encoding = static_cast<unsigned char>(body[0]);
  if (encoding > 3) return std::string(body);
  std::string_view rest = body.substr(1);
  const bool textFrame = id[0] == 'T' && id != "TXXX";
  if (textFrame) return CarriedTextForV3(encoding, body);
  if (encoding < 2) return std::string(body);
  if (id == "TXXX") {
    const std::string description = DecodeString(encoding, TakeString(encoding, rest));
    const std::string value = DecodeStrings(encoding, rest, true);
    return '\x01' + Wide(description, true) + Wide(value, false);
  }
  if (id == "COMM" || id == "USLT") {
    if (rest.size() < 3) return std::string(body);
    const std::string language(rest.substr(0, 3));
    rest.remove_prefix(3);
    const std::string description = DecodeString(encoding, TakeString(encoding, rest));
    const std::string value = DecodeString(encoding, TakeString(encoding, rest));
    return '\x01' + language + Wide(description, true) + Wide(value, false);
  }
  if (id == "APIC") {
    // Encoding, MIME type (8-bit, terminated), picture type, description, data.
    const std::string_view mime = TakeString(0, rest);
    if (rest.empty()) return std::string(body);
    const char type = rest[0];
    rest.remove_prefix(1);
    const std::string description = DecodeString(encoding, TakeString(encoding, rest));
    return '\x01' + std::string(mime) + '\0' + type + Wide(description, true) + std::string(rest);
  }
  if (id == "WXXX") {
    const std::string description = DecodeString(encoding, TakeString(encoding, rest));
    return '\x01' + Wide(description, true) + std::string(rest);
  }
  if (id == "GEOB") {
    // Encoding, MIME type (8-bit), file name, description, data.
    const std::string_view mime = TakeString(0, rest);
    const std::string file = DecodeString(encoding, TakeString(encoding, rest));
    const std::string description = DecodeString(encoding, TakeString(encoding, rest));
    return '\x01' + std::string(mime) + '\0' + Wide(file, true) + Wide(description, true) +
           std::string(rest);
  }
  return std::string(body);  // other layouts are carried as they are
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
    const std::uint32_t size = plain ? BigEndian32(sizeBytes) : Syncsafe32(sizeBytes);
    if (size > body.size() - pos - 10) return false;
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
  return plain ? BigEndian32(sizeBytes) : Syncsafe32(sizeBytes);
}

// One version 4 frame turned into its version 3 form: `content` is the
// frame's data with unsynchronisation undone and the group byte and
// data-length indicator removed; `raw` the frame as a version 3 tag holds
// it. False for a frame that cannot be carried faithfully (compressed,
// encrypted, an invalid ID, or too short for what its flags announce).
bool ConvertV4Frame(std::string_view id, unsigned char status, unsigned char format,
                    std::string_view frame, bool resync, int depth, RawFrame& raw,
                    std::string& content) {
  if (!IsFrameId(id) || (format & (V4Compressed | V4Encrypted))) return false;
  content = (resync || (format & V4Unsync)) ? Resync(frame) : std::string(frame);
  std::size_t skip = 0;
  std::string group;
  if (format & V4Grouped) {
    if (content.size() < 1) return false;
    group = content.substr(0, 1);
    skip = 1;
  }
  if (format & V4DataLength) {
    if (content.size() < skip + 4) return false;
    skip += 4;
  }
  content.erase(0, skip);

  std::uint16_t flags = 0;
  if (status & 0x40) flags |= 0x8000;  // tag alter preservation
  if (status & 0x20) flags |= 0x4000;  // file alter preservation
  if (status & 0x10) flags |= 0x2000;  // read only
  if (!group.empty()) flags |= V3Grouped;
  raw = RawFrame{std::string(id), flags, group + CarriedBodyForV3(id, content, depth)};
  return true;
}

// Frames may hold frames, which may hold frames; past this depth the
// embedded frames are left out.
constexpr int MaxEmbeddingDepth = 4;

// Walks the version 4 frames of `area` up to its padding or to a frame that
// does not fit, and gives each one that converts to its version 3 form
// (ConvertV4Frame) to `use` as (raw, content).
template <typename Use>
void ForEachV4Frame(std::string_view area, bool resync, int depth, Use&& use) {
  const SizeReading reading = ChooseSizeReading(area);
  std::size_t pos = 0;
  while (area.size() - pos >= 10) {
    const std::string_view id = area.substr(pos, 4);
    if (!StartsFrame(id)) break;
    const std::uint32_t size = V4FrameSize(Bytes(area) + pos + 4, reading);
    const unsigned char status = Bytes(area)[pos + 8];
    const unsigned char format = Bytes(area)[pos + 9];
    if (size > area.size() - pos - 10) break;
    const std::string_view frame = area.substr(pos + 10, size);
    pos += 10 + size;
    RawFrame raw;
    std::string content;
    if (ConvertV4Frame(id, status, format, frame, resync, depth, raw, content)) use(raw, content);
  }
}

std::string EmbeddedFramesForV3(std::string_view area, int depth) {
  if (depth > MaxEmbeddingDepth) return {};
  std::string out;
  ForEachV4Frame(area, false, depth, [&out](const RawFrame& raw, const std::string&) {
    const auto n = static_cast<std::uint32_t>(raw.body.size());
    out += raw.id;
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((n >> shift) & 0xFF));
    out.push_back(static_cast<char>(raw.flags >> 8));
    out.push_back(static_cast<char>(raw.flags & 0xFF));
    out += raw.body;
  });
  return out;
}

// Collects the frames of one tag into the record.
class FrameCollector {
 public:
  FrameCollector(TagV2& tag, bool severalValues) : tag_(tag), severalValues_(severalValues) {}

  // `data` is the frame's content without any added bytes; `raw` the same
  // frame as version 3 holds it, carried if the frame does not go to a slot.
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
    std::string text;
    if (!data.empty()) {
      const auto encoding = static_cast<unsigned char>(data[0]);
      text = slot == SlotGenre && severalValues_ ? DecodeGenresV4(encoding, data.substr(1))
                                                 : DecodeStrings(encoding, data.substr(1), severalValues_);
    }
    if (slot == SlotGenre) text = ResolveGenre(text);
    // A later frame with the same ID replaces an earlier one.
    tag_.slotFrames[static_cast<std::size_t>(slot)] = DescribedSource{text, raw};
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

  // Whether the frame, put back in a version 3 tag, reads as `value` again
  // (a version 4 frame holding several strings would not).
  // A described frame whose 8-bit texts hold bytes above 0x7F reads by the
  // code page, which the file's other 8-bit texts help decide; a rewrite
  // that turns those texts into UTF-16 could tip the decision, and the frame
  // kept as it was would then read otherwise. It goes back in UTF-16 instead,
  // with the description and the text as read, its language and any URL
  // bytes kept.
  static RawFrame Unambiguous(const RawFrame& raw, bool isComment, const Described& d) {
    std::string_view data = raw.body;
    std::string group;
    if (raw.flags & V3Grouped) {
      group = std::string(data.substr(0, 1));
      data.remove_prefix(1);
    }
    const auto encoding = static_cast<unsigned char>(data[0]);
    if (encoding == 1) return raw;
    std::string_view rest = data.substr(1);
    std::string_view language;
    if (isComment) {
      language = rest.substr(0, 3);
      rest.remove_prefix(language.size());
    }
    const std::string_view descriptionBytes = TakeString(encoding, rest);
    auto high = [](std::string_view bytes) {
      for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) return true;
      }
      return false;
    };
    // The URL of a WXXX is read as UTF-8 or byte by byte, whatever the page.
    if (!high(descriptionBytes) && !(isComment && high(rest))) return raw;
    RawFrame out{raw.id, raw.flags, group + '\x01'};
    out.body += language;
    out.body += Wide(d.description, true);
    if (isComment) {
      out.body += Wide(d.value, false);
    } else {
      out.body += rest;
    }
    return out;
  }

  static bool ReadsAsVersion3(const RawFrame& raw, bool isComment, const std::string& value) {
    std::string_view data = raw.body;
    if (raw.flags & V3Grouped) {
      if (data.empty()) return false;
      data.remove_prefix(1);
    }
    return !data.empty() && DecodeDescribed(data, isComment, false).value == value;
  }

  void Carry(const RawFrame& raw) {
    // A frame with no body is not a valid frame; nothing is lost by leaving it out.
    if (raw.body.empty()) return;
    AddCarriedEvidence(raw);
    tag_.extraFrames.push_back(raw);
  }

  // The 8-bit texts of carried text, comment and lyrics frames count when
  // the code page is decided, though the frames themselves stay bytes.
  static void AddCarriedEvidence(const RawFrame& raw) {
    if (!currentReading || !currentReading->evidence) return;
    if (raw.flags & ((V3Compressed | V3Encrypted | V3Grouped) & 0xFF)) return;
    std::string_view body = raw.body;
    if (body[0] != '\0') return;
    body.remove_prefix(1);
    if (raw.id == "COMM" || raw.id == "USLT") {
      if (body.size() < 3) return;
      body.remove_prefix(3);
    } else if (raw.id[0] != 'T') {
      return;
    }
    currentReading->evidence->Add(body);
  }

  // The slot takes the first frame with an empty description, else the
  // first frame; the others are carried as they are.
  void AddDescribed(std::size_t slot, const RawFrame& raw, std::string_view data) {
    Described d = DecodeDescribed(data, slot == SlotComment, severalValues_);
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
    if (!emptyDescription && ReadsAsVersion3(raw, slot == SlotComment, d.value)) {
      source = DescribedSource{d.value, Unambiguous(raw, slot == SlotComment, d)};
    }
    tag_.slotFrames[slot] = DescribedSource{d.value, raw};
    tag_.text[slot] = std::move(d.value);
  }

  TagV2& tag_;
  bool severalValues_;
  std::array<Held, 2> held_;
};

// Parses the frames of a version 3 tag's body (after the header and any
// unsynchronisation undone).
void ParseV3Frames(std::string_view body, FrameCollector& out) {
  std::size_t pos = 0;
  while (body.size() - pos >= 10) {
    const std::string_view id = body.substr(pos, 4);
    if (!StartsFrame(id)) break;
    const std::uint32_t size = BigEndian32(Bytes(body) + pos + 4);
    const auto flags = static_cast<std::uint16_t>((Bytes(body)[pos + 8] << 8) | Bytes(body)[pos + 9]);
    if (size > body.size() - pos - 10) break;  // a frame past the tag's end ends the tag
    const std::string_view frame = body.substr(pos + 10, size);
    pos += 10 + size;
    if (!IsFrameId(id)) continue;

    RawFrame raw{std::string(id), flags, std::string(frame)};
    const unsigned char format = flags & 0xFF;
    bool decodable = (format & (V3Compressed | V3Encrypted)) == 0;
    std::string_view data = frame;
    if (decodable && (format & V3Grouped)) {
      if (data.empty()) {
        decodable = false;
      } else {
        data.remove_prefix(1);
      }
    }
    out.Add(raw, data, decodable);
  }
}

// Version 4: syncsafe sizes (or plain ones, see SizeReading), and
// unsynchronisation, the group byte and the data-length indicator per
// frame. Frames are converted to their version 3 form; compressed or
// encrypted ones cannot be and are dropped.
void ParseV4Frames(std::string_view body, bool tagUnsync, FrameCollector& out) {
  ForEachV4Frame(body, tagUnsync, 0, [&out](const RawFrame& raw, const std::string& content) {
    out.Add(raw, content, true);
  });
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
    std::string block(128, '\0');
    if (file.ReadAt(block.data(), block.size(), length - 128) == 128) {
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
  tag.present = false;
  tag.version = 0;
  tag.tagSize = 0;
  tag.fileLength = 0;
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
  if (header[0] != 'I' || header[1] != 'D' || header[2] != '3' || header[3] < 3) return 0;
  // Bytes are taken whole, as the size of a well-formed header has no top bits.
  std::uint64_t total = (std::uint64_t{header[6]} << 21) + (std::uint64_t{header[7]} << 14) +
                        (std::uint64_t{header[8]} << 7) + std::uint64_t{header[9]} + 10;
  if (header[5] & HeaderFooter) total += 10;
  return total > fileLength ? 0 : total;
}

namespace {

void ParseFrames(std::string_view tagBytes, TagV2& tag) {
  if (tagBytes.size() < 10 || tagBytes.substr(0, 3) != "ID3") return;
  std::array<unsigned char, 10> header;
  std::memcpy(header.data(), tagBytes.data(), header.size());
  const unsigned char version = header[3];
  const unsigned char flags = header[5];
  const std::uint64_t total = TagV2TotalSize(header, tagBytes.size());
  if (version < 3 || total == 0) return;

  std::uint64_t end = total;
  if (flags & HeaderFooter) end -= 10;
  std::string_view body = tagBytes.substr(10, static_cast<std::size_t>(end - 10));

  // Version 3 unsynchronises the whole tag after its header, extended header included.
  std::string resynced;
  if (version == 3 && (flags & HeaderUnsync)) {
    resynced = Resync(body);
    body = resynced;
  }
  if (flags & HeaderExtended) {
    if (body.size() < 4) return;
    // Version 3 counts the extended header without its size field; version 4 with it.
    const std::uint64_t skip =
        version == 3 ? std::uint64_t{BigEndian32(Bytes(body))} + 4 : Syncsafe32(Bytes(body));
    if (skip < 4 || skip > body.size()) return;
    body.remove_prefix(static_cast<std::size_t>(skip));
  }

  FrameCollector collector(tag, version >= 4);
  if (version == 3) {
    ParseV3Frames(body, collector);
  } else {
    ParseV4Frames(body, (flags & HeaderUnsync) != 0, collector);
  }
  collector.Finish();
}

}  // namespace

void AddTagV2Evidence(std::string_view tagBytes, text::CodePageEvidence& evidence) {
  TagV2 scratch;
  const EightBitReading reading{text::CodePage::Cp1252, &evidence};
  const ReadingScope scope(reading);
  ParseFrames(tagBytes, scratch);
}

void ParseTagV2Frames(std::string_view tagBytes, TagV2& tag, const OtherTagEvidence& other) {
  const text::CodePageChoice choice = EightBitCodePage();
  if (choice != text::CodePageChoice::Automatic) {
    const EightBitReading reading{text::ReadingCodePage(choice, {}), nullptr};
    const ReadingScope scope(reading);
    ParseFrames(tagBytes, tag);
    return;
  }
  // Parsed once in CP1252 while the 8-bit strings are gathered; parsed
  // again only when they turn out to be in another page.
  const TagV2 before = tag;
  text::CodePageEvidence evidence;
  {
    const EightBitReading reading{text::CodePage::Cp1252, &evidence};
    const ReadingScope scope(reading);
    ParseFrames(tagBytes, tag);
  }
  if (!evidence.highBytes) return;
  if (!SettlesCodePage(evidence) && other) other(evidence);
  const text::CodePage page = evidence.Decide();
  if (page == text::CodePage::Cp1252) return;
  tag = before;
  const EightBitReading reading{page, nullptr};
  const ReadingScope scope(reading);
  ParseFrames(tagBytes, tag);
}

Result<void> ReadTagV2(TagV2& tag, const std::string& path) {
  ClearTagV2(tag);
  FileReader file;
  if (Result<void> opened = file.Open(path); !opened) return opened;
  return ReadTagV2(tag, file);
}

Result<void> ReadTagV2(TagV2& tag, FileReader& file) {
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
    if (tag.version > 2 && tag.tagSize != 0) {
      std::string bytes;
      if (Result<void> read = ReadTagBytes(file, tag.tagSize, bytes); !read) {
        ClearTagV2(tag);
        return read;
      }
      ParseTagV2Frames(bytes, tag, TagV1EvidenceOf(file, tag.tagSize));
    }
  }
  if (tag.fileLength < 10 && !tag.present) return Error::Of(Error::Code::ShortForTagV2Header);
  return {};
}

Result<void> ReadTagV2(TagV2& tag, int fd, std::uint64_t length, std::string& bytes) {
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
  if (tag.version <= 2 || tag.tagSize == 0) {
    return {};
  }
  if (Result<void> read = ReadTagBytes(fd, tag.tagSize, bytes); !read) {
    ClearTagV2(tag);
    return read;
  }
  // The file's ID3v1 block, for when the tag's own 8-bit texts leave the
  // code page open.
  const OtherTagEvidence tagV1 = [fd, length, tagSize = tag.tagSize](text::CodePageEvidence& evidence) {
    if (!TagV1BlockFits(length, tagSize)) return;
    std::string block(128, '\0');
    if (platform::ReadAt(fd, block.data(), block.size(), length - 128) == 128) {
      AddTagV1Evidence(block, evidence);
    }
  };
  ParseTagV2Frames(bytes, tag, tagV1);
  return {};
}

}  // namespace vorel::tags
