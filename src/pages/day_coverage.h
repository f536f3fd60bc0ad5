// Which parts of a day the sensor did not observe, and why.
//
// A MinuteSpan is a stretch of minutes [start, end) of the day, 0..1440,
// whose drops nobody counted: no line was logged, the line held only the
// ombrometer's fields, or the instrument ran its test signal. The day page
// shades these spans on its time axes, each reason in its own shade, so
// that a logger gap or a failed sensor does not look like a dry spell. The
// text result files do not say which minutes were not observed, so a page
// drawn from them has no spans.
#ifndef DSDEVAL_PAGES_DAY_COVERAGE_H_
#define DSDEVAL_PAGES_DAY_COVERAGE_H_

#include <cstdint>
#include <vector>

namespace dsdplot {

enum class Unobserved { kNoLine, kOmbrometerOnly, kTestSignal };

struct MinuteSpan {
  std::int32_t start = 0;
  std::int32_t end = 0;
  Unobserved reason = Unobserved::kNoLine;
  bool operator==(const MinuteSpan&) const = default;
};

struct DayCoverage {
  // Ascending; neighbouring spans of the same reason are merged.
  std::vector<MinuteSpan> missing;
};

}  // namespace dsdplot

#endif  // DSDEVAL_PAGES_DAY_COVERAGE_H_
