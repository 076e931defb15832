#include "cli/names_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "text/cp1251.h"
#include "text/utf8.h"

namespace vorel::cli {

bool ReadNamesInput(const std::string& file, std::string& out, std::string& why) {
  const bool useStdin = file == "-";
  const int fd = useStdin ? STDIN_FILENO : ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  out.clear();
  char buf[65536];
  bool ok = true;
  while (true) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      why = std::strerror(errno);
      ok = false;
      break;
    }
    out.append(buf, static_cast<std::size_t>(n));
  }
  if (!useStdin) ::close(fd);
  return ok;
}

jobs::NamesText UnixTextToNamesText(std::string_view input) {
  // A list saved by an older tool is code page 1251; read as one text, as
  // the settings are, so every operation gives the same characters back.
  const std::string decoded = text::IsValidUtf8(input) ? std::string() : text::Cp1251ToUtf8(input);
  std::string_view text = decoded.empty() ? input : std::string_view(decoded);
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
    if (names[i] == '\r' && i + 1 < names.size() && names[i + 1] == '\n') continue;
    out += names[i];
  }
  out += '\n';
  return out;
}

}  // namespace vorel::cli
