// The reference splitter of minute lines: the legacy algorithm byte by byte,
// a line first cleaned, then split. The tests and the fuzzers hold the
// production splitter (input/line_splitter.h) to it on every line.
//
// The cleaned line is the data part of the line (its first kTextLength
// bytes up to the first carriage return, or 118 bytes when there is none),
// blank-filled to that length and closed by a blank and ';'. Its fields are
// the runs of non-blank bytes before the first ';'.
#ifndef DSDEVAL_TESTS_SUPPORT_REFERENCE_SPLITTER_H_
#define DSDEVAL_TESTS_SUPPORT_REFERENCE_SPLITTER_H_

#include <array>
#include <cstddef>
#include <string_view>

#include "input/line_splitter.h"

namespace dsdtest {

// Room for a cleaned line: up to 119 kept bytes (a carriage return in column
// 120), a blank and a ';'.
using CleanedLine = std::array<char, dsdeval::kTextLength + 2>;

// Writes the cleaned form of `text` into `zeile` and returns its length.
std::size_t CleanLine(std::string_view text, CleanedLine& zeile);

// Splits `zeile` into its fields up to the first ';' (or its end). When
// every field is an integer, stores the first min(count, 30) of them in
// values[1..]; otherwise `values` is left untouched and bad_field tells
// which field failed, bad_text pointing into `zeile`.
dsdeval::SplitResult Zsplit(std::string_view zeile, dsdeval::FieldBuffer& values);

// CleanLine() followed by Zsplit(), on a copy, with bad_text pointing into
// `text`.
dsdeval::SplitResult SplitMinuteLine(std::string_view text, dsdeval::FieldBuffer& values);

}  // namespace dsdtest

#endif  // DSDEVAL_TESTS_SUPPORT_REFERENCE_SPLITTER_H_
