// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vorel::platform {

// SHA-256 (FIPS 180-4), fed in pieces.
class Sha256 {
 public:
  using Digest = std::array<unsigned char, 32>;
  static constexpr std::size_t BlockSize = 64;

  Sha256();
  void Add(std::string_view bytes);
  Digest Finish();

 private:
  void Block(const unsigned char* p);

  std::array<std::uint32_t, 8> state_;
  std::array<unsigned char, BlockSize> buffer_{};
  std::size_t buffered_ = 0;
  std::uint64_t length_ = 0;  // in bytes
};

// HMAC-SHA-256 (RFC 2104) under one key, fed in pieces.
class HmacSha256 {
 public:
  explicit HmacSha256(std::string_view key);
  void Add(std::string_view bytes) { inner_.Add(bytes); }
  Sha256::Digest Finish();

 private:
  Sha256 inner_;
  std::array<unsigned char, Sha256::BlockSize> outerKey_{};
};

// Compares two digests in time that does not depend on where they differ.
bool SameDigest(const unsigned char* a, const unsigned char* b, std::size_t n);

}  // namespace vorel::platform
