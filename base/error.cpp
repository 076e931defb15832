// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/error.h"

#include <cstring>
#include <string_view>
#include <vector>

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

// The words with the details in place of their `%1`, `%2`.
std::string Filled(std::string_view words, const std::vector<std::string>& details) {
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const char next = i + 1 < words.size() ? words[i + 1] : '\0';
    if (words[i] == '%' && next >= '1' && next <= '9') {
      const auto index = static_cast<std::size_t>(next - '1');
      if (index < details.size()) out += details[index];
      ++i;
    } else {
      out += words[i];
    }
  }
  return out;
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
      std::string reason = Filled(TextOf(code_), details_);
      return text_.empty() ? reason : text_ + ": " + reason;
    }
  }
}

}  // namespace vorel
