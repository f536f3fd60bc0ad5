// Which parts of a day the station did not observe.
//
// A MinuteSpan is a stretch of minutes [start, end) of the day, 0..1440.
// The day page shades the missing spans on its time axes so that a logger
// gap does not look like a dry spell. The text result files do not say
// which minutes had no line, so a page drawn from them has no spans.
#ifndef DSDEVAL_PAGES_DAY_COVERAGE_H_
#define DSDEVAL_PAGES_DAY_COVERAGE_H_

#include <cstdint>
#include <vector>

namespace dsdplot {

struct MinuteSpan {
  std::int32_t start = 0;
  std::int32_t end = 0;
  bool operator==(const MinuteSpan&) const = default;
};

struct DayCoverage {
  // Ascending, not touching each other.
  std::vector<MinuteSpan> missing;
};

}  // namespace dsdplot

#endif  // DSDEVAL_PAGES_DAY_COVERAGE_H_
