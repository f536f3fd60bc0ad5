/*
 * Reads a command line against a table of options and prints the same table as help text.
 * ParseArguments() walks the arguments once, keeps FILEs itself and hands anything else that
 * starts with '-' to OptionReader, which finds the table entry and its value. What it returns
 * points into the table, so lookups by name work alike for short and long spellings.
 */
#include "command/options.h"

#include <algorithm>

#include "base/printable.h"

namespace dsdeval {

namespace {

Status UsageError(std::string_view what, std::string_view argument) {
  return Status::Error(std::string(what) + " '" + Printable(argument) + "'");
}

// The name must match in full, dashes included; a shortened name is not found. The pointer leads
// into the caller's table.
const Option* LongOption(std::span<const Option> options, std::string_view name) {
  const auto found = std::ranges::find(options, name, &Option::name);
  return found == options.end() ? nullptr : &*found;
}

// Entries without a short name hold '\0', so a search for '\0' would hit the first of them. The
// test keeps a lone "-", which arrives here as '\0', an unknown option.
const Option* ShortOption(std::span<const Option> options, char name) {
  const auto found = std::ranges::find(options, name, &Option::short_name);
  return name == '\0' || found == options.end() ? nullptr : &*found;
}

// Reads the option that starts at args[i]; advances i past a value that is
// the next argument.
class OptionReader {
 public:
  // Keeps a view of the table and a reference to the arguments, so both must outlive the reader.
  OptionReader(std::span<const Option> options, const std::vector<std::string_view>& args)
      : options_(options), args_(args) {}

  Result<Arguments::Given> Read(std::size_t& i) const {
    const std::string_view arg = args_[i];
    const bool is_long = arg.substr(0, 2) == "--";
    const std::size_t equals = is_long ? arg.find('=') : std::string_view::npos;
    const Option* option = is_long ? LongOption(options_, arg.substr(0, equals))
                                   : ShortOption(options_, arg.size() > 1 ? arg[1] : '\0');
    if (option == nullptr) return UsageError("unknown option", arg);
    // A flag takes no value, neither joined nor after '='.
    const std::size_t joined = is_long ? equals : (arg.size() > 2 ? 2 : std::string_view::npos);
    if (option->value.empty()) {
      if (joined != std::string_view::npos) return UsageError("unknown option", arg);
      return Arguments::Given{option, {}};
    }
    // For "--output-dir=DIR" the '=' is at 12 and the value starts at 13; for "-oFILE" it starts
    // at 2. A short option drops no '=', so "-o=FILE" gives "=FILE". "--output-dir=" gives an
    // empty value, not a missing one.
    if (joined != std::string_view::npos) {
      return Arguments::Given{option, std::string(arg.substr(joined + (is_long ? 1 : 0)))};
    }
    // The next argument is taken as the value whatever it looks like, even "--". Moving the
    // caller's index past it keeps it from being read again as a FILE or an option.
    if (i + 1 == args_.size()) return UsageError(option->missing, option->name);
    return Arguments::Given{option, std::string(args_[++i])};
  }

 private:
  std::span<const Option> options_;
  const std::vector<std::string_view>& args_;
};

std::string EntryOf(const Option& option) {
  std::string entry;
  if (option.short_name != '\0') {
    entry += '-';
    entry += option.short_name;
    entry += ", ";
  }
  entry += option.name;
  if (!option.value.empty()) {
    entry += ' ';
    entry += option.value;
  }
  return entry;
}

// One entry and its help, the help from `column` on.
void AppendEntry(std::string& text, const std::string& entry, std::string_view help,
                 std::size_t column) {
  text += "  ";
  text += entry;
  std::size_t at = 2 + entry.size();
  if (entry.size() > kWidestOptionEntry) {
    text += '\n';
    at = 0;
  }
  // Here `at` is the column already reached, and it must not exceed `column`, or the unsigned
  // padding would wrap. On the last line end is npos, and substr() then stops at the end of the
  // help.
  std::size_t start = 0;
  while (true) {
    text.append(column - at, ' ');
    const std::size_t end = help.find('\n', start);
    text += help.substr(start, end - start);
    text += '\n';
    if (end == std::string_view::npos) break;
    start = end + 1;
    at = 0;
  }
}

}  // namespace

std::string OptionsHelp(std::span<const Option> options) {
  constexpr Option kEndOfOptions = {.name = "--",
                                    .help = "end the options: every later argument is a FILE"};
  std::vector<std::string> entries;
  std::size_t widest = kEndOfOptions.name.size();
  for (const Option& option : options) {
    entries.push_back(EntryOf(option));
    // An entry that is too wide does not push the help column out, since its help starts on the
    // next line.
    if (entries.back().size() <= kWidestOptionEntry) {
      widest = std::max(widest, entries.back().size());
    }
  }
  // Two blanks of indent, the widest entry, two blanks of gap: with "-o, --output FILE" (17) as
  // the widest, help starts after 21 characters.
  const std::size_t column = 2 + widest + 2;
  std::string text = "Options:\n";
  for (std::size_t i = 0; i != entries.size(); ++i) {
    AppendEntry(text, entries[i], options[i].help, column);
  }
  AppendEntry(text, std::string(kEndOfOptions.name), kEndOfOptions.help, column);
  return text;
}

bool Arguments::Has(std::string_view name) const {
  return std::ranges::any_of(given_, [name](const Given& g) { return g.option->name == name; });
}

std::optional<std::string> Arguments::Value(std::string_view name) const {
  for (const Given& g : given_) {
    if (g.option->name == name) return g.value;
  }
  return std::nullopt;
}

std::vector<std::string> Arguments::Values(std::string_view name) const {
  std::vector<std::string> values;
  for (const Given& g : given_) {
    if (g.option->name == name) values.push_back(g.value);
  }
  return values;
}

Result<Arguments> ParseArguments(std::span<const Option> options,
                                 const std::vector<std::string_view>& args) {
  Arguments arguments;
  const OptionReader reader(options, args);
  bool options_ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // An empty argument is a FILE; testing for it first also keeps arg[0] within bounds.
    if (options_ended || arg.empty() || arg[0] != '-') {
      arguments.files_.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    Result<Arguments::Given> given = reader.Read(i);
    if (!given.ok()) return given.status();
    const Option& option = *given.value().option;
    // Checked before the option is stored, or it would find itself. The comparison is by long
    // name, so "-o A --output B" counts as given twice.
    if (!option.value.empty() && !option.repeatable && arguments.Has(option.name)) {
      return UsageError("option given twice:", option.name);
    }
    arguments.given_.push_back(std::move(given).value());
  }
  return arguments;
}

}  // namespace dsdeval
