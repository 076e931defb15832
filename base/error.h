// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Why something failed or was not done, kept as its cause: the system's
// error number, or a code of our own, with what was being done. It becomes
// text only when asked (Text()), which the window and the command line do
// at their edges; code on a worker thread never calls strerror.
//
// Every layer returns it, so it lives below them all and in no layer's
// namespace: `vorel::Error`, `vorel::Result<T>`.

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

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
  };

  // The words of one of our own codes ("" for None, System and Message).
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
      case Code::None:
      case Code::System:
      case Code::Message:
        break;
    }
    return {};
  }

  Error() = default;
  // A reason given as text; the empty text is no reason.
  Error(std::string message)  // NOLINT: a text reason converts, as the steps' notes do
      : code_(message.empty() ? Code::None : Code::Message), text_(std::move(message)) {}
  Error(const char* message) : Error(std::string(message)) {}  // NOLINT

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
  bool empty() const { return code_ == Code::None; }

  // The reason in words: the system's text of the error number or our own
  // code's text, with the context in front when there is one; the message.
  std::string Text() const;

  // Comparing with a text compares the reason in words.
  friend bool operator==(const Error& e, std::string_view text) { return e.Text() == text; }
  std::string::size_type find(std::string_view part) const { return Text().find(part); }
  friend std::string operator+(const std::string& left, const Error& e) { return left + e.Text(); }
  friend std::string operator+(const char* left, const Error& e) { return left + e.Text(); }
  friend std::ostream& operator<<(std::ostream& out, const Error& e) { return out << e.Text(); }

 private:
  Code code_ = Code::None;
  int system_ = 0;
  std::string text_;  // the message, or the context of any other code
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
