#include "input/dead_time_correction.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "tables/class_tables.h"

namespace dsdeval {
namespace {

// The kernels read each column as whole aligned runs of rows, the rows past
// the 20 classes included; a column out of place or out of alignment gives
// wrong sums or a fault.
TEST(DeadTimeColumnsTest, HoldTheWeightsColumnByColumn) {
  const ClassTables tables = BuildClassTables();
  const DeadTimeColumns columns(tables);
  for (int j = 1; j <= kSizeClasses; ++j) {
    SCOPED_TRACE(::testing::Message() << "column " << j);
    const float* weights = columns.weights(j);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(weights) % 32, 0u);
    for (int i = 1; i <= kSizeClasses; ++i)
      EXPECT_EQ(weights[i - 1], tables.smk[i][j]) << "row " << i;
    for (int row = kSizeClasses; row < kDeadTimeRows; ++row) EXPECT_EQ(weights[row], 0.0f);
  }
}

}  // namespace
}  // namespace dsdeval
