#include "driver/console.h"

#include "naming/file_names.h"

namespace dsdeval {

ConsoleRead ReadTypedLine(std::FILE* in, std::string& line) {
  line.clear();
  bool any = false;
  for (;;) {
    const int c = std::getc(in);
    if (c == EOF) {
      if (std::ferror(in)) return ConsoleRead::kError;
      return any ? ConsoleRead::kLine : ConsoleRead::kEnd;
    }
    any = true;
    if (c == '\n') return ConsoleRead::kLine;
    if (line.size() < kNameLength) line.push_back(static_cast<char>(c));
  }
}

}  // namespace dsdeval
