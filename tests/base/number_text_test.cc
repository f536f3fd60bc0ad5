// Numbers on the pages and in the campaign table.
#include "base/number_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace dsdeval {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Guards against the page and the table telling a missing value apart
// differently: not finite values read as the result files write them.
TEST(NumberTextTest, NotFiniteValuesReadAsInTheResultFiles) {
  for (const auto& [value, text] :
       std::vector<std::pair<double, std::string>>{{kNaN, "NaN"}, {kInf, "Inf"}, {-kInf, "-Inf"}}) {
    EXPECT_EQ(Fixed(value, 1), text);
    EXPECT_EQ(Fixed(value, 0), text);
    EXPECT_EQ(Rounded(value), text);
  }
}

// Guards against a coefficient rounded half to even (as printf does) where
// the table promises halves away from zero.
TEST(NumberTextTest, FixedDecimalsAndRoundedHalvesAwayFromZero) {
  EXPECT_EQ(Fixed(281.4, 1), "281.4");
  EXPECT_EQ(Fixed(1.3333, 2), "1.33");
  EXPECT_EQ(Fixed(0.0, 1), "0.0");
  EXPECT_EQ(Fixed(-2.5, 0), "-2");  // binary -2.5 is exact: printf rounds to even
  EXPECT_EQ(Rounded(2.5), "3");
  EXPECT_EQ(Rounded(-2.5), "-3");
  EXPECT_EQ(Rounded(190.6), "191");
  EXPECT_EQ(Rounded(0.49), "0");
}

}  // namespace
}  // namespace dsdeval
