// SPDX-License-Identifier: GPL-3.0-or-later
// SHA-256 and HMAC-SHA-256 against the published test vectors (FIPS 180-4
// examples, RFC 4231), whole and fed in pieces.
#include "platform/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace vorel::platform {
namespace {

// Hashes fixed messages and compares the results, as lowercase hexadecimal text, with known
// answers. Each computation builds its own hasher, feeds it with Add and ends it with Finish, so
// no state passes from one row or chunk size to the next. The same answer is expected however the
// input is cut, which exercises the bytes a hasher must carry over between calls.
std::string Hex(const Sha256::Digest& d) {
  static constexpr char Digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : d) {
    out.push_back(Digits[b >> 4]);
    out.push_back(Digits[b & 0xF]);
  }
  return out;
}

// `piece` must be above zero, or the loop would never advance. An empty message skips the loop, so
// Finish runs with no Add before it.
std::string Digest(const std::string& message, std::size_t piece) {
  Sha256 hash;
  // substr cuts the last chunk short: 3 bytes by 7 make one call with 3 bytes, 56 bytes by 7 make
  // eight calls.
  for (std::size_t at = 0; at < message.size(); at += piece) hash.Add(message.substr(at, piece));
  return Hex(hash.Finish());
}

TEST(Sha256Test, PublishedDigestsWholeAndInPieces) {
  struct Row {
    std::string message;
    const char* digest;
  };
  const Row rows[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // 56 bytes: the length no longer fits the first padded block.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Row& row : rows) {
    // SHA-256 works on 64-byte blocks: 64 meets the block edges exactly, while chunks of 7
    // straddle them.
    for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{64}, std::size_t{1000000}}) {
      if (piece == 1 && row.message.size() > 1000) continue;
      EXPECT_EQ(Digest(row.message, piece), row.digest) << row.message.size() << " by " << piece;
    }
  }
}

TEST(HmacSha256Test, Rfc4231Cases) {
  struct Row {
    const char* what;
    std::string key;
    std::string data;
    const char* mac;
  };
  const Row rows[] = {
      {"case 1", std::string(20, '\x0b'), "Hi There",
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"case 2: a short key", "Jefe", "what do ya want for nothing?",
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {"case 3", std::string(20, '\xaa'), std::string(50, '\xdd'),
       "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
      {"case 6: a key longer than a block", std::string(131, '\xaa'),
       "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
  };
  for (const Row& row : rows) {
    HmacSha256 whole(row.key);
    whole.Add(row.data);
    EXPECT_EQ(Hex(whole.Finish()), row.mac) << row.what;
    // A second object with the same key, since the first has already been finished.
    HmacSha256 pieces(row.key);
    for (char c : row.data) pieces.Add(std::string(1, c));
    EXPECT_EQ(Hex(pieces.Finish()), row.mac) << row.what;
  }
}

}  // namespace
}  // namespace vorel::platform
