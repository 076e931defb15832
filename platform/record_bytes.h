// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The byte form of the journal's and the undo record's entries: numbers in
// little-endian order of a given width, byte strings counted by a 64-bit
// length in front.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vorel::platform {

inline void PutLittle(std::string& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
inline void Put64(std::string& out, std::uint64_t v) { PutLittle(out, v, 8); }
inline void Put32(std::string& out, std::uint32_t v) { PutLittle(out, v, 4); }
inline void PutBytes(std::string& out, std::string_view s) {
  Put64(out, s.size());
  out += s;
}

// The number that up to the first eight bytes of `bytes` give, lowest first.
inline std::uint64_t Little(std::string_view bytes) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < bytes.size() && i < 8; ++i)
    v |= std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
  return v;
}

// Reads numbers and counted byte strings in turn; a read past the end sets
// `bad` and gives zeros or nothing.
class RecordReader {
 public:
  explicit RecordReader(std::string_view data) : data_(data) {}
  std::uint64_t Get(int bytes) {
    if (data_.size() - pos_ < static_cast<std::size_t>(bytes)) {
      bad_ = true;
      return 0;
    }
    const std::uint64_t v = Little(data_.substr(pos_, static_cast<std::size_t>(bytes)));
    pos_ += static_cast<std::size_t>(bytes);
    return v;
  }
  std::uint64_t Get64() { return Get(8); }
  // `n` bytes as they are.
  std::string_view Take(std::uint64_t n) {
    if (bad_ || n > data_.size() - pos_) {
      bad_ = true;
      return {};
    }
    const std::string_view s = data_.substr(pos_, static_cast<std::size_t>(n));
    pos_ += static_cast<std::size_t>(n);
    return s;
  }
  std::string GetBytes() { return std::string(Take(Get64())); }
  bool bad() const { return bad_; }
  bool done() const { return pos_ == data_.size(); }

 private:
  std::string_view data_;
  std::size_t pos_ = 0;
  bool bad_ = false;
};

}  // namespace vorel::platform
