// The per-minute store of one day.
//
// One slot per minute of the day, 0 (00:00) to 1439 (23:59). Every entry is
// zero until the input phase writes it; the evaluation passes only read it.
// A write replaces an entry whole; nothing is ever cleared.
#ifndef DSDEVAL_GRID_DAY_GRID_H_
#define DSDEVAL_GRID_DAY_GRID_H_

#include <array>
#include <cstdint>

#include "base/instrument.h"
#include "tables/class_tables.h"

namespace dsdeval {

struct MinuteSlot {
  std::int32_t ntropf = 0;   // raw drop total of the minute
  std::int32_t nktropf = 0;  // dead-time corrected drop total
  float ombro = 0.0f;        // ombrometer value
  ClassArray spekt{};        // N(D) per class 1..20
};

class DayGrid {
 public:
  // True for a minute of the day that has a slot.
  static bool HasSlot(std::int32_t minute) { return minute >= 0 && minute < kMinutesPerDay; }

  // Precondition: HasSlot(minute).
  MinuteSlot& slot(std::int32_t minute) { return slots_[Index(minute)]; }
  const MinuteSlot& slot(std::int32_t minute) const { return slots_[Index(minute)]; }

 private:
  static std::size_t Index(std::int32_t minute);

  std::array<MinuteSlot, kMinutesPerDay> slots_{};
};

}  // namespace dsdeval

#endif  // DSDEVAL_GRID_DAY_GRID_H_
