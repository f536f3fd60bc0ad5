// Reading the typed file name from the console.
#ifndef DSDEVAL_DRIVER_CONSOLE_H_
#define DSDEVAL_DRIVER_CONSOLE_H_

#include <cstdio>
#include <string>

namespace dsdeval {

enum class ConsoleRead { kLine, kEnd, kError };

// Reads one line from `in` into `line`: its first kNameLength bytes, the rest
// of the line consumed and dropped. A carriage return that ends the line,
// before its line feed or the end of the input, is not part of it. kEnd when
// no line is left.
ConsoleRead ReadTypedLine(std::FILE* in, std::string& line);

}  // namespace dsdeval

#endif  // DSDEVAL_DRIVER_CONSOLE_H_
