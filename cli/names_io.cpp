// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/names_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "text/cp1251.h"
#include "text/utf8.h"

namespace vorel::cli {

// Turns bytes that a user supplies into the text of a names list, and such a list back into plain
// text. Input is read whole as raw bytes, decoded to UTF-8, and only then are its line ends
// converted, because UTF-16 text can hold zero bytes that a check before decoding would take for
// NULs. The functions share no state, and failures to read or decode come back as Result values.
Result<std::string> ReadNamesInput(const std::string& file) {
  const bool useStdin = file == "-";
  const int fd = useStdin ? STDIN_FILENO : ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Error::FromErrno(errno);
  std::string out;
  char buf[65536];
  int failure = 0;
  while (true) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      // Kept in a local because the close below may overwrite errno.
      failure = errno;
      break;
    }
    out.append(buf, static_cast<std::size_t>(n));
  }
  if (!useStdin) ::close(fd);
  if (failure != 0) return Error::FromErrno(failure);
  return out;
}

Result<std::string> DecodeTextInput(std::string_view raw) {
  std::string utf16;
  if (raw.starts_with("\xFF\xFE") || raw.starts_with("\xFE\xFF")) {
    utf16 = text::Utf16ToUtf8(raw.substr(2), raw[0] == '\xFE');
    // The view now points into utf16, which is declared outside the branch so that it outlives it.
    raw = utf16;
  } else if (raw.starts_with("\xEF\xBB\xBF")) {
    raw.remove_prefix(3);
  }
  // A NUL cannot be part of a name: a list holding one is refused whole
  // rather than cutting a name short.
  if (const std::size_t nul = raw.find('\0'); nul != std::string_view::npos) {
    const std::size_t line =
        1 + static_cast<std::size_t>(std::count(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(nul), '\n'));
    return Error::Of(Error::Code::LineHoldsNul).With(std::to_string(line));
  }
  return text::ToValidUtf8(raw);
}

jobs::NamesText UnixTextToNamesText(std::string_view input) {
  const std::string decoded = text::ToValidUtf8(input);
  std::string_view text = decoded;
  // CR LF is tested first, or its CR would stay behind. Only one break goes: "a\n\n" becomes
  // "a\r\n".
  if (text.ends_with("\r\n")) {
    text.remove_suffix(2);
  } else if (text.ends_with("\n")) {
    text.remove_suffix(1);
  }
  return LfToCrLf(text);
}

std::string LfToCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

std::string NamesTextToUnixText(std::string_view names) {
  std::string out;
  out.reserve(names.size() + 1);
  for (std::size_t i = 0; i < names.size(); ++i) {
    // A CR without an LF right behind it is kept.
    if (names[i] == '\r' && i + 1 < names.size() && names[i + 1] == '\n') continue;
    out += names[i];
  }
  out += '\n';
  return out;
}

}  // namespace vorel::cli
