/*
 * Copies result files out of the data folder and edits the copies by line and column. Each edit
 * reads the whole file, splits it into lines, changes one and writes everything back, so line
 * numbers given later refer to the file as already edited.
 */
#include "test_files.h"

#include <filesystem>
#include <stdexcept>
#include <vector>

namespace dsdplot_test {

namespace {

using dsdtest::ReadFile;
using dsdtest::WriteFile;

// Each piece keeps its line feed, so Join restores the text byte for byte: "a\nb" gives "a\n" and
// "b", and empty text gives no lines.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end + 1 - start));
    start = end + 1;
  }
  return lines;
}

std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line;
  return text;
}

std::string& LineAt(std::vector<std::string>& lines, std::int32_t line) {
  if (line < 1 || static_cast<std::size_t>(line) > lines.size()) {
    throw std::out_of_range("no line " + std::to_string(line));
  }
  return lines[static_cast<std::size_t>(line - 1)];
}

}  // namespace

std::string DataFile(const std::string& name) {
  return std::string(DSDPLOT_TEST_DATA) + "/" + name;
}

std::string CopyPass(const dsdtest::TempDir& dir, const std::string& stem_and_length) {
  for (const char letter : std::string("tds")) {
    const std::string name = stem_and_length + letter;
    // Throws when the target already exists, so a pass can be copied into a directory only once.
    std::filesystem::copy_file(DataFile(name), dir.path() / name);
  }
  return dir.File(stem_and_length + "t");
}

std::int32_t CountEnding(const dsdtest::TempDir& dir, const std::string& suffix) {
  std::int32_t n = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    // The size check comes first because the unsigned subtraction would wrap for a name shorter
    // than the suffix.
    if (name.size() >= suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
      ++n;
    }
  }
  return n;
}

void ReplaceLine(const std::string& file, std::int32_t line, const std::string& text) {
  std::vector<std::string> lines = SplitLines(ReadFile(file));
  LineAt(lines, line) = text + "\n";
  WriteFile(file, Join(lines));
}

void ReplaceColumns(const std::string& file, std::int32_t line, std::int32_t column,
                    const std::string& text) {
  std::vector<std::string> lines = SplitLines(ReadFile(file));
  // The text must end before the line feed, or that is overwritten too and the next line joins
  // this one.
  LineAt(lines, line).replace(static_cast<std::size_t>(column - 1), text.size(), text);
  WriteFile(file, Join(lines));
}

void RemoveLine(const std::string& file, std::int32_t line) {
  std::vector<std::string> lines = SplitLines(ReadFile(file));
  // Called only for its range check, since erasing outside the vector is undefined.
  LineAt(lines, line);
  lines.erase(lines.begin() + (line - 1));
  WriteFile(file, Join(lines));
}

}  // namespace dsdplot_test
