// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorel::cli {

// One long option of a command. `values` is how many arguments follow it
// (0 for a switch; "--replace WHAT WITH" takes 2).
struct OptionSpec {
  std::string_view name;
  int values = 0;
  bool repeatable = false;
  char shortName = 0;  // 0: no short form
};

// The outcome of parsing a command's arguments, GNU style: options may stand
// anywhere between the operands, "--name=value" and "--name value" are the
// same, an unambiguous prefix of a long name is accepted, "--" ends the
// options and "-" alone is an operand.
struct ParsedArgs {
  // Every occurrence of an option in order; each holds its values.
  std::map<std::string, std::vector<std::vector<std::string>>, std::less<>> options;
  std::vector<std::string> operands;

  bool Has(std::string_view name) const;
  // The values of the last occurrence, or nullptr.
  const std::vector<std::string>* Last(std::string_view name) const;
  // The single value of the last occurrence, or nullopt.
  std::optional<std::string> Value(std::string_view name) const;
  // Every occurrence's single value, in order.
  std::vector<std::string> All(std::string_view name) const;
};

// False on an unknown, ambiguous or incomplete option, or a repeated
// option that may appear once; `error` then holds a one-line reason.
bool ParseArguments(std::span<const std::string> args, std::span<const OptionSpec> options,
                    ParsedArgs& out, std::string& error);

// A decimal number without sign that fits 32 bits.
bool ParseUnsigned(std::string_view text, std::uint32_t& value);

}  // namespace vorel::cli
