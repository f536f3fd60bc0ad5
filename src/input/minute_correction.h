// Turns the fields of one minute line into that minute's day-grid entries.
//
// Every line sets the minute's ombrometer value. A line that carries counts
// (nr >= 7) is accepted when it holds at least 10 drops and no more than 70%
// of them in classes 6 to 8 (the instrument's test signal); an accepted
// minute's counts are corrected for dead time and turned into N(D) with the
// activity factor. A rejected minute leaves counts and N(D) as they were.
#ifndef DSDEVAL_INPUT_MINUTE_CORRECTION_H_
#define DSDEVAL_INPUT_MINUTE_CORRECTION_H_

#include <cstdint>

#include "grid/day_grid.h"
#include "input/dead_time_correction.h"
#include "input/line_splitter.h"
#include "tables/class_tables.h"

namespace dsdeval {

enum class MinuteOutcome { kNoCounts, kTooFewDrops, kTestSignal, kAccepted };

struct MinuteResult {
  MinuteOutcome outcome = MinuteOutcome::kNoCounts;
  std::int32_t itest = 0;  // raw drops of classes 6 to 8
  std::int32_t ntot = 0;   // raw drops of all classes
};

// The ombrometer reading (in tenths) as the value stored for the minute.
float OmbrometerValue(std::int32_t reading);

// The factor of N(D) given by the activity field: -field/100, so -100 is 1.
float ActivityFactor(std::int32_t field);

// Corrects the minute `izeit` (which must have a slot in `grid`) from the
// full-form fields iread[1..26], of which the line supplied entries 1..nr.
MinuteResult CorrectMinute(const ClassTables& tables, const FieldBuffer& iread, std::int32_t nr,
                           std::int32_t izeit, DayGrid& grid);

namespace internal {

// CorrectMinute() with the dead-time correction done by `kernel` (the
// portable one or what FastestDeadTimeKernel() gives) from the weights
// `columns` of `tables`; CorrectMinute() uses the fastest kernel.
MinuteResult CorrectMinute(DeadTimeKernel kernel, const DeadTimeColumns& columns,
                           const ClassTables& tables, const FieldBuffer& iread, std::int32_t nr,
                           std::int32_t izeit, DayGrid& grid);

}  // namespace internal

}  // namespace dsdeval

#endif  // DSDEVAL_INPUT_MINUTE_CORRECTION_H_
