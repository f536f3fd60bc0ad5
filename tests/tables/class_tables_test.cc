#include "tables/class_tables.h"

#include <gtest/gtest.h>

namespace dsdeval {
namespace {

TEST(ClassTablesTest, Builds) {
  const ClassTables t = BuildClassTables();
  EXPECT_EQ(t.dg[21], 5.52f);
}

}  // namespace
}  // namespace dsdeval
