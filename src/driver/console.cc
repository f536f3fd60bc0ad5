#include "driver/console.h"

#include "naming/file_names.h"

namespace dsdeval {

ConsoleRead ReadTypedLine(std::FILE* in, std::string& line) {
  line.clear();
  // A carriage return that ends the line (a list of names written on
  // Windows) is no part of the name: the line is taken as if it were not
  // there.
  bool carriage_return_last = false;
  std::size_t length = 0;  // of the whole line, without its line feed
  bool line_feed = false;
  while (length < kLongestConsoleLine) {
    const int c = std::getc(in);
    if (c == EOF) {
      if (std::ferror(in)) return ConsoleRead::kError;
      break;
    }
    if (c == '\n') {
      line_feed = true;
      break;
    }
    ++length;
    carriage_return_last = c == '\r';
    if (line.size() < kNameLength) line.push_back(static_cast<char>(c));
  }
  if (carriage_return_last) {
    --length;
    if (length < kNameLength) line.pop_back();
  }
  return length > 0 || line_feed ? ConsoleRead::kLine : ConsoleRead::kEnd;
}

}  // namespace dsdeval
