// Reading one evaluation pass back from its three result files.
//
// ReadPass() takes the name of an interval parameter file (X_c.01t or
// X_c.05t), reads it together with the spectrum file and the summary file of
// the same pass (the same name ending in 'd' and 's') and checks every line
// against its fixed-column layout. A value field that overflowed (asterisks)
// or that holds "NaN" reads as NaN; "Inf" and "-Inf" read as infinities, so
// every value that a reader cannot draw is one that is not finite. A file
// that is missing or does not fit its layout gives a failed Status whose
// message reads "FILE:LINE: TEXT", or "FILE: TEXT" when no single line is at
// fault.
#ifndef DSDEVAL_RESULTREAD_RESULT_READER_H_
#define DSDEVAL_RESULTREAD_RESULT_READER_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/instrument.h"
#include "base/result.h"
#include "dayfile/day_model.h"

namespace dsdplot {

using dsdeval::kMinutesPerDay;

// The date written in every record; a field that overflowed is empty.
struct RecordDate {
  std::optional<std::int32_t> year;
  std::optional<std::int32_t> month;
  std::optional<std::int32_t> day;
  bool operator==(const RecordDate&) const = default;
};

// One record of the interval parameter file.
struct IntervalRecord {
  std::int32_t stamp_minute = 0;  // time stamp as minutes of the day, 0..1440
  double rain_rate = 0.0;         // mm/h, from the drops
  double reflectivity = 0.0;      // dBZ
  double water_content = 0.0;     // liquid water content
  double n0 = 0.0;                // N_0 of the exponential fit
  double d0 = 0.0;                // D_0 in mm
  double rain_sum = 0.0;          // running rain amount of the pass, mm
  double ombrometer_rate = 0.0;   // mm/h, from the ombrometer
  double ombrometer_sum = 0.0;    // running ombrometer amount, mm
};

// One record of the spectrum file: mean N(D) per class, 1/(m^3 mm).
struct SpectrumRecord {
  std::int32_t stamp_minute = 0;
  std::array<double, dsdeval::kSizeClasses> nd{};
};

// The four summary lines. Fields that overflowed or are not finite are NaN
// (or infinite); the texts are kept as written for display.
struct PassSummary {
  std::int32_t interval_count = 0;  // intervals with precipitation
  std::int32_t minutes = 1;         // averaging length of the pass, 1 or 5
  double precipitation_sum = 0.0;   // mm
  double max_rain_rate = 0.0;       // mm/h
  double coefficient = 0.0;         // a of Z = a R^b
  double exponent = 0.0;            // b of Z = a R^b
  std::int32_t fit_count = 0;       // intervals in the fit
  std::string coefficient_text;     // the fields as written, trimmed
  std::string exponent_text;
};

struct PassResults {
  std::string interval_file;  // names as opened
  std::string spectrum_file;
  std::string summary_file;
  std::optional<RecordDate> date;                         // empty when the pass wrote no records
  std::array<double, dsdeval::kSizeClasses> diameters{};  // mean class diameters, mm
  std::vector<IntervalRecord> intervals;                  // ascending time
  std::vector<SpectrumRecord> spectra;                    // one per interval record
  PassSummary summary;
};

// The names of the spectrum and summary files that belong to an interval
// parameter file; fails when the name does not end in 't'.
dsdeval::Result<std::string> SpectrumFileName(const std::string& interval_file);
dsdeval::Result<std::string> SummaryFileName(const std::string& interval_file);

// Reads and checks the three files of one pass.
dsdeval::Result<PassResults> ReadPass(const std::string& interval_file);

// The pass as the day model (dayfile/day_model.h): every interval of the
// day, those with a record marked with drops and holding the record's R, Z,
// W, N_0, D_0, running amounts, ombrometer rate and N(D), every other one
// NaN (the text files do not give them); the mean class diameters; the
// day's values of the summary, with a and b also as the texts written
// (DayModel::texts). A date field that overflowed is 0 in the date. Of two
// records for one interval the later stands.
dsdeval::dayfile::DayModel ModelOfPass(const PassResults& pass);

}  // namespace dsdplot

#endif  // DSDEVAL_RESULTREAD_RESULT_READER_H_
