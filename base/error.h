// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Why something failed or was not done, kept as its cause: the system's
// error number, or a code of our own, with what was being done. It becomes
// text only when asked (Text()), which the window and the command line do
// at their edges; code on a worker thread never calls strerror.
//
// Every layer returns it, so it lives below them all and in no layer's
// namespace: `vorel::Error`, `vorel::Result<T>`.

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace vorel {

class Error {
 public:
  enum class Code : std::uint8_t {
    None,     // no reason (a step that simply changed nothing)
    System,   // `System()` holds the error number
    Message,  // a reason given as text, which no caller tells apart from others
    // Our own codes, for the cases that callers tell apart:
    NotAudioFile,             // the file is not named like an MP3 or Ogg file
    NoPreviewRow,             // the rename preview made no row for the file
    NoTagV1,                  // the file does not end in an ID3v1 block
    ShortForTagV2Header,      // the file is shorter than an ID3v2 header
    ChangedByAnotherProgram,  // the file is not as it was read
    NotRegularFile,           // a FIFO, device or socket where a file was expected
    NoMpegFrame,              // no MPEG audio frame where the audio should begin
    // These replace reasons once given as text, and keep their words; a
    // `%1` or `%2` in the words is one of the error's details (With()).
    TagV2UnreadableForCopy,    // an ID3v2 header of version 2.%1 gives no texts to copy
    TagV2UnreadableForRemove,  // an unusable ID3v2 header is kept, not removed
    TagV2PastEnd,              // the ID3v2 tag's size runs past the end of the file
    TagV2FramesUnread,         // the tag's frames could not be read, so are not rewritten
    TagV1AlreadyPresent,       // a new ID3v1 block for a file that already ends in one
    NoTagV1ToReplace,          // the ID3v1 block to replace is no longer there
    NoTagV1ToRemove,           // the ID3v1 block to remove is no longer there
    OggBadChecksum,            // the Ogg page at byte %1 fails its CRC
    MaskNameTooLong,           // the mask makes a name longer than %1 bytes
    UndoRunTooLarge,           // a run's before states exceed the %1 MB an undo run keeps
    UndoRecordDamaged,         // an undo entry no longer matches its own hashes
    UndoRunDamaged,            // run %1's record cannot be decoded; set aside in folder %2
    UntrustedUndoFolder,       // the undo folder is another user's or open to others
    JournalFolderOfAnotherUser,  // the journal folder belongs to user %1
    JournalFolderOpenToOthers,   // others may write to the journal folder
    NoDesktopFolder,           // no desktop folder to put a link in
    NoApplicationsFolder,      // no folder for the desktop entries
    ProgramPathNotUtf8,        // a desktop entry cannot name the program's path %1
    HardLinks,                 // the file has %1 names, which a new file cannot keep
    LineHoldsNul,              // line %1 of a names list holds a NUL byte
  };

  // The words of one of our own codes ("" for None, System and Message),
  // with `%1` and `%2` where the details go.
  static constexpr std::string_view TextOf(Code code) {
    switch (code) {
      case Code::NotAudioFile:
        return "not an MP3 or Ogg file";
      case Code::NoPreviewRow:
        return "no preview row for this file";
      case Code::NoTagV1:
        return "no ID3v1 tag";
      case Code::ShortForTagV2Header:
        return "shorter than an ID3v2 header";
      case Code::ChangedByAnotherProgram:
        return "changed by another program";
      case Code::NotRegularFile:
        return "Not a regular file";
      case Code::NoMpegFrame:
        return "no MPEG audio frame found";
      case Code::TagV2UnreadableForCopy:
        return "the tag is not readable (version 2.%1); the ID3v1 tag is left as it is";
      case Code::TagV2UnreadableForRemove:
        return "the tag is not readable (version 2.%1 or a size past the end) and cannot be removed";
      case Code::TagV2PastEnd:
        return "the ID3v2 tag's size runs past the end of the file; it is left as it is";
      case Code::TagV2FramesUnread:
        return "the frames of the ID3v2 tag cannot be read (a damaged extended header or a "
               "compressed version 2.2 tag); it is left as it is";
      case Code::TagV1AlreadyPresent:
        return "the file already ends in an ID3v1 block";
      case Code::NoTagV1ToReplace:
        return "the file holds no ID3v1 block to replace";
      case Code::NoTagV1ToRemove:
        return "the file holds no ID3v1 block to remove";
      case Code::OggBadChecksum:
        return "the Ogg page at byte %1 has a bad checksum: the file is left as it is";
      case Code::MaskNameTooLong:
        return "the mask makes a name longer than %1 bytes; the old name is kept";
      case Code::UndoRunTooLarge:
        return "its before states take more than the %1 MB the undo record keeps of a run";
      case Code::UndoRecordDamaged:
        return "the undo record is damaged";
      case Code::UndoRunDamaged:
        return "the record of run %1 is damaged; it was set aside in %2";
      case Code::UntrustedUndoFolder:
        return "the undo folder is not the user's own or others may write to it";
      case Code::JournalFolderOfAnotherUser:
        return "it belongs to another user (%1)";
      case Code::JournalFolderOpenToOthers:
        return "other users may write to it";
      case Code::NoDesktopFolder:
        return "No desktop folder";
      case Code::NoApplicationsFolder:
        return "No applications folder";
      case Code::HardLinks:
        return "it has %1 hard links";
      case Code::ProgramPathNotUtf8:
        return "the program's path is not UTF-8, so no desktop entry can start it: %1";
      case Code::LineHoldsNul:
        return "line %1 holds a NUL byte";
      case Code::None:
      case Code::System:
      case Code::Message:
        break;
    }
    return {};
  }

  Error() = default;
  // A reason given as text, for a case no caller tells apart; the empty
  // text is no reason.
  static Error Message(std::string text) {
    Error e;
    e.code_ = text.empty() ? Code::None : Code::Message;
    e.text_ = std::move(text);
    return e;
  }

  static Error FromErrno(int number, std::string_view context = {}) {
    Error e;
    e.code_ = Code::System;
    e.system_ = number;
    e.text_ = std::string(context);
    return e;
  }
  static Error Of(Code code, std::string_view context = {}) {
    Error e;
    e.code_ = code;
    e.text_ = std::string(context);
    return e;
  }

  // The same code with `detail` in place of the next `%1`, `%2` of its
  // words (the byte offset, the version, the limit).
  Error With(std::string detail) && {
    details_.push_back(std::move(detail));
    return std::move(*this);
  }

  // The same cause with what was being done in front ("cannot read the
  // ID3v2 tag"), which Text() puts before the reason with ": ".
  Error In(std::string_view context) const& { return Error(*this).In(context); }
  Error In(std::string_view context) && {
    if (code_ != Code::None) {
      text_ = text_.empty() ? std::string(context) : std::string(context) + ": " + text_;
    }
    return std::move(*this);
  }

  Code code() const { return code_; }
  // The error number of a System error, else 0.
  int System() const { return code_ == Code::System ? system_ : 0; }
  // What was being done when it happened ("" when not said; the whole text
  // of a Message).
  std::string_view Context() const { return code_ == Code::Message ? "" : std::string_view(text_); }
  // What fills the `%1` (the `%2` for 1) of an own code's words ("" when none).
  std::string_view Detail(std::size_t index = 0) const {
    return index < details_.size() ? std::string_view(details_[index]) : std::string_view();
  }
  bool empty() const { return code_ == Code::None; }

  // The reason in words: the system's text of the error number or our own
  // code's text, with the context in front when there is one; the message.
  std::string Text() const;

  // For logs and test messages; a caller tells causes apart by code() and
  // System(), never by these words.
  friend std::ostream& operator<<(std::ostream& out, const Error& e) { return out << e.Text(); }

 private:
  Code code_ = Code::None;
  int system_ = 0;
  std::string text_;  // the message, or the context of any other code
  std::vector<std::string> details_;
};

// A value or the error that kept it from being made.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}  // NOLINT

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(state_); }
  const T& value() const { return std::get<0>(state_); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const Error& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, Error> state_;
};

// Done, or the error that kept it from being done.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : failed_(true), error_(std::move(error)) {}  // NOLINT

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const Error& error() const { return error_; }

 private:
  bool failed_ = false;
  Error error_;
};

}  // namespace vorel
