// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/report.h"

#include <unistd.h>

#include <cerrno>

#include "base/error.h"
#include "text/utf8.h"

namespace vorel::cli {

// Writes what the user sees besides the normal output: failures, usage errors and a progress bar,
// with paths made fit for a terminal. The bar and the failure lines share the terminal, so an
// active bar registers a function with the reporter that erases it before a message is printed.
// The bar must unregister before it goes away, which its destructor sees to.
std::string DisplayPath(std::string_view path) {
  std::string shown = text::ToValidUtf8(path);
  // A line break or an escape sequence inside a name or a tag text must not
  // forge lines or drive the terminal.
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return shown;
}

void Reporter::Fail(std::string_view action, std::string_view path, std::string_view why) {
  ++failures_;
  if (record_ != nullptr) record_->emplace_back(path, why.empty() ? action : why);
  // Comes before the message, which would otherwise be written onto the end of the bar.
  if (clear_ != nullptr) clear_(clearContext_);
  std::string line(ProgramName);
  line += ": ";
  line += DisplayPath(path);
  line += ": ";
  // The reason names what went wrong; the action stands in when there is none.
  line += why.empty() ? action : why;
  line += '\n';
  std::fputs(line.c_str(), err_);
  std::fflush(err_);
}

int Reporter::Finish() {
  // The stream may carry an error from an earlier write while this flush succeeds. Errno then
  // stays 0, and no unrelated reason is printed.
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    const int error = errno;
    std::string line(ProgramName);
    line += ": cannot write standard output";
    if (error != 0) {
      line += ": ";
      line += Error::FromErrno(error).Text();
    }
    line += '\n';
    std::fputs(line.c_str(), err_);
    ++failures_;
  }
  return ExitCode();
}

int UsageError(std::string_view command, std::string_view message) {
  std::string line(ProgramName);
  line += ": ";
  if (!command.empty()) {
    line += command;
    line += ": ";
  }
  line += message;
  line += "\nTry '";
  line += ProgramName;
  if (!command.empty()) {
    line += ' ';
    line += command;
  }
  line += " --help' for more information.\n";
  std::fputs(line.c_str(), stderr);
  return ExitUsage;
}

ProgressBar::ProgressBar(std::size_t total, Reporter& reporter)
    : total_(total), reporter_(reporter) {
  // Being unsigned and above the threshold, total_ is at least 1 in an active bar, so the
  // divisions by it below cannot be by zero.
  active_ = total_ > ProgressThreshold && !reporter.Quiet() && ::isatty(STDERR_FILENO) == 1;
  if (active_) reporter_.SetLineClearer(&ProgressBar::Clear, this);
}

ProgressBar::~ProgressBar() { Finish(); }

void ProgressBar::Clear(void* self) {
  auto* bar = static_cast<ProgressBar*>(self);
  if (bar->drawn_) {
    std::fputs("\r\033[K", stderr);
    bar->drawn_ = false;
    bar->lastPermille_ = -1;  // redraw on the next step
  }
}

void ProgressBar::Set(std::size_t done) {
  if (!active_) return;
  done_ = done > total_ ? total_ : done;
  // Drawing only when the thousandth changes limits the output: of 2000 files, 1 done gives 0 and
  // 2 done give 1, so about every second step draws.
  const int permille = static_cast<int>(done_ * 1000 / total_);
  if (permille == lastPermille_) return;
  lastPermille_ = permille;
  Draw();
}

void ProgressBar::Draw() {
  constexpr int Width = 40;
  // Rounds down: 125 of 500 fill 10 of the 40 places, and all 40 fill only at the end.
  const int filled = static_cast<int>(done_ * Width / total_);
  std::string line = "\r[";
  line.append(static_cast<std::size_t>(filled), '#');
  line.append(static_cast<std::size_t>(Width - filled), ' ');
  line += "] ";
  line += std::to_string(done_);
  line += '/';
  line += std::to_string(total_);
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  drawn_ = true;
}

// May be called early and again by the destructor; the second call returns at once.
void ProgressBar::Finish() {
  if (!active_) return;
  Clear(this);
  std::fflush(stderr);
  reporter_.SetLineClearer(nullptr, nullptr);
  active_ = false;
}

}  // namespace vorel::cli
