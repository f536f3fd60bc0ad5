// A stream for the code under test to write to, and what it received.
#ifndef DSDEVAL_TESTS_SUPPORT_CAPTURED_H_
#define DSDEVAL_TESTS_SUPPORT_CAPTURED_H_

#include <cstdio>
#include <string>

namespace dsdtest {

class Captured {
 public:
  Captured() : file_(std::tmpfile()) {}
  ~Captured() {
    if (file_ != nullptr) std::fclose(file_);
  }
  Captured(const Captured&) = delete;
  Captured& operator=(const Captured&) = delete;

  std::FILE* get() const { return file_; }

  // Everything written so far; writing may go on afterwards.
  std::string Text() const {
    std::fflush(file_);
    std::rewind(file_);
    std::string text;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file_)) > 0) text.append(buffer, n);
    std::fseek(file_, 0, SEEK_END);
    return text;
  }

 private:
  std::FILE* file_;
};

}  // namespace dsdtest

#endif  // DSDEVAL_TESTS_SUPPORT_CAPTURED_H_
