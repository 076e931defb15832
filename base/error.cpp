// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/error.h"

#include <cstring>

namespace vorel {
namespace {

// strerror_r in either of its forms: the GNU one returns the text, the
// POSIX one fills the buffer. (strerror itself may share one buffer between
// threads.)
[[maybe_unused]] const char* TextOf(int result, const char* buffer) {
  return result == 0 ? buffer : "Unknown error";
}
[[maybe_unused]] const char* TextOf(const char* text, const char*) { return text; }

std::string SystemText(int number) {
  char buffer[256] = {};
  return TextOf(::strerror_r(number, buffer, sizeof buffer), buffer);
}

}  // namespace

std::string Error::Text() const {
  switch (code_) {
    case Code::None:
      return {};
    case Code::Message:
      return text_;
    case Code::System: {
      std::string reason = SystemText(system_);
      return text_.empty() ? reason : text_ + ": " + reason;
    }
    default: {
      const std::string_view reason = TextOf(code_);
      return text_.empty() ? std::string(reason) : text_ + ": " + std::string(reason);
    }
  }
}

}  // namespace vorel
