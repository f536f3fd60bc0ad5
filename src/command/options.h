// The options of a program, declared as a table, and the arguments read by
// it.
//
// Every argument that does not start with '-' is a FILE, and so is every
// argument after "--"; options may stand before, between or after the FILEs.
// A long option's value follows as the next argument or after '='
// ("--output-dir DIR", "--output-dir=DIR"), a short one's as the next
// argument or joined to it ("-o FILE", "-oFILE"). A flag takes no value; it
// may be given more than once. An option with a value may be given once
// unless it is repeatable. A failure is a usage error whose message names
// the argument, its bytes made printable: "unknown option '--bogus'",
// "a folder name must follow '--output-dir'", "option given twice:
// '--output-dir'". Adding an option to a program is one entry of its table,
// which also gives its lines in --help.
#ifndef DSDEVAL_COMMAND_OPTIONS_H_
#define DSDEVAL_COMMAND_OPTIONS_H_

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace dsdeval {

struct Option {
  std::string_view name;  // "--output-dir"
  // The name of its value in the usage ("DIR"); empty for a flag.
  std::string_view value = {};
  // The start of the usage error when the value is missing; the option's
  // name follows in quotes.
  std::string_view missing = "a value must follow";
  char short_name = '\0';  // 'o' for "-o"; '\0' for none
  bool repeatable = false;
  // What the option does, for --help; each '\n' starts a line of its own,
  // indented under the first.
  std::string_view help = {};
};

// What the command line said: the options given with their values, in the
// order given, and the FILEs.
class Arguments {
 public:
  struct Given {
    const Option* option;
    std::string value;  // empty for a flag
  };

  bool Has(std::string_view name) const;
  // The value of an option given once; none when it was not given.
  std::optional<std::string> Value(std::string_view name) const;
  // Every value of a repeatable option, in the order given.
  std::vector<std::string> Values(std::string_view name) const;

  const std::vector<Given>& given() const { return given_; }
  const std::vector<std::string>& files() const { return files_; }

 private:
  friend Result<Arguments> ParseArguments(std::span<const Option> options,
                                          const std::vector<std::string_view>& args);

  std::vector<Given> given_;
  std::vector<std::string> files_;
};

// The "Options:" part of --help, from the table: one entry per option,
// "  -o, --output FILE  HELP" (the short name, when there is one, before the
// long one, and the value's name after it), the help of every entry starting
// in one column two blanks after the widest of them; an entry wider than
// kWidestOptionEntry stands on a line of its own, its help on the next. The
// entry "--" (the end of the options, which every table has) closes the list.
inline constexpr std::size_t kWidestOptionEntry = 22;
std::string OptionsHelp(std::span<const Option> options);

// Reads `args` (the arguments after the program's name) by the table
// `options`, which must outlive the result.
Result<Arguments> ParseArguments(std::span<const Option> options,
                                 const std::vector<std::string_view>& args);

}  // namespace dsdeval

#endif  // DSDEVAL_COMMAND_OPTIONS_H_
