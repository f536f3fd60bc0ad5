#include "test_files.h"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace dsdplot_test {

namespace {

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

ScratchDir::ScratchDir() {
  static std::atomic<std::int32_t> counter{0};
  path_ = std::filesystem::temp_directory_path() /
          ("dsdplot_test_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string ScratchDir::CopyPass(const std::string& stem_and_length) const {
  for (const char letter : std::string("tds")) {
    const std::string name = stem_and_length + letter;
    std::filesystem::copy_file(DataFile(name), path_ / name);
  }
  return File(stem_and_length + "t");
}

std::int32_t ScratchDir::CountEnding(const std::string& suffix) const {
  std::int32_t n = 0;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    const std::string name = entry.path().filename().string();
    if (name.size() >= suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
      ++n;
    }
  }
  return n;
}

std::string ReadText(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteText(const std::string& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
}

void ReplaceLine(const std::string& file, std::int32_t line, const std::string& text) {
  std::vector<std::string> lines = SplitLines(ReadText(file));
  LineAt(lines, line) = text + "\n";
  WriteText(file, Join(lines));
}

void ReplaceColumns(const std::string& file, std::int32_t line, std::int32_t column,
                    const std::string& text) {
  std::vector<std::string> lines = SplitLines(ReadText(file));
  LineAt(lines, line).replace(static_cast<std::size_t>(column - 1), text.size(), text);
  WriteText(file, Join(lines));
}

void RemoveLine(const std::string& file, std::int32_t line) {
  std::vector<std::string> lines = SplitLines(ReadText(file));
  LineAt(lines, line);
  lines.erase(lines.begin() + (line - 1));
  WriteText(file, Join(lines));
}

}  // namespace dsdplot_test
