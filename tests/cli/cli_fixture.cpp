// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_fixture.h"

#include <gtest/gtest.h>
#include "text/utf8.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>


#ifndef VOREL_CLI_PATH
#error "VOREL_CLI_PATH must name the built vorel-cli"
#endif

// Runs the built program as a child process with its standard streams tied to files or a pseudo
// terminal, and turns JSON output into a tree that tests can index. Plain runs and the Python
// interpreter behind ParseJson go through Spawn; RunKilled uses a shell and strace, and the
// terminal variant spawns by itself because it must read while the child runs. Python checks JSON
// text and dumps it in a tagged form, DumpReader builds the Json tree from that, and ShowFiles
// adds an index of frames by ID. Spawned children get this process's environment, so variables a
// test sets beforehand reach them.
extern char** environ;

namespace vorel::clitest {

namespace {

// Input and output pass through files instead of pipes, so a child that prints a lot cannot block
// on a full pipe that nobody reads. With a `stdoutPath` the output goes there and `out` stays
// empty. If the spawn fails, the status stays -1.
RunResult Spawn(const std::vector<std::string>& args, std::string_view input,
                const std::string& cwd, const std::string& stdoutPath,
                const char* program = VOREL_CLI_PATH) {
  TempFolder io;
  const std::string inPath = io / "stdin";
  const std::string outPath = stdoutPath.empty() ? io / "stdout" : stdoutPath;
  const std::string errPath = io / "stderr";
  WriteFile(inPath, input);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  // File actions run in the order they were added, so a relative `stdoutPath` is resolved against
  // the caller's folder, before the change to `cwd`. The program is looked up after it.
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());

  std::vector<std::string> argvStore;
  argvStore.push_back(program);
  argvStore.insert(argvStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers are taken once argvStore is complete, since a later insertion could move the
  // strings. The list must end with a null pointer.
  for (std::string& a : argvStore) argv.push_back(a.data());
  argv.push_back(nullptr);

  RunResult result;
  pid_t pid = 0;
  // posix_spawn returns the error number itself; it does not report through -1 and errno.
  const int rc = posix_spawn(&pid, program, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    result.err = "posix_spawn failed";
    return result;
  }
  int status = 0;
  // A signal can cut the wait short with -1, so it is repeated until the child's status is there.
  while (::waitpid(pid, &status, 0) < 0) {
  }
  // A child ended by a signal has no exit status and keeps the -1.
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  if (stdoutPath.empty()) result.out = ReadFile(outPath);
  result.err = ReadFile(errPath);
  return result;
}

}  // namespace

RunResult RunCli(const std::vector<std::string>& args, std::string_view input,
                 const std::string& cwd) {
  return Spawn(args, input, cwd, {});
}

// A run that ends before its n-th such call exits normally and gives false, which tells a caller
// counting n upwards to stop. A missing strace gives the shell's 127, also false, so callers check
// for strace first.
bool RunKilled(const std::vector<std::string>& args, const std::string& syscall, int n) {
  using testsupport::ShellQuote;
  std::string command = "ASAN_OPTIONS=detect_leaks=0 strace -f -o /dev/null -e trace=" + syscall +
                        " -e inject=" + syscall + ":signal=KILL:when=" + std::to_string(n) + " " +
                        ShellQuote(VOREL_CLI_PATH);
  for (const std::string& a : args) command += " " + ShellQuote(a);
  command += " >/dev/null 2>&1";
  // strace ends itself with the signal that killed its child, so SIGKILL shows up as 128 + 9 =
  // 137. Where the shell has replaced itself with the command, the status is a signal instead of
  // an exit.
  const int status = std::system(command.c_str());
  // The shell reports a killed child as 128 + the signal.
  return status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) >= 128;
}

RunResult RunCliWithStdout(const std::vector<std::string>& args, const std::string& stdoutPath) {
  return Spawn(args, {}, {}, stdoutPath);
}

RunResult RunCliWithTerminalStderr(const std::vector<std::string>& args) {
  RunResult result;
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  // The other side of the terminal can be opened only after grantpt and unlockpt.
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    result.err = "no pseudo terminal";
    return result;
  }
  // ptsname returns a pointer to static storage, hence the copy.
  const std::string slaveName = ::ptsname(master);
  // Held open here too, so that the master reads no end of file meanwhile.
  const int slave = ::open(slaveName.c_str(), O_RDWR | O_NOCTTY);

  TempFolder io;
  const std::string outPath = io / "stdout";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_adddup2(&actions, slave, 2);
  posix_spawn_file_actions_addclose(&actions, master);
  std::vector<std::string> argvStore;
  argvStore.push_back(VOREL_CLI_PATH);
  argvStore.insert(argvStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argvStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, VOREL_CLI_PATH, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);

  // Drain the terminal while the program runs, or a full buffer stops it.
  bool exited = rc != 0;
  int status = 0;
  char buf[4096];
  while (true) {
    pollfd pfd{master, POLLIN, 0};
    // Waits up to 50 ms while the child runs, so its exit is noticed soon even when it prints
    // nothing. After the exit the timeout is 0 and the loop goes round until no data is left;
    // leaving at once would lose the last output.
    if (::poll(&pfd, 1, exited ? 0 : 50) > 0 && (pfd.revents & POLLIN) != 0) {
      const ssize_t n = ::read(master, buf, sizeof buf);
      if (n > 0) {
        result.err.append(buf, static_cast<std::size_t>(n));
        continue;
      }
    }
    if (exited) break;
    if (::waitpid(pid, &status, WNOHANG) == pid) exited = true;
  }
  if (rc == 0 && WIFEXITED(status)) result.status = WEXITSTATUS(status);
  result.out = ReadFile(outPath);
  ::close(slave);
  ::close(master);
  return result;
}

// ---- JSON -----------------------------------------------------------------

const Json* Json::Find(std::string_view key) const {
  for (const auto& [k, v] : object) {
    if (k == key) return &v;
  }
  return nullptr;
}

// One shared Null stands in for a missing key, so a chain such as `file["id3v2"]["byId"]` ends in
// a Null instead of failing. Use Find to tell a missing member from one that is null.
const Json& Json::operator[](std::string_view key) const {
  static const Json none;
  const Json* found = Find(key);
  return found != nullptr ? *found : none;
}

namespace {

// python3's json module checks the text (strictly: invalid UTF-8, NaN and
// trailing text are errors) and hands the value back in a form read here
// without any parsing of JSON: a letter for the type, then the value.
constexpr const char* JsonDump = R"PY(
import json, sys
def bad(x): raise ValueError("not JSON: " + x)
try:
    value = json.loads(sys.stdin.buffer.read().decode("utf-8"), parse_constant=bad)
except Exception as e:
    sys.stderr.write(str(e)); sys.exit(1)
out = []
def dump(v):
    if v is None: out.append(b"n")
    elif v is True or v is False: out.append(b"b1" if v else b"b0")
    elif isinstance(v, (int, float)): out.append(b"d" + repr(float(v)).encode() + b";")
    elif isinstance(v, str):
        b = v.encode("utf-8", "surrogatepass"); out.append(b"s%d;" % len(b) + b)
    elif isinstance(v, list):
        out.append(b"a%d;" % len(v))
        for x in v: dump(x)
    else:
        out.append(b"o%d;" % len(v))
        for k, x in v.items(): dump(k); dump(x)
dump(value)
sys.stdout.buffer.write(b"".join(out))
)PY";

// Reads the dump by recursive descent. For example {"a": [1, true]} arrives as
// `o1;s1;aa2;d1.0;b1`: an object of one member, the one-byte key `a`, an array of two, the number
// and the bool. Read takes one value with its children, and on false may leave `out` partly
// filled.
class DumpReader {
 public:
  explicit DumpReader(std::string_view text) : s_(text) {}
  bool Read(Json& out) {
    if (pos_ >= s_.size()) return false;
    const char type = s_[pos_++];
    switch (type) {
      case 'n':
        out.type = Json::Null;
        return true;
      case 'b':
        out.type = Json::Bool;
        out.boolean = pos_ < s_.size() && s_[pos_++] == '1';
        return true;
      case 'd':
        out.type = Json::Number;
        out.number = std::stod(std::string(Field()));
        return true;
      case 's': {
        out.type = Json::String;
        // The length counts bytes, so a string may hold ";" or a NUL without escaping.
        const std::size_t n = std::stoul(std::string(Field()));
        out.string = std::string(s_.substr(pos_, n));
        pos_ += n;
        return true;
      }
      case 'a': {
        out.type = Json::Array;
        const std::size_t n = std::stoul(std::string(Field()));
        out.array.resize(n);
        for (Json& item : out.array) {
          if (!Read(item)) return false;
        }
        return true;
      }
      case 'o': {
        out.type = Json::Object;
        const std::size_t n = std::stoul(std::string(Field()));
        for (std::size_t i = 0; i < n; ++i) {
          Json key, value;
          // The key must be read before the value, as they stand in that order in the dump.
          if (!Read(key) || !Read(value)) return false;
          out.object.emplace_back(key.string, std::move(value));
        }
        return true;
      }
      default:
        return false;
    }
  }
  bool AtEnd() const { return pos_ == s_.size(); }

 private:
  std::string_view Field() {
    const std::size_t end = s_.find(';', pos_);
    std::string_view f = s_.substr(pos_, end - pos_);
    pos_ = end + 1;
    return f;
  }
  std::string_view s_;
  std::size_t pos_ = 0;
};

}  // namespace

bool ParseJson(std::string_view text, Json& out, std::string& error) {
  // The script goes in by `-c`, which leaves standard input free for the text.
  RunResult r = Spawn({"-c", JsonDump}, text, {}, {}, VOREL_PYTHON);
  if (r.status != 0) {
    error = "python3 json: " + r.err;
    return false;
  }
  out = Json{};
  DumpReader reader(r.out);
  // Leftover bytes are an error too, since they mean that the dump and its reader disagree.
  if (!reader.Read(out) || !reader.AtEnd()) {
    error = "unreadable dump of python3 json";
    return false;
  }
  return true;
}

Json ShowFiles(const Json& top) {
  EXPECT_EQ(top.type, Json::Object);
  EXPECT_EQ(top["schemaVersion"].number, 1);
  // A copy, because `top` is const and the index is added to each file.
  Json files = top["files"];
  for (Json& file : files.array) {
    for (auto& [key, v2] : file.object) {
      // Files without an ID3v2 object get no index; looking up "byId" there gives Null.
      if (key != "id3v2" || v2.type != Json::Object) continue;
      Json byId;
      byId.type = Json::Object;
      for (const Json& frame : v2["frames"].array) {
        if (byId.Find(frame["id"].string) == nullptr) {
          byId.object.emplace_back(frame["id"].string, frame["text"]);
        }
      }
      // Added after the loop, as growing v2.object inside it could move the frames being walked.
      v2.object.emplace_back("byId", std::move(byId));
    }
  }
  return files;
}

}  // namespace vorel::clitest
