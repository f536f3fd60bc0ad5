// The result files of one evaluation pass and the console summary.
//
// A pass of k minutes writes three files beside the raw minute file, named
// after it with "_c.", the two-digit k and a letter in place of the first
// ".dsd": the interval parameter file ("t"), the spectrum file ("d") and the
// summary file ("s"). Files are created anew, replacing old ones, and stay
// open until Close(). Every write is checked; the first failure comes back as
// a one-line reason naming the file.
#ifndef DSDEVAL_REPORT_RESULT_FILES_H_
#define DSDEVAL_REPORT_RESULT_FILES_H_

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "evaluation/interval_evaluation.h"
#include "input/raw_file.h"
#include "tables/class_tables.h"

namespace dsdeval {

inline constexpr std::string_view kDiameterNote = "Calculated with 16% diminished drop diameters";

// The name of result file `suffix` ('t', 'd' or 's') of pass k, built from
// the completed input name (80 bytes holding ".dsd").
std::string ResultName(std::string_view indsn, std::int32_t k, char suffix);

// The header lines of the interval parameter file and the spectrum file.
std::string ParameterHeader();
std::string SpectrumHeader(const ClassTables& tables);

// Lengths of the records, without the line break.
inline constexpr std::size_t kParameterRecordLength = 88;
inline constexpr std::size_t kSpectrumRecordLength = 183;

// One record of each file, with its line break: Put* writes it at `out` and
// returns the byte after it, Append* adds it to a string.
char* PutParameterRecord(char* out, const DayDate& date, const IntervalValues& values,
                         const PassTotals& totals);
char* PutSpectrumRecord(char* out, const DayDate& date, const IntervalValues& values);
void AppendParameterRecord(std::string& out, const DayDate& date, const IntervalValues& values,
                           const PassTotals& totals);
void AppendSpectrumRecord(std::string& out, const DayDate& date, const IntervalValues& values);

// The four summary lines of a pass.
std::string SummaryBlock(std::int32_t k, const PassTotals& totals);

class ResultFiles {
 public:
  ResultFiles() = default;
  ResultFiles(const ResultFiles&) = delete;
  ResultFiles& operator=(const ResultFiles&) = delete;
  ~ResultFiles();

  // Creates the three files of pass k and writes the headers. Returns the
  // reason of a failure, empty on success.
  [[nodiscard]] std::string Open(std::string_view indsn, std::int32_t k, const ClassTables& tables);

  // Writes the two records of an interval with drops.
  [[nodiscard]] std::string WriteRecords(const DayDate& date, const IntervalValues& values,
                                         const PassTotals& totals);

  // Writes the summary block and the diameter note to the summary file.
  [[nodiscard]] std::string WriteSummary(std::string_view block);

  // Flushes and closes all three files.
  [[nodiscard]] std::string Close();

 private:
  struct File {
    std::string name;
    std::FILE* stream = nullptr;
    std::unique_ptr<char[]> buffer;  // the stream's, so that it writes in large blocks
  };
  enum { kParameters, kSpectrum, kSummary };

  [[nodiscard]] static std::string Write(File& file, std::string_view text);

  std::array<File, 3> files_;
};

}  // namespace dsdeval

#endif  // DSDEVAL_REPORT_RESULT_FILES_H_
