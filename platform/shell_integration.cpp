// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/shell_integration.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/file_io.h"
#include "platform/program_paths.h"
#include "platform/safe_replace.h"
#include "text/utf8.h"

// Ties the program into the desktop: it writes or removes the desktop entries that offer it for
// audio files and folders, puts a launcher on the desktop and starts processes that outlive this
// one. SystemShellPlaces gathers the folders and the program's path, leaving a string empty when
// its value is unknown, and the functions that change entries work on the places they are given.
// Entry text is built in memory, with the program path quoted first and escaped second, and then
// written through WriteFileAtomically. The MIME cache tool is run and waited for, whereas
// StartDetached waits only until the new program has started or failed to.
extern char** environ;

namespace vorel::platform {

namespace {

constexpr std::string_view kProgramName = "Vorel";
// The icon's name in the icon theme; an installation puts vorel.png and
// vorel.svg into hicolor.
constexpr std::string_view kIconName = "vorel";
constexpr std::string_view kDesktopKey = "XDG_DESKTOP_DIR";
constexpr std::string_view kHomeVariable = "$HOME";

// An empty folder would give "/name", a path in the root, so the callers here rule that out first.
std::string Join(std::string_view folder, std::string_view name) {
  std::string out(folder);
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
}

// A lone "/" stays, since removing it would turn the root into an empty path.
std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The code is a parameter so that a caller can save errno before cleanup calls that may change it.
Error SetErrno(int error) { return Error::FromErrno(error); }

// The value of one XDG_DESKTOP_DIR line, or false when the line is another
// key or not of the form the file allows.
bool ParseDesktopLine(std::string_view line, std::string_view home, std::string& out) {
  std::size_t pos = line.find_first_not_of(" \t");
  if (pos == std::string_view::npos || line.substr(pos, kDesktopKey.size()) != kDesktopKey) {
    return false;
  }
  pos = line.find_first_not_of(" \t", pos + kDesktopKey.size());
  // A longer key such as XDG_DESKTOP_DIRS passes the prefix test above and is turned away here,
  // because the next character is "S" and not "=".
  if (pos == std::string_view::npos || line[pos] != '=') return false;
  pos = line.find_first_not_of(" \t", pos + 1);
  if (pos == std::string_view::npos || line[pos] != '"') return false;
  ++pos;

  std::string value;
  // "$HOME" must be the whole variable name: "$HOMEDIR/x" fails this test, and then the next one
  // for lack of a leading "/". With home "/home/me", the text "$HOME/Desk" puts "/home/me" into
  // `value` and the loop below adds "/Desk".
  if (line.substr(pos, kHomeVariable.size()) == kHomeVariable &&
      (pos + kHomeVariable.size() == line.size() || line[pos + kHomeVariable.size()] == '/' ||
       line[pos + kHomeVariable.size()] == '"')) {
    value = home;
    pos += kHomeVariable.size();
  } else if (pos >= line.size() || line[pos] != '/') {
    return false;  // only "$HOME/..." and absolute paths are allowed
  }
  bool closed = false;
  for (; pos < line.size(); ++pos) {
    char c = line[pos];
    if (c == '"') {
      closed = true;
      break;
    }
    // A backslash makes the next character literal, so an escaped quote does not end the value.
    if (c == '\\' && pos + 1 < line.size()) c = line[++pos];
    value += c;
  }
  if (!closed) return false;
  // `out` is set only once the closing quote was found; a rejected line leaves it untouched. Text
  // behind the quote is ignored.
  out = std::move(value);
  return true;
}

// Runs `program` with `arguments`, output discarded, and waits for it.
bool RunAndWait(const std::string& program, const std::vector<std::string>& arguments) {
  // The pointers borrow the caller's strings, which outlive the call. The null at the end is how
  // the new program's argument list is terminated.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return false;
  int status = 0;
  // A signal can interrupt the wait. Giving up then would lose the exit status and leave the ended
  // child uncollected.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  // A child killed by a signal counts as a failure, just like a nonzero exit status.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The first executable named `name` along $PATH, or empty.
std::string FindInPath(std::string_view name) {
  const char* path = std::getenv("PATH");
  std::string_view folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  while (!folders.empty()) {
    std::size_t colon = folders.find(':');
    std::string_view folder = folders.substr(0, colon);
    folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
    // Empty and relative entries refer to the current folder, so they are skipped and no tool is
    // picked up from wherever the program happens to run.
    if (folder.empty() || folder.front() != '/') continue;
    std::string candidate = Join(folder, name);
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

// Tells the desktop's MIME cache that the entries of `folder` changed. The
// entries work without it on most desktops, so its absence is no failure.
void RefreshDesktopDatabase(const std::string& folder) {
  std::string tool = FindInPath("update-desktop-database");
  // The outcome is dropped: by now the entry itself has been written or removed, and that decides
  // what SetVerb returns.
  if (!tool.empty()) RunAndWait(tool, {"-q", folder});
}

// The Exec value that starts the program with the field codes `codes`.
std::string ExecValue(std::string_view programPath, std::string_view codes) {
  std::string exec;
  if (programPath.find('%') != std::string_view::npos) {
    // GLib looks for the program under the first word of Exec before it
    // undoes "%%", finds none whose path holds "%" and drops the entry: a
    // shell, the first word then, starts the program instead.
    exec = "sh -c " + QuoteExecArgument("exec \"$0\" \"$@\"") + " ";
  }
  exec += QuoteExecArgument(programPath);
  if (!codes.empty()) exec += " " + std::string(codes);
  return EscapeDesktopString(exec);
}

// A desktop entry holds UTF-8 only: a program path of other bytes would be
// written as another path.
Result<void> UsableInEntry(std::string_view programPath) {
  if (text::IsValidUtf8(programPath)) return {};
  return Error::Of(Error::Code::ProgramPathNotUtf8).With(text::ToValidUtf8(programPath));
}

Result<void> SetVerb(bool checked, std::string_view caption, std::string_view entryName,
                     std::string_view mimeType, const ShellPlaces& places) {
  if (places.applicationsFolder.empty()) return Error::Of(Error::Code::NoApplicationsFolder);
  const std::string path = Join(places.applicationsFolder, entryName);
  if (checked) {
    if (Result<void> usable = UsableInEntry(places.programPath); !usable) return usable;
    if (Result<void> made = MakeFolders(places.applicationsFolder, 0777); !made) return made;
    if (Result<void> written =
            WriteFileAtomically(path, VerbEntryText(caption, places.programPath, mimeType));
        !written) {
      return written;
    }
  } else if (::unlink(path.c_str()) != 0) {
    if (errno != ENOENT) return SetErrno(errno);
    return {};  // nothing to remove and nothing changed
  }
  RefreshDesktopDatabase(places.applicationsFolder);
  return {};
}

}  // namespace

ShellPlaces SystemShellPlaces() {
  ShellPlaces places;
  std::string data = XdgDataHome();
  // Left empty when the data folder is unknown, which SetVerb reports as an error.
  if (!data.empty()) places.applicationsFolder = Join(data, "applications");
  places.desktopFolder = DesktopFolderPath();
  if (Result<std::string> program = ExecutablePath()) places.programPath = std::move(*program);
  return places;
}

std::string DesktopFolderFrom(std::string_view userDirs, std::string_view home) {
  std::string found;
  bool any = false;
  while (!userDirs.empty()) {
    std::size_t end = userDirs.find('\n');
    std::string_view line = userDirs.substr(0, end);
    userDirs = end == std::string_view::npos ? std::string_view() : userDirs.substr(end + 1);
    std::string value;
    if (ParseDesktopLine(line, home, value)) {
      found = std::move(value);  // the last entry wins, as the shell reads it
      any = true;
    }
  }
  // Without a usable line the default is "Desktop" in the home folder. The flag is needed because
  // it tells this case from a line that was found.
  if (!any) return home.empty() ? std::string() : Join(home, "Desktop");
  found = WithoutTrailingSlashes(std::move(found));
  // A desktop set to the home folder itself means there is none. Both sides are trimmed, so
  // "$HOME/" with home "/home/me" matches as well.
  if (found == WithoutTrailingSlashes(std::string(home))) return {};
  return found;
}

// A missing or unreadable user-dirs.dirs leaves `text` empty, which leads DesktopFolderFrom to its
// default. That default may not exist either, hence the folder check before returning it.
std::string DesktopFolderPath() {
  std::string home = HomeFolder();
  std::string text;
  std::string config = XdgConfigHome();
  if (!config.empty()) {
    std::ifstream in(Join(config, "user-dirs.dirs"), std::ios::binary);
    if (in) {
      std::ostringstream buffer;
      buffer << in.rdbuf();
      text = buffer.str();
    }
  }
  std::string folder = DesktopFolderFrom(text, home);
  if (folder.empty() || !IsFolder(folder)) return {};
  return folder;
}

std::string EscapeDesktopString(std::string_view raw) {
  const std::string text = text::ToValidUtf8(raw);
  // These bounds mark the outer blanks: for " a b " they are 1 and 3, so the blanks at 0 and 4
  // become "\s" and the one at 2 stays. Text of blanks alone has no bounds, and each blank is
  // escaped.
  const std::size_t first = text.find_first_not_of(' ');
  const std::size_t last = text.find_last_not_of(' ');
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case ' ':
        // Readers trim the blanks around a value.
        if (first == std::string::npos || i < first || i > last) {
          out += "\\s";
        } else {
          out += ' ';
        }
        break;
      default:
        // The cast matters where char is signed: the bytes of a multi-byte UTF-8 character would
        // be negative there, compare below 0x20 and be dropped.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) break;  // not allowed in a value
        out += c;
    }
  }
  return out;
}

// Quotes one argument for an Exec line. Inside the quotes these four characters need a backslash,
// and "%" is doubled because it starts a field code such as %f. The path /opt/a$b%c becomes
// "/opt/a\$b%%c", quotes included.
std::string QuoteExecArgument(std::string_view argument) {
  std::string out = "\"";
  for (char c : argument) {
    switch (c) {
      case '"':
      case '`':
      case '$':
      case '\\':
        out += '\\';
        out += c;
        break;
      case '%': out += "%%"; break;
      default: out += c;
    }
  }
  out += '"';
  return out;
}

std::string VerbEntryText(std::string_view caption, std::string_view programPath,
                          std::string_view mimeType) {
  std::string name = EscapeDesktopString(caption);
  if (name.empty()) name = kProgramName;  // a nameless entry is not valid
  std::string text = "[Desktop Entry]\nVersion=1.0\nType=Application\n";
  text += "Name=" + name + "\n";
  text += "Exec=" + ExecValue(programPath, "%f") + "\n";
  text += "Icon=" + std::string(kIconName) + "\n";
  text += "MimeType=" + std::string(mimeType) + ";\n";
  text += "NoDisplay=true\nTerminal=false\n";
  return text;
}

std::string ShortcutEntryText(std::string_view programPath, std::string_view description) {
  std::string text = "[Desktop Entry]\nVersion=1.0\nType=Application\n";
  text += "Name=" + std::string(kProgramName) + "\n";
  text += "Comment=" + EscapeDesktopString(description) + "\n";
  text += "Exec=" + ExecValue(programPath, "") + "\n";
  text += "Icon=" + std::string(kIconName) + "\n";
  text += "Terminal=false\n";
  return text;
}

Result<void> SetFileVerb(bool checked, std::string_view caption, const ShellPlaces& places) {
  return SetVerb(checked, caption, FileVerbEntryName, "audio/mpeg", places);
}

Result<void> SetFolderVerb(bool checked, std::string_view caption, const ShellPlaces& places) {
  // Desktops give folders the MIME type inode/directory, so the same kind of entry serves for
  // them.
  return SetVerb(checked, caption, FolderVerbEntryName, "inode/directory", places);
}

Result<void> CreateDesktopShortcut(const ShellPlaces& places, std::string_view description) {
  if (places.desktopFolder.empty() || !IsFolder(places.desktopFolder)) {
    return Error::Of(Error::Code::NoDesktopFolder);
  }
  if (Result<void> usable = UsableInEntry(places.programPath); !usable) return usable;
  const std::string path = Join(places.desktopFolder, ShortcutName);
  if (Result<void> written =
          WriteFileAtomically(path, ShortcutEntryText(places.programPath, description));
      !written) {
    return written;
  }
  // A launcher runs only when it is executable: give execute wherever read is given.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return SetErrno(errno);
  mode_t mode = st.st_mode & 07777;
  mode |= S_IXUSR | ((mode & S_IRGRP) ? S_IXGRP : 0) | ((mode & S_IROTH) ? S_IXOTH : 0);
  if (::chmod(path.c_str(), mode) != 0) return SetErrno(errno);
  return {};
}

namespace {

// In the grandchild (between fork and exec: async-signal-safe calls only):
// standard input and output from /dev/null, then the program; the errno of
// a failed exec goes to `report`.
[[noreturn]] void ExecDetached(const char* program, char* const* argv, int fdLimit, int report) {
  int null = ::open("/dev/null", O_RDWR);
  if (null >= 0) {
    ::dup2(null, 0);
    ::dup2(null, 1);
    if (null > 2) ::close(null);
  }
  // The new program gets none of this one's files (the window system's
  // connection, open audio files) beyond the standard three.
  if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
    for (int fd = 3; fd < fdLimit; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  ::execv(program, argv);
  int error = errno;
  (void)!::write(report, &error, sizeof error);
  ::_exit(127);
}

// In the middle process: a session of its own, the grandchild forked, and
// out, so that the new process is reparented when this one ends and nobody
// has to wait for it.
[[noreturn]] void StartGrandchild(const char* program, char* const* argv, int fdLimit, int report) {
  ::setsid();
  pid_t child = ::fork();
  if (child < 0) {
    int error = errno;
    (void)!::write(report, &error, sizeof error);
    ::_exit(1);
  }
  if (child == 0) ExecDetached(program, argv, fdLimit, report);
  ::_exit(0);
}

// After the middle process ended: the pipe closed at the exec
// (close-on-exec) or carries the errno of a failure.
Result<void> StartReported(pid_t middle, int report) {
  int status = 0;
  while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  int error = 0;
  ssize_t got;
  do {
    got = ::read(report, &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  ::close(report);
  if (got == static_cast<ssize_t>(sizeof error)) return SetErrno(error);
  return {};
}

}  // namespace

Result<void> StartDetached(const std::string& program, const std::vector<std::string>& arguments) {
  // Everything the new process needs is prepared here: between fork and
  // exec only async-signal-safe calls are allowed.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  const long openMax = ::sysconf(_SC_OPEN_MAX);
  const int fdLimit = openMax > 0 && openMax < 65536 ? static_cast<int>(openMax) : 65536;

  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return SetErrno(errno);
  pid_t middle = ::fork();
  if (middle < 0) {
    int error = errno;
    ::close(report[0]);
    ::close(report[1]);
    return SetErrno(error);
  }
  if (middle == 0) {
    ::close(report[0]);
    StartGrandchild(program.c_str(), argv.data(), fdLimit, report[1]);
  }
  ::close(report[1]);
  return StartReported(middle, report[0]);
}

Result<void> RestartProgram() {
  Result<std::string> program = ExecutablePath();
  if (!program) return program.error();
  // This only starts a second instance; ending the current one is up to the caller. After an
  // upgrade ExecutablePath has dropped the " (deleted)" suffix, so the new file under the old path
  // is started.
  return StartDetached(*program, {});
}

}  // namespace vorel::platform
