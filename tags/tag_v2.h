// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

#include "tags/eight_bit.h"
#include "tags/write_options.h"

namespace vorel::tags {

class FileReader;  // tags/file_reader.h
struct VorbisComment;  // tags/vorbis_comment.h

inline constexpr std::size_t FrameSlotCount = 16;

// The sixteen text frames the program edits, in slot (and write) order.
extern const std::array<std::string_view, FrameSlotCount> FrameIds;

enum FrameSlot : std::size_t {
  SlotTitle = 0,        // TIT2
  SlotArtist = 1,       // TPE1
  SlotAlbum = 2,        // TALB
  SlotTrack = 3,        // TRCK
  SlotYear = 4,         // TYER
  SlotGenre = 5,        // TCON
  SlotComment = 6,      // COMM
  SlotComposer = 7,     // TCOM
  SlotEncodedBy = 8,    // TENC
  SlotCopyright = 9,    // TCOP
  SlotLanguage = 10,    // TLAN
  SlotUrl = 11,         // WXXX
  SlotRecordingTime = 12,  // TDRC
  SlotOrigArtist = 13,  // TOPE
  SlotContentGroup = 14,   // TIT1
  SlotOrigAlbum = 15,   // TOAL
};

// A frame outside the sixteen slots (or a further COMM or WXXX frame), kept
// so that a rewrite carries it into the new tag. `body` and `flags` are in
// the form of the record's `frameVersion`: unsynchronisation undone and, in
// version 4, the data-length indicator removed from a frame that is neither
// compressed nor encrypted (those keep their bytes exactly); a version 2
// tag's frames are held in version 3 form.
struct RawFrame {
  std::string id;
  std::uint16_t flags = 0;
  std::string body;
};

struct DescribedSource {
  std::string text;
  RawFrame frame;
  // Further frames of the same ID (a tag another program wrote with two
  // TPE1 frames): while the slot keeps its text they go back beside it.
  std::vector<RawFrame> more;
};

// The ID3v2 tag of one file in memory. Texts are UTF-8; a slot is absent
// when the file has no such frame.
struct TagV2 {
  std::array<std::optional<std::string>, FrameSlotCount> text;
  std::vector<RawFrame> extraFrames;
  std::optional<DescribedSource> commentSource;
  std::optional<DescribedSource> urlSource;
  // The three language bytes of the COMM frame the comment slot was read
  // from; empty when the tag had none (a new comment gets three NUL bytes).
  std::string commentLanguage;
  // The frame each slot was read from, in the version 3 form of RawFrame,
  // with the slot's text as read (none for a slot set in memory); for
  // listing every frame with its description, language and size.
  std::array<std::optional<DescribedSource>, FrameSlotCount> slotFrames;
  // The tag held no TYER: the year slot was taken from TDRC.
  bool yearFromRecordingTime = false;
  // The code page the tag's 8-bit strings were read in (the setting, or
  // what the file's 8-bit texts decided under Automatic): every 8-bit
  // string of the tag, slot or carried frame, is decoded in it.
  text::CodePage eightBitPage = text::CodePage::Cp1252;
  bool present = false;      // the file begins with "ID3"
  std::uint8_t version = 0;  // major version byte
  // The version whose frame layout the frames of the record follow: 4 for
  // a version 4 tag, else 3 (version 2 frames are read into version 3 form,
  // and a new tag is version 3).
  std::uint8_t frameVersion = 3;
  // The header's size runs past the end of the file: the frames were read
  // from what the file holds, but the tag cannot be replaced (its end is
  // unknown) and `tagSize` is 0.
  bool truncated = false;
  // The header is usable but its frames could not be read (an extended
  // header that is none and no frame either, a compressed version 2 tag):
  // a write would lose them, so it is refused.
  bool framesUnread = false;
  std::uint64_t tagSize = 0;  // bytes of the usable tag at the file's start; 0 if none
  std::uint64_t fileLength = 0;
  // An Ogg file's tag is its Vorbis comment: the slots stand for its fields
  // (tags/vorbis_comment.h), and this holds every comment as read.
  std::shared_ptr<const VorbisComment> vorbis;
};

void ClearTagV2(TagV2& tag);
void SetTagText(TagV2& tag, std::size_t slot, std::optional<std::string> text);

// Reads up to 10 bytes; done when 10 were read, else the read's error or
// Error::Code::ShortForTagV2Header.
Result<void> ReadTagV2Header(FileReader& file, std::array<unsigned char, 10>& header,
                             std::uint64_t& fileLength);
// 0 unless the header is a usable "ID3" header (version 3 or higher) whose
// total size fits the file.
std::uint64_t TagV2TotalSize(const std::array<unsigned char, 10>& header,
                             std::uint64_t fileLength);
// Parses frames from a tag already in memory (the whole tag, header included;
// bytes past the header's size are ignored). Strings under encoding 0 are
// read in the page of `options.codePage`; under Automatic the tag's 8-bit
// texts decide, with `other` (the file's ID3v1 block) when they leave it
// open.
void ParseTagV2Frames(std::string_view tagBytes, TagV2& tag, const ReadOptions& options,
                      const OtherTagEvidence& other = {});

// Clears the record and reads the file's tag. Done when the file could be
// opened and holds at least 10 bytes, with or without a tag; a shorter file
// without one gives Error::Code::ShortForTagV2Header.
Result<void> ReadTagV2(TagV2& tag, const std::string& path, const ReadOptions& options);
// The same from an open file of `length` bytes; `bytes` receives the bytes
// of the tag as read (empty without a usable tag). A file shorter than a
// header holds no tag here. An error only when reading fails.
Result<void> ReadTagV2(TagV2& tag, int fd, std::uint64_t length, std::string& bytes,
                       const ReadOptions& options);
// The same from a file already open (its bytes read once for every reader).
Result<void> ReadTagV2(TagV2& tag, FileReader& file, const ReadOptions& options);

// The major version (3 or 4) a tag read into `tag` is written as under the
// given setting.
std::uint8_t WrittenVersion(const TagV2& tag, V2Version setting);

// The record converted to frames of `version` (3 or 4), as mutagen's
// update_to_v23 and update_to_v24 convert: to 3, TDRC gives TYER, TDAT and
// TIME, TDOR gives TORY, TIPL and TMCL give IPLS, UTF-8 and UTF-16BE give
// UTF-16, several values are joined by "/", and frames that version 3 does
// not have are dropped; to 4 the reverse (TYER, TDAT and TIME give TDRC,
// IPLS gives TIPL, TORY gives TDOR; RVAD, EQUA, TRDA, TSIZ are dropped).
// The IDs of the dropped frames go to `dropped` (one entry per frame).
TagV2 ConvertTagV2(const TagV2& tag, std::uint8_t version, std::vector<std::string>* dropped);
// The frames a write in that version setting drops (see ConvertTagV2).
std::vector<std::string> FramesDroppedByWrite(const TagV2& tag, V2Version setting);

// Replaces the file's tag by a tag built from the record (which
// must have been read from this file): the non-empty slots in slot order,
// then the carried frames. An error leaves the file as it was, also when the
// file's tag is no longer the `tagSize` bytes the record says. RemoveTagV2
// with `tagSize` 0 has nothing to drop and leaves the file untouched.
Result<void> WriteTagV2(const TagV2& tag, const std::string& path, const TagWriteContext& to);
Result<void> RemoveTagV2(const TagV2& tag, const std::string& path, const TagWriteContext& to);

// The complete tag (header and frames, in the version WrittenVersion
// gives for `options.version`, its texts in `options.textForm`) the writer
// puts in front of the audio.
std::string BuildTagV2(const TagV2& tag, const TagWriteOptions& options);
// Whether the recording time (TDRC) goes into a written tag. It goes with
// the year it stands beside: not when the year is cleared or changed, or
// programs that prefer TDRC to TYER would show the old year.
bool WritesRecordingTime(const TagV2& tag);

// The order of the frames in a built tag. SlotOrder: the slots' frames in
// slot order, then the carried frames as read. LargeFirst: the frames of
// every ID with a large frame (IsLargeFrame) first, in the order read, then
// the same as
// SlotOrder without them, so that the text frames come last, in front of
// the padding, and a text that grows or shrinks moves only the small frames
// behind it. A tag without large frames is the same in both.
enum class TagLayout { SlotOrder, LargeFirst };

// A carried frame that is no text or URL frame and whose body is over
// LargeFrameBytes: a picture, an object, private data, lyrics.
inline constexpr std::size_t LargeFrameBytes = 2048;
bool IsLargeFrame(const RawFrame& frame);

// The tag in that order; `largeBytes`, when given, gets the length of the
// large frames in front (0 under SlotOrder).
std::string BuildTagV2(const TagV2& tag, const TagWriteOptions& options, TagLayout layout,
                       std::size_t* largeBytes);
std::array<unsigned char, 10> BuildTagV2Header(const TagV2& tag, const TagWriteOptions& options);

}  // namespace vorel::tags
