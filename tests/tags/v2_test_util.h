// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Byte builders and file helpers shared by the ID3v2 tests.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>

namespace vorel::tags::testing {

inline std::string operator""_b(const char* s, std::size_t n) { return std::string(s, n); }

inline std::string BigEndian(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}

inline std::string Syncsafe(std::uint32_t v) {
  return {static_cast<char>((v >> 21) & 0x7F), static_cast<char>((v >> 14) & 0x7F),
          static_cast<char>((v >> 7) & 0x7F), static_cast<char>(v & 0x7F)};
}

// A version 3 frame (plain size).
inline std::string Frame3(std::string_view id, std::string_view body, std::uint16_t flags = 0) {
  return std::string(id) + BigEndian(static_cast<std::uint32_t>(body.size())) +
         static_cast<char>(flags >> 8) + static_cast<char>(flags & 0xFF) + std::string(body);
}

// A version 4 frame (syncsafe size).
inline std::string Frame4(std::string_view id, std::string_view body, std::uint16_t flags = 0) {
  return std::string(id) + Syncsafe(static_cast<std::uint32_t>(body.size())) +
         static_cast<char>(flags >> 8) + static_cast<char>(flags & 0xFF) + std::string(body);
}

// Unsynchronisation: a 0x00 after every 0xFF.
inline std::string Unsync(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    out.push_back(c);
    if (static_cast<unsigned char>(c) == 0xFF) out.push_back('\0');
  }
  return out;
}

// A tag header whose size field counts `bodySize` bytes after the header.
inline std::string Header(unsigned char version, unsigned char flags, std::uint32_t bodySize) {
  return "ID3"_b + static_cast<char>(version) + '\0' + static_cast<char>(flags) + Syncsafe(bodySize);
}

inline std::string Tag(unsigned char version, std::string_view frames, std::size_t padding = 0,
                       unsigned char flags = 0) {
  return Header(version, flags, static_cast<std::uint32_t>(frames.size() + padding)) +
         std::string(frames) + std::string(padding, '\0');
}

// A few MPEG frames: a valid layer III header (128 kbit/s, 44.1 kHz) and
// bytes that vary, so that a misplaced copy shows.
inline std::string Audio(std::size_t size = 2000) {
  std::string a = "\xFF\xFB\x90\x64"_b;
  for (std::size_t i = a.size(); i < size; ++i) a.push_back(static_cast<char>((i * 7 + 3) % 251));
  a.resize(size);
  return a;
}

inline std::string V1Block() {
  std::string b = "TAG"_b + "Old title";
  b.resize(128, '\0');
  b[127] = 17;
  return b;
}

inline std::string Utf16Le(std::u16string_view s) {
  std::string out;
  for (char16_t c : s) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}

inline std::string Utf16Be(std::u16string_view s) {
  std::string out;
  for (char16_t c : s) {
    out.push_back(static_cast<char>(c >> 8));
    out.push_back(static_cast<char>(c & 0xFF));
  }
  return out;
}

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void Put(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// A fresh folder under the test's temporary folder, removed afterwards.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = ::testing::TempDir() + "vorel_v2_XXXXXX";
    char* made = ::mkdtemp(pattern.data());
    if (made) path_ = made;
  }
  ~TempFolder() {
    if (!path_.empty()) {
      const std::string command = "chmod -R u+rwx '" + path_ + "' 2>/dev/null; rm -rf '" + path_ + "'";
      if (std::system(command.c_str()) != 0) {
      }
    }
  }
  const std::string& path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

// Runs `body` in a child process as the unprivileged user "nobody" when the
// tests run as root (root may write anything, so permission tests need a
// user that may not), else as ourselves. Returns the child's exit code, or
// -1 when it did not exit normally.
inline int RunUnprivileged(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::geteuid() == 0) {
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(99);
    }
    ::_exit(body());
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace vorel::tags::testing
