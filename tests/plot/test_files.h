// The hand-made result files of the dsdplot tests and edits of their copies.
//
// The files live in the data folder: fixture_c.01{t,d,s}, a 1-minute pass of
// five records whose values are listed in result_reader_test.cc, and
// empty_c.05{t,d,s}, a 5-minute pass without any record. Tests copy them
// into a dsdtest::TempDir and edit the copies.
#ifndef DSDEVAL_TESTS_PLOT_TEST_FILES_H_
#define DSDEVAL_TESTS_PLOT_TEST_FILES_H_

#include <cstdint>
#include <string>

#include "support/files.h"

namespace dsdplot_test {

std::string DataFile(const std::string& name);

// Copies stem_c.NNt, stem_c.NNd and stem_c.NNs of the data folder into
// `dir`; returns the name of the copied interval parameter file.
std::string CopyPass(const dsdtest::TempDir& dir, const std::string& stem_and_length);
// Number of files in `dir` whose name ends in suffix.
std::int32_t CountEnding(const dsdtest::TempDir& dir, const std::string& suffix);

// Line numbers count from 1; the line keeps its line feed.
void ReplaceLine(const std::string& file, std::int32_t line, const std::string& text);
// Overwrites the text at column (from 1) of the line.
void ReplaceColumns(const std::string& file, std::int32_t line, std::int32_t column,
                    const std::string& text);
void RemoveLine(const std::string& file, std::int32_t line);

}  // namespace dsdplot_test

#endif  // DSDEVAL_TESTS_PLOT_TEST_FILES_H_
