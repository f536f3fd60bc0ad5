// The names of a run's files: the typed name, its completion with the
// extension ".dsd", the name opened, and the names of the result files.
//
// A typed name is a text of exactly kNameLength bytes, blank-filled. A name
// holding ".dsd" anywhere stays as typed; any other is cut at its first
// blank, which the extension replaces (itself cut at column 80). The result
// files of a pass of k minutes are named after the completed name with
// "_c.", the two-digit k and a letter in place of its first ".dsd".
#ifndef DSDEVAL_NAMING_FILE_NAMES_H_
#define DSDEVAL_NAMING_FILE_NAMES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/status.h"

namespace dsdeval {

inline constexpr std::size_t kNameLength = 80;
inline constexpr std::string_view kExtension = ".dsd";  // cext

// The typed line as a name: its first 80 bytes, blank-filled to 80.
std::string TypedName(std::string_view line);

// Completes a typed name (see above).
std::string CompleteName(std::string indsn);

// What the echo line shows: the name up to and including its first blank, or
// all of it when it holds no blank.
std::string_view EchoText(std::string_view indsn);

// Whether a completed name can be used for a run: it fails for a name
// without ".dsd", a stem too long for six distinct result names, or a NUL
// byte.
Status CheckName(std::string_view indsn);

// The name of the file to open: the completed name without trailing blanks.
std::string_view OpenName(std::string_view indsn);

// The name of result file `suffix` ('t', 'd' or 's') of pass k.
std::string ResultName(std::string_view indsn, std::int32_t k, char suffix);

}  // namespace dsdeval

#endif  // DSDEVAL_NAMING_FILE_NAMES_H_
