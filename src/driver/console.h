// The console dialogue: reading the typed file name, completing it with the
// extension ".dsd", and the free-form console lines.
//
// A name is a text of exactly kNameLength bytes, blank-filled. A free-form
// console line begins with one blank, followed by its items; a number follows
// the item before it after exactly one blank unless that item already ends in
// a blank.
#ifndef DSDEVAL_DRIVER_CONSOLE_H_
#define DSDEVAL_DRIVER_CONSOLE_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace dsdeval {

inline constexpr std::size_t kNameLength = 80;
inline constexpr std::string_view kExtension = ".dsd";  // cext

enum class ConsoleRead { kLine, kEnd, kError };

// Reads one line from `in` into `line`: its first kNameLength bytes, the rest
// of the line consumed and dropped. kEnd when no line is left.
ConsoleRead ReadTypedLine(std::FILE* in, std::string& line);

// The typed line as a name: its first 80 bytes, blank-filled to 80.
std::string TypedName(std::string_view line);

// Completes a name that holds no ".dsd": cut at its first blank, which the
// extension replaces (itself cut at column 80). A name holding ".dsd"
// anywhere stays as it is.
std::string CompleteName(std::string indsn);

// What the echo line shows: the name up to and including its first blank, or
// all of it when it holds no blank.
std::string_view EchoText(std::string_view indsn);

// Why a completed name cannot be used for a run (no ".dsd", a stem too long
// for six distinct result names, a NUL byte); empty when it can.
std::string NameRefusal(std::string_view indsn);

// The name of the file to open: the completed name without trailing blanks.
std::string_view OpenName(std::string_view indsn);

// Builds one free-form console line.
class FreeFormLine {
 public:
  FreeFormLine() : text_(" ") {}
  FreeFormLine& Text(std::string_view item);
  FreeFormLine& Number(std::int32_t value);
  // The line with its line break.
  std::string Finish() const { return text_ + '\n'; }

 private:
  std::string text_;
  bool after_item_ = false;
};

}  // namespace dsdeval

#endif  // DSDEVAL_DRIVER_CONSOLE_H_
