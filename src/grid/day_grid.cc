#include "grid/day_grid.h"

#include <cstdlib>

namespace dsdeval {

std::size_t DayGrid::Index(std::int32_t minute) {
  // A slot outside the day would be a write past the grid: stop hard rather
  // than corrupt memory. Callers check HasSlot() first.
  if (!HasSlot(minute)) std::abort();
  return static_cast<std::size_t>(minute);
}

}  // namespace dsdeval
