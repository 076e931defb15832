// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/arguments.h"

#include <charconv>

namespace vorel::cli {

namespace {

// The option whose name is `name`, or else the only one that `name` begins.
const OptionSpec* FindLong(std::span<const OptionSpec> options, std::string_view name,
                           std::string& error) {
  // A prefix match is only remembered while the search goes on, because a later option may match
  // exactly. With options "mask" and "mask-all", "--mask" picks the first and "--mask-" the
  // second. An empty name, as in "--=x", is a prefix of every option.
  const OptionSpec* prefixMatch = nullptr;
  int prefixMatches = 0;
  for (const OptionSpec& option : options) {
    if (option.name == name) return &option;
    if (option.name.starts_with(name)) {
      prefixMatch = &option;
      ++prefixMatches;
    }
  }
  if (prefixMatches == 1) return prefixMatch;
  if (prefixMatches > 1) {
    error = "option '--" + std::string(name) + "' is ambiguous";
  } else {
    error = "unknown option '--" + std::string(name) + "'";
  }
  return nullptr;
}

// Zero marks an option without a short form, so the first test keeps a NUL character in an
// argument from matching such an option.
const OptionSpec* FindShort(std::span<const OptionSpec> options, char c) {
  for (const OptionSpec& option : options) {
    if (option.shortName != 0 && option.shortName == c) return &option;
  }
  return nullptr;
}

// An option as one argument gives it: the option, a value in the same
// argument ("--mask=%1", "-s5"), and how the argument spelled it.
struct GivenOption {
  const OptionSpec* option = nullptr;
  std::optional<std::string> inlineValue;
  std::string shown;
};

// "--name" or "--name=value"; a name may be shortened to any beginning that
// only one option has.
std::optional<GivenOption> ParseLongOption(const std::string& arg, std::span<const OptionSpec> options,
                                           std::string& error) {
  GivenOption given;
  std::string_view body = std::string_view(arg).substr(2);
  std::size_t eq = body.find('=');
  std::string_view name = body.substr(0, eq);
  if (eq != std::string_view::npos) given.inlineValue = std::string(body.substr(eq + 1));
  given.option = FindLong(options, name, error);
  if (given.option == nullptr) return std::nullopt;
  given.shown = "--" + std::string(given.option->name);
  if (given.inlineValue && given.option->values == 0) {
    error = "option '" + given.shown + "' takes no value";
    return std::nullopt;
  }
  return given;
}

// Adds `values` as one more use of the option; an option that is not
// repeatable may be given once.
bool AddOnce(ParsedArgs& out, const GivenOption& given, std::vector<std::string> values,
             std::string& error) {
  auto& list = out.options[std::string(given.option->name)];
  if (!list.empty() && !given.option->repeatable) {
    error = "option '" + given.shown + "' given more than once";
    return false;
  }
  list.push_back(std::move(values));
  return true;
}

// Short switches may be bundled ("-rh"): each but the last is added to
// `out` here, the last is given back. A short option with a value takes the
// rest of the word or the next argument ("-s5", "-s 5").
std::optional<GivenOption> ParseShortOptions(const std::string& arg, std::span<const OptionSpec> options,
                                             ParsedArgs& out, std::string& error) {
  GivenOption given;
  std::size_t pos = 1;
  while (pos < arg.size()) {
    given.option = FindShort(options, arg[pos]);
    if (given.option == nullptr) {
      error = std::string("unknown option '-") + arg[pos] + "'";
      return std::nullopt;
    }
    given.shown = std::string("-") + arg[pos];
    ++pos;
    if (given.option->values > 0) {
      if (pos < arg.size()) given.inlineValue = arg.substr(pos);
      break;
    }
    if (pos < arg.size() && !AddOnce(out, given, {}, error)) return std::nullopt;
  }
  return given;
}

}  // namespace

bool ParsedArgs::Has(std::string_view name) const { return options.find(name) != options.end(); }

// For a switch this points to an empty list, not nullptr. The pointer leads into the options map,
// so it must not outlive this object.
const std::vector<std::string>* ParsedArgs::Last(std::string_view name) const {
  auto it = options.find(name);
  if (it == options.end() || it->second.empty()) return nullptr;
  return &it->second.back();
}

// Gives the first value only, even when the option takes several, and nullopt for a switch. After
// "--mask A --mask B" on a repeatable option the result is "B".
std::optional<std::string> ParsedArgs::Value(std::string_view name) const {
  const std::vector<std::string>* values = Last(name);
  if (values == nullptr || values->empty()) return std::nullopt;
  return values->front();
}

// Occurrences without values are left out, so for a switch the result is empty however often it
// was given.
std::vector<std::string> ParsedArgs::All(std::string_view name) const {
  std::vector<std::string> result;
  auto it = options.find(name);
  if (it == options.end()) return result;
  for (const auto& values : it->second) {
    if (!values.empty()) result.push_back(values.front());
  }
  return result;
}

bool ParseArguments(std::span<const std::string> args, std::span<const OptionSpec> options,
                    ParsedArgs& out, std::string& error) {
  out = ParsedArgs{};
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      out.operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    const std::optional<GivenOption> given =
        arg[1] == '-' ? ParseLongOption(arg, options, error) : ParseShortOptions(arg, options, out, error);
    if (!given) return false;
    std::vector<std::string> values;
    if (given->inlineValue) values.push_back(*given->inlineValue);
    while (static_cast<int>(values.size()) < given->option->values) {
      if (i + 1 >= args.size()) {
        error = "option '" + given->shown + "' needs " +
                (given->option->values == 1 ? std::string("a value")
                                            : std::to_string(given->option->values) + " values");
        return false;
      }
      values.push_back(args[++i]);
    }
    if (!AddOnce(out, *given, std::move(values), error)) return false;
  }
  return true;
}

bool ParseUnsigned(std::string_view text, std::uint32_t& value) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  std::uint32_t parsed = 0;
  // Overflow is reported through ec: 4294967295 is accepted and 4294967296 is refused. The value
  // parameter is written only on success, and leading zeros are allowed, so "007" gives 7.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  value = parsed;
  return true;
}

}  // namespace vorel::cli
