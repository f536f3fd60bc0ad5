#include "naming/file_names.h"

#include <algorithm>

namespace dsdeval {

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

Status CheckName(std::string_view indsn) {
  if (indsn.find('\0') != std::string_view::npos) {
    return Status::Error("the file name holds a NUL character");
  }
  const std::size_t stem = indsn.find(kExtension);
  if (stem == std::string_view::npos) {
    return Status::Error("the file name leaves no room for the extension \".dsd\"");
  }
  if (stem > kNameLength - 6) {
    return Status::Error("the file name before \".dsd\" is longer than 74 characters");
  }
  return Status::Ok();
}

std::string_view OpenName(std::string_view indsn) {
  const std::size_t last = indsn.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view() : indsn.substr(0, last + 1);
}

std::string ResultName(std::string_view indsn, std::int32_t k, char suffix) {
  std::string name(indsn.substr(0, indsn.find(kExtension)));
  name += "_c.";
  name += static_cast<char>('0' + k / 10 % 10);
  name += static_cast<char>('0' + k % 10);
  name += suffix;
  name.resize(std::min(name.size(), kNameLength));
  return std::string(OpenName(name));
}

}  // namespace dsdeval
