#include "physics/logarithm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace dsdeval::physics {
namespace {

// Against the C library's log, an independent implementation: arguments
// from 1e-300 to 1e300 in steps of a non-round ratio, the neighbours of
// sqrt 2 and of powers of 2 (where the mantissa is halved or the exponent
// changes), and 1, whose logarithm is exactly 0. Guards against a wrong
// exponent or mantissa split, a series cut too short (an error of 1e-10 or
// more near sqrt 2) and a lost low part of ln 2 (an error of 1e-10 e).
TEST(LogarithmTest, MatchesTheLibraryToAFewUnitsInTheLastPlace) {
  std::vector<double> x;
  for (double v = 1e-300; v < 1e300; v *= 1.37035999) x.push_back(v);
  for (const double v : {std::sqrt(2.0), 0.5 * std::sqrt(2.0), 1.0, 2.0, 0.5, 1024.0}) {
    x.push_back(v);
    x.push_back(std::nextafter(v, 0.0));
    x.push_back(std::nextafter(v, 4.0 * v));
  }
  std::vector<double> out(x.size());
  NaturalLogarithms(x, out);
  for (std::size_t k = 0; k < x.size(); ++k) {
    const double expected = std::log(x[k]);
    EXPECT_NEAR(
        out[k], expected,
        4.0 * std::numeric_limits<double>::epsilon() * std::fmax(std::fabs(expected), 1e-300))
        << x[k];
  }
  const double one[] = {1.0};
  double zero[] = {1.0};
  NaturalLogarithms(one, zero);
  EXPECT_EQ(zero[0], 0.0);
}

// Values outside the positive normal numbers take the library's value:
// guards against garbage from the bit manipulation for 0 (-inf), negative
// numbers and NaN (NaN), infinity and subnormals.
TEST(LogarithmTest, ValuesBeyondThePositiveNormalsAreTheLibrarys) {
  const double x[] = {0.0,
                      -1.0,
                      std::numeric_limits<double>::infinity(),
                      std::numeric_limits<double>::quiet_NaN(),
                      std::numeric_limits<double>::denorm_min(),
                      1e-310};
  double out[6];
  NaturalLogarithms(x, out);
  EXPECT_EQ(out[0], -std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(out[1]));
  EXPECT_EQ(out[2], std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(out[3]));
  EXPECT_NEAR(out[4], -744.44007192138126, 1e-12);  // log(2^-1074) = -1074 ln 2
  EXPECT_NEAR(out[5], std::log(1e-310), 1e-12);
}

}  // namespace
}  // namespace dsdeval::physics
