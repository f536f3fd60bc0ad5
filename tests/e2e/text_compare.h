// Comparison of whole text files for the end-to-end tests: a difference is
// reported as the first line where the texts part, not as two whole files.
#ifndef DSDEVAL_TESTS_E2E_TEXT_COMPARE_H_
#define DSDEVAL_TESTS_E2E_TEXT_COMPARE_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace dsdtest {

// "" when `actual` equals `expected` byte for byte; otherwise the number of
// the first differing line (from 1), the first differing column and both
// lines, so that a failure shows the field that went wrong.
inline std::string FirstDifference(std::string_view expected, std::string_view actual) {
  if (expected == actual) return "";
  const std::size_t common = std::min(expected.size(), actual.size());
  std::size_t at = 0;
  while (at < common && expected[at] == actual[at]) ++at;
  const std::size_t newline = expected.substr(0, at).rfind('\n');
  const std::size_t line_start = newline == std::string_view::npos ? 0 : newline + 1;
  const auto line_of = [line_start](std::string_view text) {
    if (line_start >= text.size()) return std::string("<end of text>");
    const std::size_t end = text.find('\n', line_start);
    return std::string(text.substr(
        line_start, end == std::string_view::npos ? std::string_view::npos : end - line_start));
  };
  const auto line =
      std::count(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(at), '\n');
  return "line " + std::to_string(line + 1) + ", column " + std::to_string(at - line_start + 1) +
         "\n  expected: \"" + line_of(expected) + "\"\n  actual:   \"" + line_of(actual) + "\"";
}

// For EXPECT_TRUE: success when the texts are equal, otherwise a failure
// that carries FirstDifference's report.
inline ::testing::AssertionResult SameText(std::string_view expected, std::string_view actual) {
  const std::string difference = FirstDifference(expected, actual);
  if (difference.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << difference;
}

}  // namespace dsdtest

#endif  // DSDEVAL_TESTS_E2E_TEXT_COMPARE_H_
