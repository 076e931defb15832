// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobs/error.h"

#include <cstring>

#include "jobs/batch_job.h"

namespace vorel::jobs {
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
    case Code::System:
      return text_.empty() ? SystemText(system_) : text_ + ": " + SystemText(system_);
    case Code::NotAudioFile:
      return std::string(NotAudioFile);
    case Code::NoPreviewRow:
      return "no preview row for this file";
    case Code::Message:
      return text_;
  }
  return text_;
}

}  // namespace vorel::jobs
