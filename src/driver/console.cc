#include "driver/console.h"

#include <charconv>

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

std::string TypedName(std::string_view line) {
  std::string name(line.substr(0, kNameLength));
  name.resize(kNameLength, ' ');
  return name;
}

std::string CompleteName(std::string indsn) {
  if (indsn.find(kExtension) != std::string::npos) return indsn;
  const std::size_t blank = indsn.find(' ');
  if (blank == std::string::npos) return indsn;  // no room for the extension
  std::string tail(kExtension);
  tail.resize(kNameLength - blank, ' ');
  indsn.replace(blank, indsn.size() - blank, tail);
  return indsn;
}

std::string_view EchoText(std::string_view indsn) {
  const std::size_t blank = indsn.find(' ');
  return blank == std::string_view::npos ? indsn : indsn.substr(0, blank + 1);
}

std::string NameRefusal(std::string_view indsn) {
  if (indsn.find('\0') != std::string_view::npos) return "the file name holds a NUL character";
  const std::size_t stem = indsn.find(kExtension);
  if (stem == std::string_view::npos) {
    return "the file name leaves no room for the extension \".dsd\"";
  }
  if (stem > kNameLength - 6) {
    return "the file name before \".dsd\" is longer than 74 characters";
  }
  return {};
}

std::string_view OpenName(std::string_view indsn) {
  const std::size_t last = indsn.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view() : indsn.substr(0, last + 1);
}

FreeFormLine& FreeFormLine::Text(std::string_view item) {
  text_ += item;
  after_item_ = true;
  return *this;
}

FreeFormLine& FreeFormLine::Number(std::int32_t value) {
  if (after_item_ && text_.back() != ' ') text_ += ' ';
  char digits[16];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  text_.append(digits, result.ptr);
  after_item_ = true;
  return *this;
}

}  // namespace dsdeval
