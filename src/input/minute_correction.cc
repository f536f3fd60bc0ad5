#include "input/minute_correction.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "input/dead_time_correction.h"
#include "tables/arithmetic.h"

namespace dsdeval {

namespace {

// The reading per minute tied to a drop count by the root of a quadratic.
float OmbrometerDrops(float v) {
  const float q = v / 60.0f;
  const float c = 0.0171f - q;
  const float d = 1.8456e-05f - c * 1.7712e-05f;
  const float r = std::sqrt(d) - 0.004296f;
  const float x = r / 8.856e-06f;
  return static_cast<float>(SaturatingRound(x));
}

std::int32_t SumOfCounts(const FieldBuffer& iread, int first_class, int last_class) {
  std::int32_t sum = 0;
  for (int i = first_class; i <= last_class; ++i) {
    sum = WrappingAdd(sum, iread[kFieldsBeforeCounts + i]);
  }
  return sum;
}

// The weights of `tables` by column, built again only for other tables: in
// a run, once, as its tables are built once and then only read.
const DeadTimeColumns& ColumnsOf(const ClassTables& tables) {
  // Both start out constant, which keeps every later look-up to a compare.
  thread_local const ClassTables* built_from = nullptr;
  thread_local std::optional<DeadTimeColumns> columns;
  if (built_from != &tables) [[unlikely]] {
    columns.emplace(tables);
    built_from = &tables;
  }
  return *columns;
}

}  // namespace

float OmbrometerValue(std::int32_t reading) {
  const float v = static_cast<float>(reading) * 0.1f;
  if (!(v > 0.0f && v < 9.0f)) return v;
  // The larger of 0 and the drops; they are a whole number, never NaN or -0,
  // so this is what fmax gives.
  return std::max(0.0f, OmbrometerDrops(v)) * 0.3f;
}

float ActivityFactor(std::int32_t field) { return -(static_cast<float>(field) * 0.01f); }

MinuteResult CorrectMinute(const ClassTables& tables, const FieldBuffer& iread, std::int32_t nr,
                           std::int32_t izeit, DayGrid& grid) {
  static const DeadTimeKernel kernel = FastestDeadTimeKernel();
  return internal::CorrectMinute(kernel, ColumnsOf(tables), tables, iread, nr, izeit, grid);
}

namespace internal {

MinuteResult CorrectMinute(DeadTimeKernel kernel, const DeadTimeColumns& columns,
                           const ClassTables& tables, const FieldBuffer& iread, std::int32_t nr,
                           std::int32_t izeit, DayGrid& grid) {
  MinuteSlot& slot = grid.slot(izeit);
  slot.ombro = OmbrometerValue(iread[5]);
  MinuteResult result;
  if (nr < 7) return result;

  result.ntot = SumOfCounts(iread, 1, kSizeClasses);
  if (result.ntot < 10) {
    result.outcome = MinuteOutcome::kTooFewDrops;
    return result;
  }
  result.itest = SumOfCounts(iread, 6, 8);
  if (static_cast<float>(result.itest) > static_cast<float>(result.ntot) * 0.7f) {
    result.outcome = MinuteOutcome::kTestSignal;
    return result;
  }

  const float aktiv = ActivityFactor(iread[6]);
  slot.nktropf = kernel(columns, tables, iread, aktiv, slot.spekt);
  slot.ntropf = result.ntot;
  result.outcome = MinuteOutcome::kAccepted;
  return result;
}

}  // namespace internal

}  // namespace dsdeval
