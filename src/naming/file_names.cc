/*
 * Builds each name from another by cutting or extending text; no file is touched here. Completion
 * puts the extension on, CheckName judges a completed typed name, and OpenName, ResultName and
 * NcResultName derive the file names from the completed one. FindExtension is the shared base:
 * completion, the check and the result names rely on it to agree where the stem ends.
 */
#include "naming/file_names.h"

#include <algorithm>

namespace dsdeval {

namespace {

// Where the first ".dsd" of the name's own name starts, npos when it has none.
std::size_t FindExtension(std::string_view name) {
  // Searching from the start of the own name keeps a folder from counting: in "a.dsd/b" the search
  // starts at offset 6 and finds nothing.
  return name.find(kExtension, name.size() - OwnName(name).size());
}

}  // namespace

std::string_view OwnName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string TypedName(std::string_view line) {
  std::string name(line.substr(0, kNameLength));
  name.resize(kNameLength, ' ');
  return name;
}

std::string CompleteName(std::string indsn) {
  if (FindExtension(indsn) != std::string::npos) return indsn;
  const std::size_t blank = indsn.find(' ');
  if (blank == std::string::npos) return indsn;  // no room for the extension
  std::string tail(kExtension);
  // Filling to 80 bytes may also cut: with the first blank at offset 78, only ".d" fits, and
  // CheckName refuses the name.
  tail.resize(kNameLength - blank, ' ');
  indsn.replace(blank, indsn.size() - blank, tail);
  return indsn;
}

Result<std::string> CompleteArgument(std::string_view arg) {
  if (arg.find('\0') != std::string_view::npos) {
    return Status::Error("the file name holds a NUL character");
  }
  std::string completed(arg);
  if (FindExtension(completed) != std::string::npos) return completed;
  // Without a blank, find gives npos, and the min then keeps the whole length.
  completed.resize(std::min(completed.find(' '), completed.size()));
  completed += kExtension;
  return completed;
}

std::string ArgumentOpenName(std::string_view arg) {
  const Result<std::string> completed = CompleteArgument(arg);
  return std::string(completed.ok() ? OpenName(completed.value()) : arg);
}

std::string_view EchoText(std::string_view indsn) {
  const std::size_t blank = indsn.find(' ');
  return blank == std::string_view::npos ? indsn : indsn.substr(0, blank + 1);
}

Status CheckName(std::string_view indsn) {
  if (indsn.find('\0') != std::string_view::npos) {
    return Status::Error("the file name holds a NUL character");
  }
  const std::size_t stem = FindExtension(indsn);
  if (stem == std::string_view::npos) {
    return Status::Error(
        "the file name leaves no room for the extension \".dsd\" "
        "(a typed name holds at most 80 characters)");
  }
  // A stem of 74 bytes, "_c.", two digits and a letter make exactly 80; the stem includes the
  // folders.
  if (stem > kNameLength - 6) {
    return Status::Error("the file name before \".dsd\" is longer than 74 characters");
  }
  return Status::Ok();
}

std::string_view OpenName(std::string_view indsn) {
  const std::size_t last = indsn.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view() : indsn.substr(0, last + 1);
}

std::string ResultName(std::string_view indsn, std::int32_t k, char suffix,
                       std::string_view output_dir) {
  // "X.dsd" with k = 5 and 't' gives "X_c.05t"; text after the extension, such as trailing blanks,
  // is dropped.
  std::string name(indsn.substr(0, FindExtension(indsn)));
  name += "_c.";
  name += static_cast<char>('0' + k / 10 % 10);
  name += static_cast<char>('0' + k % 10);
  name += suffix;
  if (output_dir.empty()) return name;
  std::string placed(output_dir);
  if (placed.back() != '/') placed += '/';
  placed += OwnName(name);
  return placed;
}

std::string NcResultName(std::string_view indsn, std::int32_t k, std::string_view output_dir) {
  // The text result name of a name that CompleteArgument() made is never
  // cut: its stem leaves room for "_c.", two digits and a letter.
  std::string name = ResultName(indsn, k, 't', output_dir);
  name.pop_back();
  name += ".nc";
  return name;
}

}  // namespace dsdeval
