// The names of a run's files: the name given, its completion with the
// extension ".dsd", the name opened, and the names of the result files.
//
// A name comes either from the console or from the command line. A typed
// name is a text of exactly kNameLength bytes, blank-filled; a name given as
// an argument has the length it has. Completion is the same for both: a name
// whose own name (the part after its last '/') holds ".dsd" stays as given;
// any other is cut at its first blank, which the extension replaces (for a
// typed name, itself cut at column 80). The folders of a path are kept as
// given. The result files of a pass of k minutes are named after the
// completed name with "_c.", the two-digit k and a letter in place of the
// first ".dsd" of its own name.
#ifndef DSDEVAL_NAMING_FILE_NAMES_H_
#define DSDEVAL_NAMING_FILE_NAMES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "base/status.h"

namespace dsdeval {

inline constexpr std::size_t kNameLength = 80;
inline constexpr std::string_view kExtension = ".dsd";  // cext

// The part of a path after its last '/' (all of it when it has none).
std::string_view OwnName(std::string_view path);

// The typed line as a name: its first 80 bytes, blank-filled to 80.
std::string TypedName(std::string_view line);

// Completes a typed name (see above).
std::string CompleteName(std::string indsn);

// Completes a name given as an argument by the same rules, without the
// console's 80 bytes: the completed name, never cut. Fails for a name
// holding a NUL byte, which no file can have.
Result<std::string> CompleteArgument(std::string_view arg);

// The file that a FILE argument opens (its completion without trailing
// blanks), or the argument as it is when it names none (a NUL byte): what
// the heading of a FILE among several shows.
std::string ArgumentOpenName(std::string_view arg);

// What the echo line shows: the name up to and including its first blank, or
// all of it when it holds no blank.
std::string_view EchoText(std::string_view indsn);

// Whether a completed typed name can be used for a run: it fails for a name
// whose own name holds no ".dsd" (a typed name too long to take it), a stem
// too long for six distinct result names within 80 bytes, or a NUL byte.
Status CheckName(std::string_view indsn);

// The name of the file to open: the completed name without trailing blanks.
std::string_view OpenName(std::string_view indsn);

// The name of result file `suffix` ('t', 'd' or 's') of pass k, for a
// completed name that CheckName() accepts or that CompleteArgument() made.
// With an `output_dir`, the file goes into that folder under its own name.
std::string ResultName(std::string_view indsn, std::int32_t k, char suffix,
                       std::string_view output_dir = {});

// The name of the netCDF file of pass k: the text result name of the pass
// with ".nc" in place of its letter (X_c.01.nc), in `output_dir` when one is
// given.
std::string NcResultName(std::string_view indsn, std::int32_t k, std::string_view output_dir = {});

}  // namespace dsdeval

#endif  // DSDEVAL_NAMING_FILE_NAMES_H_
