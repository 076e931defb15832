// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Why something failed or was not done, kept as its cause: the system's
// error number, or a code of our own, with what was being done. It becomes
// text only when asked (Text()), which the window and the command line do
// at their edges; a step on a worker thread never calls strerror.

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace vorel::jobs {

class Error {
 public:
  enum class Code : std::uint8_t {
    None,          // no reason (a step that simply changed nothing)
    System,        // `System()` holds the error number
    NotAudioFile,  // the file is not named like an MP3 or Ogg file
    NoPreviewRow,  // the rename preview made no row for the file
    Message,       // a reason given as text (by a layer that does not yet keep the cause)
  };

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
  static Error Of(Code code) {
    Error e;
    e.code_ = code;
    return e;
  }

  Code code() const { return code_; }
  // The error number of a System error, else 0.
  int System() const { return code_ == Code::System ? system_ : 0; }
  // What was being done when a System error happened ("" when not said).
  std::string_view Context() const { return code_ == Code::System ? std::string_view(text_) : ""; }
  bool empty() const { return code_ == Code::None; }

  // The reason in words: the system's text of the error number (with the
  // context in front when there is one), our own code's text, the message.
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
  std::string text_;  // the message, or a System error's context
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

}  // namespace vorel::jobs
