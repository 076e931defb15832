// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Environment variables set for one test and put back afterwards.

#include <optional>
#include <string>

namespace vorel::testsupport {

// Sets `name` to `value` (removes it for nullptr) and, on destruction, puts
// back what it held before, or removes it where it was not set.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace vorel::testsupport
