// SPDX-License-Identifier: GPL-3.0-or-later
// The fuzzers' assertion: a property that does not hold names its line before
// the abort, so that a finding in CI says which property broke.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace vorel::fuzz {

// The compilers' built-ins: clang 14 has no std::source_location.
inline void Check(bool condition, const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
  if (condition) return;
  std::fprintf(stderr, "fuzz check failed at %s:%d\n", file, line);
  std::abort();
}

}  // namespace vorel::fuzz
