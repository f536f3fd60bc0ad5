// Scratch folders and file edits for the dsdplot tests.
//
// The hand-made result files live in the data folder: fixture_c.01{t,d,s}, a
// 1-minute pass of five records whose values are listed in
// result_reader_test.cc, and empty_c.05{t,d,s}, a 5-minute pass without any
// record. Tests copy them into a fresh folder and edit the copies.
#ifndef DSDEVAL_TESTS_PLOT_TEST_FILES_H_
#define DSDEVAL_TESTS_PLOT_TEST_FILES_H_

#include <cstdint>
#include <filesystem>
#include <string>

namespace dsdplot_test {

std::string DataFile(const std::string& name);

// A new empty folder, removed with everything in it when the object goes.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  // Copies stem_c.NNt, stem_c.NNd and stem_c.NNs of the data folder here;
  // returns the name of the copied interval parameter file.
  std::string CopyPass(const std::string& stem_and_length) const;
  // Number of files here whose name ends in suffix.
  std::int32_t CountEnding(const std::string& suffix) const;

 private:
  std::filesystem::path path_;
};

std::string ReadText(const std::string& file);
void WriteText(const std::string& file, const std::string& text);
// Line numbers count from 1; the line keeps its line feed.
void ReplaceLine(const std::string& file, std::int32_t line, const std::string& text);
// Overwrites the text at column (from 1) of the line.
void ReplaceColumns(const std::string& file, std::int32_t line, std::int32_t column,
                    const std::string& text);
void RemoveLine(const std::string& file, std::int32_t line);

}  // namespace dsdplot_test

#endif  // DSDEVAL_TESTS_PLOT_TEST_FILES_H_
