// The fixed-column result files of one evaluation pass.
//
// A pass writes three files: the interval parameter file and the spectrum
// file, with one record each per interval with drops, and the summary file
// with the four summary lines of the pass. ResultFiles is the sink of a pass
// that writes them into an output file set: they take their names, replacing
// old ones, only when the set is committed, so a failed run leaves earlier
// results as they were. Every write is checked; the first failure comes back
// as a status naming the file.
#ifndef DSDEVAL_REPORT_RESULT_FILES_H_
#define DSDEVAL_REPORT_RESULT_FILES_H_

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "base/status.h"
#include "evaluation/interval_evaluation.h"
#include "evaluation/pass.h"
#include "input/day_date.h"
#include "io/output_file_set.h"
#include "tables/class_tables.h"

namespace dsdeval {

inline constexpr std::string_view kDiameterNote = "Calculated with 16% diminished drop diameters";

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

// The suffix letters of the three files of a pass, in the order of
// ResultFiles::Names.
inline constexpr std::array<char, 3> kResultSuffixes = {'t', 'd', 's'};

class ResultFiles : public PassSink {
 public:
  // Interval parameter file, spectrum file, summary file.
  using Names = std::array<std::string, 3>;

  ResultFiles() : PassSink(Intervals::kWithDrops) {}
  ResultFiles(const ResultFiles&) = delete;
  ResultFiles& operator=(const ResultFiles&) = delete;

  // Adds the three files of a pass to `set` and writes their headers; `date`
  // goes into every record.
  Status Open(const Names& names, const DayDate& date, const ClassTables& tables,
              OutputFileSet& set);

  // Writes the two records of an interval with drops.
  Status Interval(std::int32_t index, bool has_drops, const IntervalValues& values,
                  const PassTotals& totals) override;

  // Writes the summary block and the diameter note to the summary file.
  Status PassEnd(std::int32_t k, const PassTotals& totals) override;

 private:
  enum { kParameters, kSpectrum, kSummary };

  std::array<OutputFile*, 3> files_{};
  DayDate date_;
};

}  // namespace dsdeval

#endif  // DSDEVAL_REPORT_RESULT_FILES_H_
