// Reading the typed file name from the console.
#ifndef DSDEVAL_DRIVER_CONSOLE_H_
#define DSDEVAL_DRIVER_CONSOLE_H_

#include <cstddef>
#include <cstdio>
#include <string>

namespace dsdeval {

enum class ConsoleRead { kLine, kEnd, kError };

// At most this many bytes of a line are read: an endless line (standard
// input on /dev/zero) ends the dialogue in bounded time instead of being
// read for ever.
inline constexpr std::size_t kLongestConsoleLine = std::size_t{1} << 20;

// Reads one line from `in` into `line`: its first kNameLength bytes, the rest
// of the line, up to kLongestConsoleLine bytes in all, consumed and dropped.
// A carriage return that ends the line, before its line feed or the end of
// the input, is not part of it. kEnd when no line is left.
ConsoleRead ReadTypedLine(std::FILE* in, std::string& line);

}  // namespace dsdeval

#endif  // DSDEVAL_DRIVER_CONSOLE_H_
