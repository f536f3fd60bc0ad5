// The values of one evaluation pass, kept for its netCDF file.
//
// PassRecorder is a sink of the pass: it keeps the very floats that the text
// result files format, for every interval of the day and not only for those
// with drops. An interval without drops holds 0 where 0 is the truth (rain
// rate, liquid water content, N(D) as averaged, the drop totals, the running
// amounts and ombrometer values as they are) and the fill value where the
// quantity is undefined (reflectivity, N_0, D_0). NaN and infinities that
// the evaluation forms are kept as they are.
#ifndef DSDEVAL_NC_PASS_RECORD_H_
#define DSDEVAL_NC_PASS_RECORD_H_

#include <cstdint>
#include <vector>

#include "base/status.h"
#include "dayfile/day_file_schema.h"
#include "evaluation/interval_evaluation.h"
#include "evaluation/pass.h"

namespace dsdeval {

// The fill value of a float, which marks a value as undefined without being
// confused with a NaN of the evaluation.
inline constexpr float kUndefinedFloat = dayfile::kFillFloat;

struct PassRecord {
  explicit PassRecord(std::int32_t length);

  std::int32_t k;
  std::int32_t intervals;  // of the day: 1440 / k
  std::vector<float> nd;   // N(D) per interval and class, classes 1..20 side by side
  std::vector<float> rain_rate;
  std::vector<float> reflectivity;
  std::vector<float> water_content;
  std::vector<float> n0;
  std::vector<float> d0;
  std::vector<std::int32_t> drops;
  std::vector<std::int32_t> corrected_drops;
  std::vector<float> rain_amount;
  std::vector<float> ombrometer_rate;
  std::vector<float> ombrometer_amount;
  PassTotals totals;            // after the fit
  float zr_coefficient = 0.0f;  // a = 10^rega
};

class PassRecorder : public PassSink {
 public:
  explicit PassRecorder(PassRecord& record) : PassSink(Intervals::kAll), record_(record) {}

  Status Interval(std::int32_t index, bool has_drops, const IntervalValues& values,
                  const PassTotals& totals) override;
  Status PassEnd(std::int32_t k, const PassTotals& totals) override;

 private:
  PassRecord& record_;
};

}  // namespace dsdeval

#endif  // DSDEVAL_NC_PASS_RECORD_H_
