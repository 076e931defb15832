// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/id3v2_frame_table.h"

#include <algorithm>
#include <array>

#include "tags/genres.h"
#include "tags/syncsafe.h"
#include "text/utf8.h"

namespace vorel::tags {

namespace {

// One row of the table below. The ID must have exactly four characters, because LayoutOf compares
// it as the number IdKey makes of it.
struct Known {
  std::string_view id;
  FrameLayout layout;
};

// Frames whose layout is not told by their first letter.
constexpr std::array<Known, 14> KnownLayouts{{
    {"TXXX", FrameLayout::UserText},
    {"WXXX", FrameLayout::UserUrl},
    {"COMM", FrameLayout::Described},
    {"USLT", FrameLayout::Described},
    {"APIC", FrameLayout::Picture},
    {"GEOB", FrameLayout::Object},
    {"POPM", FrameLayout::Popularimeter},
    {"PRIV", FrameLayout::Owned},
    {"UFID", FrameLayout::Owned},
    {"IPLS", FrameLayout::People},
    {"TIPL", FrameLayout::People},
    {"TMCL", FrameLayout::People},
    {"CHAP", FrameLayout::Chapter},
    {"CTOC", FrameLayout::TableOfContents},
}};

// A four-character ID as one number.
constexpr std::uint32_t IdKey(std::string_view id) {
  // The caller must pass at least four characters, as nothing checks it here. The cast to unsigned
  // char comes before the widening, since a negative char would otherwise set all the bits above
  // its own byte. "TXXX" gives 0x54585858.
  return static_cast<std::uint32_t>(static_cast<unsigned char>(id[0])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(id[1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(id[2])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(id[3]));
}

// Version 2 names and the version 3 frames they became.
constexpr std::array<std::pair<std::string_view, std::string_view>, 70> V2Names{{
    {"BUF", "RBUF"}, {"CNT", "PCNT"}, {"COM", "COMM"}, {"CRA", "AENC"}, {"ETC", "ETCO"},
    {"GEO", "GEOB"}, {"GP1", "GRP1"}, {"IPL", "IPLS"}, {"LNK", "LINK"}, {"MCI", "MCDI"},
    {"MLL", "MLLT"}, {"MVI", "MVIN"}, {"MVN", "MVNM"}, {"PIC", "APIC"}, {"POP", "POPM"},
    {"REV", "RVRB"}, {"RVA", "RVAD"}, {"SLT", "SYLT"}, {"STC", "SYTC"}, {"TAL", "TALB"},
    {"TBP", "TBPM"}, {"TCM", "TCOM"}, {"TCO", "TCON"}, {"TCP", "TCMP"}, {"TCR", "TCOP"},
    {"TDA", "TDAT"}, {"TDY", "TDLY"}, {"TEN", "TENC"}, {"TFT", "TFLT"}, {"TIM", "TIME"},
    {"TKE", "TKEY"}, {"TLA", "TLAN"}, {"TLE", "TLEN"}, {"TMT", "TMED"}, {"TOA", "TOPE"},
    {"TOF", "TOFN"}, {"TOL", "TOLY"}, {"TOR", "TORY"}, {"TOT", "TOAL"}, {"TP1", "TPE1"},
    {"TP2", "TPE2"}, {"TP3", "TPE3"}, {"TP4", "TPE4"}, {"TPA", "TPOS"}, {"TPB", "TPUB"},
    {"TRC", "TSRC"}, {"TRD", "TRDA"}, {"TRK", "TRCK"}, {"TS2", "TSO2"}, {"TSA", "TSOA"},
    {"TSC", "TSOC"}, {"TSI", "TSIZ"}, {"TSP", "TSOP"}, {"TSS", "TSSE"}, {"TST", "TSOT"},
    {"TT1", "TIT1"}, {"TT2", "TIT2"}, {"TT3", "TIT3"}, {"TXT", "TEXT"}, {"TXX", "TXXX"},
    {"TYE", "TYER"}, {"UFI", "UFID"}, {"ULT", "USLT"}, {"WAF", "WOAF"}, {"WAR", "WOAR"},
    {"WAS", "WOAS"}, {"WCM", "WCOM"}, {"WCP", "WCOP"}, {"WPB", "WPUB"}, {"WXX", "WXXX"},
}};

// Frames the version 4 standard added (mutagen's list for update_to_v23).
constexpr std::array<std::string_view, 18> Version4Only{{
    "ASPI", "EQU2", "RVA2", "SEEK", "SIGN", "TDEN", "TDOR", "TDRC", "TDRL", "TDTG", "TIPL",
    "TMCL", "TMOO", "TPRO", "TSOA", "TSOP", "TSOT", "TSST",
}};

// Frames version 4 dropped (TYER, TDAT, TIME, TORY and IPLS are converted).
constexpr std::array<std::string_view, 9> Version3Only{{
    "EQUA", "RVAD", "TRDA", "TSIZ", "TDAT", "TIME", "TORY", "TYER", "IPLS",
}};

// Format flags (second flag byte) of the two versions.
constexpr std::uint16_t V3Compressed = 0x0080;
// The same bit says something else in version 4, where 0x0040 marks a grouped frame. A flag can
// therefore be tested only once the version of the frame is known.
constexpr std::uint16_t V3Encrypted = 0x0040;
constexpr std::uint16_t V3Grouped = 0x0020;
constexpr std::uint16_t V4Grouped = 0x0040;
constexpr std::uint16_t V4Compressed = 0x0008;
constexpr std::uint16_t V4Encrypted = 0x0004;
constexpr std::uint16_t V4DataLength = 0x0001;

// The two UTF-16 encodings. Their strings end in two zero bytes and are searched in steps of two;
// the strings of the other encodings end in one.
bool IsWide(unsigned char encoding) { return encoding == 1 || encoding == 2; }

// For the fields that lie outside the frame's text encoding, such as URLs, owners, MIME types and
// element IDs. They do not pass through the eight-bit decoder the caller supplies.
std::string Latin1(std::string_view s) { return text::ToValidUtf8(s); }

// Needs four bytes in `p`; both callers make sure of them first. The bytes 00 00 01 02 give 258.
std::uint32_t BigEndian32(std::string_view p) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(p[static_cast<std::size_t>(i)]);
  return v;
}

std::string BigEndianBytes(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}

// Writes the ten-byte header and the body behind it. The size counts the body alone, and its form
// depends on the version: a body of 257 bytes is written as 00 00 01 01 in version 3 and as 00 00
// 02 01 in version 4, which uses seven bits of each byte.
std::string FrameBytes(std::string_view id, std::uint16_t flags, std::string_view body,
                       std::uint8_t version) {
  const auto n = static_cast<std::uint32_t>(body.size());
  std::string out(id);
  out += version >= 4 ? std::string(SyncsafeText(RenderSyncsafe(n))) : BigEndianBytes(n);
  out.push_back(static_cast<char>(flags >> 8));
  out.push_back(static_cast<char>(flags & 0xFF));
  out += body;
  return out;
}

// All terminated strings of `rest`, empty ones included.
std::vector<std::string_view> Strings(unsigned char encoding, std::string_view rest) {
  // The views point into the bytes of `rest` and own nothing. The loop ends because
  // TakeFrameString removes at least one byte from a part that is not empty. A terminator at the
  // very end adds no empty string: "a", zero gives one string, while "a", zero, zero, "b" gives
  // three.
  std::vector<std::string_view> out;
  while (!rest.empty()) out.push_back(TakeFrameString(encoding, rest));
  return out;
}

std::string Joined(const std::vector<std::string>& values) {
  std::string out;
  for (const std::string& v : values) {
    // Empty values leave no stray separator: "a", "" and "b" become "a/b".
    if (v.empty()) continue;
    if (!out.empty()) out.push_back('/');
    out += v;
  }
  return out;
}

// Fills the decoder parameter of DecodeFrameString during conversions. They decode only encodings
// 1 to 3, which do not use it; strings in encoding 0 are carried as bytes.
std::string DecodeNoPage(std::string_view s) { return Latin1(s); }

// Version 4 TCON names a genre by its number alone ("17") and writes
// Remix and Cover as "RX" and "CR"; version 3 puts them in parentheses.
std::string GenreValueForV3(const std::string& value) {
  // "17" becomes "(17)" and "RX" becomes "(RX)", while "Rock" and a value already written as
  // "(17)" stay. The number is not checked against the genre table.
  const bool number = !value.empty() && value.size() <= 3 &&
                      value.find_first_not_of("0123456789") == std::string::npos;
  if (!number && value != "RX" && value != "CR") return value;
  std::string out(1, '(');
  out.append(value);
  out.push_back(')');
  return out;
}

// The strings of a text frame in version 3 form: several values joined by
// "/", in the frame's own 8-bit bytes under encoding 0, else in UTF-16.
std::string TextBodyForV3(std::string_view id, unsigned char encoding, std::string_view rest) {
  std::vector<std::string> values;
  for (std::string_view s : Strings(encoding, rest)) {
    // Strings in encoding 0 are not decoded, so the result keeps the code page they were written
    // in, whichever it is.
    std::string v = encoding == 0 ? std::string(s) : DecodeFrameString(encoding, s, DecodeNoPage);
    if (id == "TCON") v = GenreValueForV3(v);
    values.push_back(std::move(v));
  }
  const std::string joined = Joined(values);
  // A single value in encoding 0 or 1 goes as it was.
  const auto nonEmpty = std::count_if(values.begin(), values.end(),
                                      [](const std::string& v) { return !v.empty(); });
  // The original bytes, with their terminator and byte order mark, are kept only if the first
  // string already equals the joined result. A TCON of "17" fails this because the result is
  // "(17)", and so does a body whose first string is empty and whose value comes second.
  if (encoding < 2 && nonEmpty <= 1) {
    std::string_view first = rest;
    const std::string_view s = TakeFrameString(encoding, first);
    const std::string same = encoding == 0 ? std::string(s) : DecodeFrameString(encoding, s, DecodeNoPage);
    if (same == joined) return static_cast<char>(encoding) + std::string(rest);
  }
  if (encoding == 0) return '\0' + joined;
  // Encodings 2 and 3 do not exist in version 3, so what is left is written in encoding 1. The
  // decoded values are UTF-8 by now, which is what EncodeFrameString takes.
  return '\x01' + EncodeFrameString(1, joined, false);
}

// UTF-16BE and UTF-8 strings of a described layout in UTF-16 with a mark.
std::string WideForV3(unsigned char encoding, std::string_view s, bool terminated) {
  return EncodeFrameString(1, DecodeFrameString(encoding, s, DecodeNoPage), terminated);
}

std::optional<std::string> ConvertEmbedded(std::string_view area, std::uint8_t from,
                                           std::uint8_t to, int depth);

// A user text frame: its values joined by "/".
std::string UserTextForV3(unsigned char encoding, std::string_view body) {
  std::string_view rest = body.substr(1);
  // Two strings are the description and one value, which version 3 can hold as they are. From
  // three on the values have to be joined: "desc", "a", "b" becomes "desc", "a/b".
  if (encoding < 2 && Strings(encoding, rest).size() <= 2) return std::string(body);
  const std::string_view description = TakeFrameString(encoding, rest);
  std::vector<std::string> values;
  for (std::string_view s : Strings(encoding, rest)) {
    values.push_back(encoding == 0 ? std::string(s) : DecodeFrameString(encoding, s, DecodeNoPage));
  }
  // The description keeps its own bytes here, like the values, and gets back the terminator that
  // TakeFrameString removed.
  if (encoding == 0) return '\0' + std::string(description) + '\0' + Joined(values);
  return '\x01' + WideForV3(encoding, description, true) + EncodeFrameString(1, Joined(values), false);
}

// A list of people: every string in UTF-16.
std::string PeopleForV3(unsigned char encoding, std::string_view body) {
  if (encoding < 2) return std::string(body);
  std::string out = "\x01";
  // Empty strings are kept, unlike in text frames: the list alternates between a role and a name,
  // and dropping one would shift every pair after it.
  for (std::string_view s : Strings(encoding, body.substr(1))) out += WideForV3(encoding, s, true);
  return out;
}

// The layouts below hold strings in UTF-16BE or UTF-8 (encodings 2 and 3)
// that become UTF-16; their other bytes stay.

std::string DescribedForV3(unsigned char encoding, std::string_view body) {
  std::string_view rest = body.substr(1);
  if (rest.size() < 3) return std::string(body);
  // The language is three plain bytes without a terminator, whatever the text encoding, so it has
  // to come off before the first string is read.
  const std::string language(rest.substr(0, 3));
  rest.remove_prefix(3);
  const std::string_view description = TakeFrameString(encoding, rest);
  const std::string_view value = TakeFrameString(encoding, rest);
  // The description is terminated to part it from the value; the value runs to the end of the
  // frame and needs no terminator.
  return '\x01' + language + WideForV3(encoding, description, true) + WideForV3(encoding, value, false);
}

std::string PictureForV3(unsigned char encoding, std::string_view body) {
  std::string_view rest = body.substr(1);
  // The MIME type ends in one zero byte even when the description is in UTF-16, so it is read
  // under encoding 0. Reading it in steps of two could miss its end and take picture bytes along.
  const std::string_view mime = TakeFrameString(0, rest);
  if (rest.empty()) return std::string(body);
  const char type = rest[0];
  rest.remove_prefix(1);
  const std::string_view description = TakeFrameString(encoding, rest);
  // TakeFrameString removed both terminators, so they are written again. The picture type and the
  // picture data go over byte for byte.
  return '\x01' + std::string(mime) + '\0' + type + WideForV3(encoding, description, true) +
         std::string(rest);
}

std::string UserUrlForV3(unsigned char encoding, std::string_view body) {
  std::string_view rest = body.substr(1);
  const std::string_view description = TakeFrameString(encoding, rest);
  // The URL behind the description is not in the text encoding and is copied unchanged.
  return '\x01' + WideForV3(encoding, description, true) + std::string(rest);
}

std::string ObjectForV3(unsigned char encoding, std::string_view body) {
  std::string_view rest = body.substr(1);
  const std::string_view mime = TakeFrameString(0, rest);
  // The file name and the description follow the text encoding, the MIME type before them does
  // not. What remains after these three is the object itself, copied as bytes.
  const std::string_view file = TakeFrameString(encoding, rest);
  const std::string_view description = TakeFrameString(encoding, rest);
  return '\x01' + std::string(mime) + '\0' + WideForV3(encoding, file, true) +
         WideForV3(encoding, description, true) + std::string(rest);
}

// The body of a frame of `layout` that begins with its text encoding (0-3)
// in the form version 3 has.
std::string BodyForV3(std::string_view id, FrameLayout layout, unsigned char encoding,
                      std::string_view body) {
  // These three layouts come first because several values may need joining even in encodings 0 and
  // 1. The layouts of the second switch change only for encodings 2 and 3. TextBodyForV3 receives
  // the body without its encoding byte, the others with it.
  switch (layout) {
    case FrameLayout::Text:
      return TextBodyForV3(id, encoding, body.substr(1));
    case FrameLayout::UserText:
      return UserTextForV3(encoding, body);
    case FrameLayout::People:
      return PeopleForV3(encoding, body);
    default:
      break;
  }
  if (encoding < 2) return std::string(body);
  switch (layout) {
    case FrameLayout::Described:
      return DescribedForV3(encoding, body);
    case FrameLayout::Picture:
      return PictureForV3(encoding, body);
    case FrameLayout::UserUrl:
      return UserUrlForV3(encoding, body);
    case FrameLayout::Object:
      return ObjectForV3(encoding, body);
    default:
      return std::string(body);
  }
}

// A chapter or table of contents with the frames it holds converted; as it
// was when its head is cut short or its frames do not parse.
std::string FrameHolderIn(FrameLayout layout, std::string_view body, std::uint8_t from,
                          std::uint8_t to, int depth) {
  std::string_view rest = body;
  // Moves past the element ID that opens both layouts; the string itself is not needed.
  TakeFrameString(0, rest);
  if (layout == FrameLayout::Chapter) {
    // The start and end times and offsets.
    if (rest.size() < 16) return std::string(body);
    rest.remove_prefix(16);
  } else {
    // The flags, the count of entries and the entries' IDs.
    if (rest.size() < 2) return std::string(body);
    const auto count = static_cast<unsigned char>(rest[1]);
    rest.remove_prefix(2);
    // The count is a byte of the file and may promise more entries than there are, so the loop
    // also stops at the end of the body.
    for (unsigned i = 0; i < count && !rest.empty(); ++i) TakeFrameString(0, rest);
  }
  // The length of everything before the embedded frames, which is copied unchanged. For a chapter
  // with the ID "ch1" that is 4 bytes with the terminator and 16 for the times and offsets, so 20.
  const std::size_t head = body.size() - rest.size();
  std::optional<std::string> inner = ConvertEmbedded(rest, from, to, depth + 1);
  if (!inner) return std::string(body);
  return std::string(body.substr(0, head)) + *inner;
}

// The body of a frame (in the form RawFrame holds, content only) in
// version `to`; none when the frame cannot be written there.
std::optional<std::string> ConvertContent(std::string_view id, std::string_view body,
                                          std::uint8_t from, std::uint8_t to, int depth) {
  const FrameLayout layout = LayoutOf(id);
  // Must be tested before the early return for version 4 below: the embedded frames have headers
  // of their own, whose sizes and flags differ between the versions in both directions.
  if (layout == FrameLayout::Chapter || layout == FrameLayout::TableOfContents) {
    return FrameHolderIn(layout, body, from, to, depth);
  }
  // Version 4 reads every encoding of version 3.
  if (to >= 4 || body.empty()) return std::string(body);
  // For a layout without a text encoding this is simply its first byte. That does no harm, because
  // BodyForV3 returns the body of such a layout as it is, whatever the byte.
  const auto encoding = static_cast<unsigned char>(body[0]);
  if (encoding > 3) return std::string(body);
  return BodyForV3(id, layout, encoding, body);
}

// Frames may hold frames, which may hold frames; past this depth the
// embedded frames are carried as they are.
constexpr int MaxDepth = 4;

// The embedded frames of a chapter or table of contents, each converted;
// none when they do not parse (they are then kept as bytes).
std::optional<std::string> ConvertEmbedded(std::string_view area, std::uint8_t from,
                                           std::uint8_t to, int depth) {
  if (depth > MaxDepth) return std::nullopt;
  std::string out;
  std::size_t pos = 0;
  // Fewer than ten bytes cannot hold a header, and a zero where an ID should begin is padding.
  // Either ends the walk, and the bytes left over are not copied.
  while (area.size() - pos >= 10 && area[pos] != '\0') {
    const std::string_view id = area.substr(pos, 4);
    const std::string_view size = area.substr(pos + 4, 4);
    // The size is read by the version the frame comes from. The bytes 00 00 02 01 mean 257 in
    // version 4 but 513 in version 3, and the wrong reading would put every later frame out of
    // step.
    const std::uint32_t n = from >= 4 ? ParseSyncsafe(size) : BigEndian32(size);
    // The loop condition guarantees ten bytes from `pos`, so the subtraction cannot go below zero.
    // A frame reaching past the end makes the whole area unparsed, not just this frame.
    if (n > area.size() - pos - 10) return std::nullopt;
    const auto flags = static_cast<std::uint16_t>(
        (static_cast<unsigned char>(area[pos + 8]) << 8) | static_cast<unsigned char>(area[pos + 9]));
    RawFrame raw{std::string(id), flags, std::string(area.substr(pos + 10, n))};
    // Moves on before the frame is judged, so that a frame left out below is still stepped over.
    pos += 10 + n;
    if (from >= 4 && (flags & 0x0002)) return std::nullopt;  // unsynchronised: kept as bytes
    // A frame the target version does not have is left out, not renamed: a TDRC inside a chapter
    // does not become a TYER here.
    if ((to >= 4 ? OnlyInVersion3(id) : OnlyInVersion4(id))) continue;
    // A frame that cannot be converted, such as an encrypted one, is dropped and the walk goes on.
    // Returning none instead would keep the whole area in its old form.
    if (std::optional<RawFrame> converted = ConvertFrame(raw, from, to)) {
      out += FrameBytes(converted->id, converted->flags, converted->body, to);
    }
  }
  return out;
}

// Version 4 to 3: status flags one bit up, the group byte first, the
// data-length indicator dropped; a compressed or encrypted frame cannot go.
std::optional<RawFrame> FrameToV3(const RawFrame& raw, std::uint8_t from, std::uint8_t to) {
  if (raw.flags & (V4Compressed | V4Encrypted)) return std::nullopt;
  std::string_view body = raw.body;
  std::string group;
  // The flags start at zero, so only the bits set below reach the result. Status flags 0x6000
  // become 0xC000.
  RawFrame out{raw.id, 0, {}};
  if (raw.flags & 0x4000) out.flags |= 0x8000;
  if (raw.flags & 0x2000) out.flags |= 0x4000;
  if (raw.flags & 0x1000) out.flags |= 0x2000;
  // The group byte lies before the data-length indicator in version 4, so the two must be removed
  // in this order. It is set aside so that the content begins with its text encoding, and is put
  // back in front at the end.
  if (raw.flags & V4Grouped) {
    if (body.empty()) return std::nullopt;
    group = std::string(body.substr(0, 1));
    body.remove_prefix(1);
    out.flags |= V3Grouped;
  }
  if (raw.flags & V4DataLength) {
    if (body.size() < 4) return std::nullopt;
    // The four bytes of the data length would otherwise be taken for the start of the content.
    body.remove_prefix(4);
  }
  std::optional<std::string> content = ConvertContent(raw.id, body, from, to, 0);
  if (!content) return std::nullopt;
  out.body = group + *content;
  return out;
}

// Version 3 to 4: status flags one bit down, the group byte first; a
// compressed frame's body goes as it is behind a data-length indicator; an
// encrypted frame cannot go.
std::optional<RawFrame> FrameToV4(const RawFrame& raw, std::uint8_t from, std::uint8_t to) {
  if (raw.flags & V3Encrypted) return std::nullopt;
  std::string_view body = raw.body;
  std::string group;
  RawFrame out{raw.id, 0, {}};
  if (raw.flags & 0x8000) out.flags |= 0x4000;
  if (raw.flags & 0x4000) out.flags |= 0x2000;
  if (raw.flags & 0x2000) out.flags |= 0x1000;
  std::string size;
  if (raw.flags & V3Compressed) {
    // Version 3 puts the decompressed size first, version 4 a syncsafe
    // data-length indicator after the group byte.
    if (body.size() < 4) return std::nullopt;
    // The size changes its form as well as its place: 257 is 00 00 01 01 before and 00 00 02 01
    // after.
    size = SyncsafeText(RenderSyncsafe(BigEndian32(body.substr(0, 4))));
    body.remove_prefix(4);
    out.flags |= V4Compressed | V4DataLength;
  }
  // In version 3 the group byte comes behind the decompressed size, so it can be taken only after
  // those four bytes are gone. Version 4 wants it first, which the order of the joins below gives.
  if (raw.flags & V3Grouped) {
    if (body.empty()) return std::nullopt;
    group = std::string(body.substr(0, 1));
    body.remove_prefix(1);
    out.flags |= V4Grouped;
  }
  // The content is still compressed, so there is no text encoding or embedded frame in it to read.
  // It must not go through ConvertContent.
  if (raw.flags & V3Compressed) {
    out.body = group + size + std::string(body);
    return out;
  }
  std::optional<std::string> content = ConvertContent(raw.id, body, from, to, 0);
  if (!content) return std::nullopt;
  out.body = group + *content;
  return out;
}

}  // namespace

// The table is asked before the first letter: TXXX, TIPL and WXXX would otherwise pass for plain
// text and URL frames. An ID of another length skips the table, so "TT2" is Text by its letter,
// and an empty ID is Binary.
FrameLayout LayoutOf(std::string_view id) {
  // Every ID of the table has four characters: each is compared as one
  // number (the lookup runs for every frame read and listed).
  if (id.size() == 4) {
    // Built at compile time in the order of KnownLayouts, so one index serves both arrays.
    static constexpr std::array<std::uint32_t, KnownLayouts.size()> Keys = [] {
      std::array<std::uint32_t, KnownLayouts.size()> keys{};
      for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = IdKey(KnownLayouts[i].id);
      return keys;
    }();
    const std::uint32_t key = IdKey(id);
    for (std::size_t i = 0; i < Keys.size(); ++i) {
      if (Keys[i] == key) return KnownLayouts[i].layout;
    }
  }
  if (!id.empty() && id[0] == 'T') return FrameLayout::Text;
  if (!id.empty() && id[0] == 'W') return FrameLayout::Url;
  return FrameLayout::Binary;
}

// Returns the string without its terminator and moves `rest` past both. From "ab", zero, "cd" it
// returns "ab" and leaves "cd". Without a terminator the whole of `rest` is the string and nothing
// is left. The result points into the caller's bytes.
std::string_view TakeFrameString(unsigned char encoding, std::string_view& rest) {
  std::size_t end = rest.size();
  std::size_t skip = 0;
  if (IsWide(encoding)) {
    // Steps of two keep to whole UTF-16 units. In 41 00 00 01 the two zeros in the middle belong
    // to different characters and do not end the string. A single byte left at the end is not
    // looked at.
    for (std::size_t i = 0; i + 1 < rest.size(); i += 2) {
      if (rest[i] == '\0' && rest[i + 1] == '\0') {
        end = i;
        skip = 2;
        break;
      }
    }
  } else if (const std::size_t nul = rest.find('\0'); nul != std::string_view::npos) {
    end = nul;
    skip = 1;
  }
  const std::string_view s = rest.substr(0, end);
  rest.remove_prefix(end + skip);
  return s;
}

std::string DecodeFrameString(unsigned char encoding, std::string_view s,
                              EightBitDecoderRef eightBit) {
  if (IsWide(encoding)) {
    // Encoding 2 is big-endian and encoding 1 without a mark is read as little-endian. A byte
    // order mark overrides either and is removed, so it does not show up in the text.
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
  // Reached by encoding 0 and also by values above 3, so an unknown encoding byte is read as
  // eight-bit text.
  return eightBit(s);
}

std::string EncodeFrameString(unsigned char encoding, std::string_view utf8, bool terminated) {
  std::string out;
  if (encoding == 1) {
    // Encoding 1 is written little-endian with its mark, and each string gets a mark of its own.
    // Encoding 2 below is big-endian and has none.
    out = "\xFF\xFE" + text::Utf8ToUtf16(utf8, false);
  } else if (encoding == 2) {
    out = text::Utf8ToUtf16(utf8, true);
  } else {
    // The bytes are copied as given. For encoding 0 nothing is converted to an eight-bit code page
    // here.
    out = std::string(utf8);
  }
  if (terminated) out.append(IsWide(encoding) ? 2 : 1, '\0');
  return out;
}

namespace {

// The fields of a body whose layout begins with no text encoding; false
// for the layouts that begin with one.
bool ParsePlainBody(FrameLayout layout, std::string_view content, FrameFields& f) {
  std::string_view rest = content;
  switch (layout) {
    case FrameLayout::Url:
      f.url = Latin1(TakeFrameString(0, rest));
      return true;
    case FrameLayout::Popularimeter: {
      f.owner = Latin1(TakeFrameString(0, rest));
      // A frame may end after the owner, or after the rating; the fields that are missing are left
      // as they were and the frame still counts as parsed.
      if (rest.empty()) return true;
      f.rating = static_cast<std::uint8_t>(rest[0]);
      rest.remove_prefix(1);
      // The counter is big-endian and of variable length: 01 00 gives 256. More than eight bytes
      // would not fit the 64-bit number, so a longer one is not read.
      if (!rest.empty() && rest.size() <= 8) {
        std::uint64_t n = 0;
        for (char c : rest) n = (n << 8) | static_cast<unsigned char>(c);
        f.count = n;
      }
      return true;
    }
    case FrameLayout::Owned:
      f.owner = Latin1(TakeFrameString(0, rest));
      f.data = std::string(rest);
      return true;
    case FrameLayout::Chapter:
    case FrameLayout::TableOfContents:
      // Only the ID is taken. The times, the entries and the embedded frames do not go into the
      // fields.
      f.elementId = Latin1(TakeFrameString(0, rest));
      return true;
    case FrameLayout::Binary:
      f.data = std::string(content);
      return true;
    default:
      return false;
  }
}

// The fields of a body whose layout begins with its text encoding (in
// `f.encoding`), from `rest` behind it.
std::optional<FrameFields> ParseEncodedBody(FrameLayout layout, std::string_view rest, FrameFields f,
                                            EightBitDecoderRef eightBit) {
  // Reads `f.encoding` at each call, so the caller must have set it before.
  auto decode = [&](std::string_view s) { return DecodeFrameString(f.encoding, s, eightBit); };
  switch (layout) {
    case FrameLayout::Text:
    case FrameLayout::People:
      for (std::string_view s : Strings(f.encoding, rest)) {
        std::string v = decode(s);
        // Empty strings between values (a trailing terminator) are no values.
        if (!v.empty() || layout == FrameLayout::People) f.values.push_back(std::move(v));
      }
      return f;
    case FrameLayout::UserText:
      f.description = decode(TakeFrameString(f.encoding, rest));
      for (std::string_view s : Strings(f.encoding, rest)) {
        if (std::string v = decode(s); !v.empty()) f.values.push_back(std::move(v));
      }
      return f;
    case FrameLayout::UserUrl:
      f.description = decode(TakeFrameString(f.encoding, rest));
      // The URL is eight-bit whatever the encoding of the description, so it is read under
      // encoding 0.
      f.url = Latin1(TakeFrameString(0, rest));
      return f;
    case FrameLayout::Described:
      if (rest.size() < 3) return std::nullopt;
      f.language = std::string(rest.substr(0, 3));
      // Cuts the language at its first zero byte: "en" and a zero give "en", three zeros give the
      // empty language. The frame itself still gives up all three bytes.
      f.language.erase(std::find(f.language.begin(), f.language.end(), '\0'), f.language.end());
      f.language = Latin1(f.language);
      rest.remove_prefix(3);
      f.description = decode(TakeFrameString(f.encoding, rest));
      // Exactly one value is stored, even an empty one, unlike in the text layouts.
      f.values.push_back(decode(TakeFrameString(f.encoding, rest)));
      return f;
    case FrameLayout::Picture:
      f.mime = Latin1(TakeFrameString(0, rest));
      // Without the byte of the picture type the frame is cut short, and no fields are returned.
      if (rest.empty()) return std::nullopt;
      f.pictureType = static_cast<std::uint8_t>(rest[0]);
      rest.remove_prefix(1);
      f.description = decode(TakeFrameString(f.encoding, rest));
      f.data = std::string(rest);
      return f;
    case FrameLayout::Object:
      f.mime = Latin1(TakeFrameString(0, rest));
      f.fileName = decode(TakeFrameString(f.encoding, rest));
      f.description = decode(TakeFrameString(f.encoding, rest));
      f.data = std::string(rest);
      return f;
    default:
      return f;
  }
}

}  // namespace

std::optional<FrameFields> ParseFrameBody(std::string_view id, std::string_view content,
                                          EightBitDecoderRef eightBit) {
  FrameFields f;
  const FrameLayout layout = LayoutOf(id);
  // Must come before the test for empty content: a layout without a text encoding accepts an empty
  // body, while the others need at least the encoding byte.
  if (ParsePlainBody(layout, content, f)) return f;
  if (content.empty()) return std::nullopt;
  f.encoding = static_cast<unsigned char>(content[0]);
  return ParseEncodedBody(layout, content.substr(1), std::move(f), eightBit);
}

// Builds a key from the ID and the fields that tell frames with the same ID apart. A comment with
// description "note" and language "eng" gives "COMM:note:eng". Plain text, URL, people and binary
// frames have the ID alone, so two TPE1 frames share one key.
std::string FrameIdentity(std::string_view id, const FrameFields& f) {
  std::string key(id);
  switch (LayoutOf(id)) {
    case FrameLayout::UserText:
    case FrameLayout::UserUrl:
    case FrameLayout::Object:
      return key + ':' + f.description;
    case FrameLayout::Picture:
      return key + ':' + f.description;
    case FrameLayout::Described:
      return key + ':' + f.description + ':' + f.language;
    case FrameLayout::Owned:
    case FrameLayout::Popularimeter:
      return key + ':' + f.owner;
    case FrameLayout::Chapter:
    case FrameLayout::TableOfContents:
      return key + ':' + f.elementId;
    default:
      return key;
  }
}

// Returns a view into `raw.body`, which must outlive it. None means that the content cannot be
// read as it stands, being compressed, encrypted or too short for what its flags announce.
std::optional<std::string_view> FrameContent(const RawFrame& raw, std::uint8_t version) {
  std::string_view data = raw.body;
  if (version >= 4) {
    if (raw.flags & (V4Compressed | V4Encrypted)) return std::nullopt;
    // The group byte comes before the data length, the same order as in FrameToV3.
    if (raw.flags & V4Grouped) {
      if (data.empty()) return std::nullopt;
      data.remove_prefix(1);
    }
    if (raw.flags & V4DataLength) {
      if (data.size() < 4) return std::nullopt;
      data.remove_prefix(4);
    }
    return data;
  }
  if (raw.flags & (V3Compressed | V3Encrypted)) return std::nullopt;
  if (raw.flags & V3Grouped) {
    if (data.empty()) return std::nullopt;
    data.remove_prefix(1);
  }
  return data;
}

// An unknown ID gives an empty view, which V2BodyToV3 tests for.
std::string_view V3IdOfV2(std::string_view id) {
  for (const auto& [v2, v3] : V2Names) {
    if (v2 == id) return v3;
  }
  return {};
}

std::string V2BodyToV3(std::string_view id, std::string_view body) {
  if (id == "PIC") {
    // Encoding, a three-letter image format, picture type, description, data.
    if (body.size() < 5) return std::string(body);
    // The upper-case copy serves only the comparison, so "jpg" gives "image/jpeg" too. A format
    // not listed keeps its own letters: "TIF" becomes "image/TIF".
    std::string format(body.substr(1, 3));
    std::transform(format.begin(), format.end(), format.begin(),
                   [](char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); });
    std::string mime = format == "JPG" ? "image/jpeg"
                       : format == "PNG" ? "image/png"
                       : format == "GIF" ? "image/gif"
                       : format == "BMP" ? "image/bmp"
                                         : "image/" + text::ToValidUtf8(body.substr(1, 3));
    // From the picture type on, both versions have the same layout, so only the format is replaced
    // by a terminated MIME type.
    return std::string(body.substr(0, 1)) + mime + '\0' + std::string(body.substr(4));
  }
  // The body begins with the ID of the linked frame, which has to grow to four letters as well:
  // "TT2" becomes "TIT2". An ID without a version 3 name leaves the body unchanged.
  if (id == "LNK" && body.size() >= 3) {
    const std::string_view named = V3IdOfV2(body.substr(0, 3));
    if (!named.empty()) return std::string(named) + std::string(body.substr(3));
  }
  return std::string(body);
}

bool OnlyInVersion4(std::string_view id) {
  return std::find(Version4Only.begin(), Version4Only.end(), id) != Version4Only.end();
}

bool OnlyInVersion3(std::string_view id) {
  return std::find(Version3Only.begin(), Version3Only.end(), id) != Version3Only.end();
}

// Equal versions return a copy with nothing examined, so even an encrypted frame gets through.
// Otherwise `from` alone picks the direction. The ID is not checked here: ConvertEmbedded leaves
// out the frames foreign to the target version before it calls this.
std::optional<RawFrame> ConvertFrame(const RawFrame& raw, std::uint8_t from, std::uint8_t to) {
  if (from == to) return raw;
  return from >= 4 ? FrameToV3(raw, from, to) : FrameToV4(raw, from, to);
}

}  // namespace vorel::tags
