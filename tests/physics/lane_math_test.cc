#include "physics/lane_math.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

namespace dsdeval::physics::lanes {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Point {
  double y, x;
};

// atan2 of each point by ArcTangent() in lanes of kWidth; the points past
// the last full run of lanes are paired with (1, 1).
template <int kWidth>
std::vector<double> ArcTangents(const std::vector<Point>& points) {
  using Doubles = typename LaneTypes<kWidth>::Doubles;
  std::vector<double> out(points.size());
  for (std::size_t k = 0; k < points.size(); k += kWidth) {
    Doubles y;
    Doubles x;
    for (int j = 0; j < kWidth; ++j) {
      const bool inside = k + j < points.size();
      y[j] = inside ? points[k + j].y : 1.0;
      x[j] = inside ? points[k + j].x : 1.0;
    }
    Doubles angle;
    ArcTangent<kWidth>(y, x, angle);
    for (int j = 0; j < kWidth && k + j < points.size(); ++j) out[k + j] = angle[j];
  }
  return out;
}

// log of each element by Log() in lanes of kWidth; the elements past the
// last full run of lanes are paired with 1.
template <int kWidth>
std::vector<double> Logarithms(const std::vector<double>& x) {
  using Doubles = typename LaneTypes<kWidth>::Doubles;
  std::vector<double> out(x.size());
  for (std::size_t k = 0; k < x.size(); k += kWidth) {
    Doubles v;
    for (int j = 0; j < kWidth; ++j) v[j] = k + j < x.size() ? x[k + j] : 1.0;
    Doubles logarithm;
    Log<kWidth>(v, logarithm);
    for (int j = 0; j < kWidth && k + j < x.size(); ++j) out[k + j] = logarithm[j];
  }
  return out;
}

// Units in the last place of the C library's value between a and it.
double UlpsFrom(double a, double library) {
  const double ulp = std::nextafter(std::fabs(library), kInf) - std::fabs(library);
  return std::fabs(a - library) / ulp;
}

// Against the C library's atan2, an independent implementation, over the
// whole plane: random angles in all four quadrants at magnitudes from 1e-300
// to 1e300 (and with |y| and |x| far apart, where the quotient is tiny or
// huge), the axes and the diagonals, and both sides of the bounds between
// the ranges of the reduction (tan of 1/8, 3/8, 5/8 and 7/8 of 45 degrees
// is not the bound; t = |y/x| of 1/8 ... 7/8 is). Guards against a wrong
// quadrant or octant, a constant of atan c or pi with a wrong digit, and a
// series cut too short (without its last two terms the error near |u| = 1/8
// is some 1e-14 of the angle, a hundred units in the last place): all
// within 4 units in the last place of the library's value, in two lanes and
// bit for bit the same in four. (The low parts of the constants are below
// one unit in the last place; they are not what this can see.)
TEST(ArcTangentTest, MatchesTheLibraryToAFewUnitsInTheLastPlace) {
  std::vector<Point> points;
  std::mt19937_64 random(20240605);
  std::uniform_real_distribution<double> angle(-std::numbers::pi, std::numbers::pi);
  std::uniform_real_distribution<double> exponent(-690.0, 690.0);
  for (int k = 0; k < 200000; ++k) {
    const double a = angle(random);
    const double r = std::exp(exponent(random));
    points.push_back({r * std::sin(a), r * std::cos(a)});
  }
  for (int k = 0; k < 2000; ++k) {
    const double big = std::exp(exponent(random) / 2.0 + 345.0);
    const double small = std::exp(exponent(random) / 2.0 - 345.0);
    points.push_back({small, big});
    points.push_back({-big, small});
  }
  for (const double t : {0.125, 0.375, 0.625, 0.875, 1.0}) {
    for (const double v : {t, std::nextafter(t, 0.0), std::nextafter(t, 2.0)}) {
      for (const double sy : {1.0, -1.0}) {
        for (const double sx : {1.0, -1.0}) {
          points.push_back({sy * v * 3.0, sx * 3.0});
          points.push_back({sy * 3.0, sx * v * 3.0});
        }
      }
    }
  }
  for (const Point p : {Point{1.0, 0.0}, Point{-1.0, 0.0}, Point{0.0, 1.0}, Point{0.0, -1.0},
                        Point{1e-310, 1.0}, Point{1.0, 1e-310}, Point{-5e-324, -1.0}}) {
    points.push_back(p);
  }
  const std::vector<double> two = ArcTangents<2>(points);
  const std::vector<double> four = ArcTangents<4>(points);
  double worst = 0.0;
  for (std::size_t k = 0; k < points.size(); ++k) {
    const double expected = std::atan2(points[k].y, points[k].x);
    ASSERT_LE(UlpsFrom(two[k], expected), 4.0) << points[k].y << " " << points[k].x;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(four[k]), std::bit_cast<std::uint64_t>(two[k]))
        << points[k].y << " " << points[k].x;
    worst = std::fmax(worst, UlpsFrom(two[k], expected));
  }
  // The reduction does make errors: a perfect score would mean the library
  // was called instead.
  EXPECT_GT(worst, 0.0);
}

// The signs of zero, the infinities and NaN as the C library defines them
// (atan2(+-0, -0) = +-pi, atan2(+-inf, +-inf) = +-pi/4 or +-3pi/4,
// atan2(y, +-inf) = +-0 or +-pi, NaN in, NaN out), each bit for bit: guards
// against a sign of zero lost by the reduction and against 0/0 or inf/inf
// reaching the series.
TEST(ArcTangentTest, ZerosInfinitiesAndNaNAreTheLibrarys) {
  std::vector<Point> points;
  for (const double y : {0.0, -0.0, 1.0, -1.0, kInf, -kInf, kNaN}) {
    for (const double x : {0.0, -0.0, 2.0, -2.0, kInf, -kInf, kNaN}) points.push_back({y, x});
  }
  const std::vector<double> two = ArcTangents<2>(points);
  const std::vector<double> four = ArcTangents<4>(points);
  for (std::size_t k = 0; k < points.size(); ++k) {
    const double expected = std::atan2(points[k].y, points[k].x);
    if (std::isnan(expected)) {
      EXPECT_TRUE(std::isnan(two[k]) && std::isnan(four[k])) << points[k].y << " " << points[k].x;
      continue;
    }
    EXPECT_EQ(std::bit_cast<std::uint64_t>(two[k]), std::bit_cast<std::uint64_t>(expected))
        << points[k].y << " " << points[k].x;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(four[k]), std::bit_cast<std::uint64_t>(expected))
        << points[k].y << " " << points[k].x;
  }
}

// Against the C library's log, an independent implementation: arguments
// from 1e-300 to 1e300 in steps of a non-round ratio, the neighbours of
// sqrt 2 and of powers of 2 (where the mantissa is halved or the exponent
// changes), and 1, whose logarithm is exactly 0. Guards against a wrong
// exponent or mantissa split, a series cut too short (an error of 1e-10 or
// more near sqrt 2) and a lost low part of ln 2 (an error of 1e-10 e): all
// within 4 units in the last place of the library's value, in two lanes and
// bit for bit the same in four.
TEST(LogarithmTest, MatchesTheLibraryToAFewUnitsInTheLastPlace) {
  std::vector<double> x;
  for (double v = 1e-300; v < 1e300; v *= 1.37035999) x.push_back(v);
  for (const double v : {std::sqrt(2.0), 0.5 * std::sqrt(2.0), 1.0, 2.0, 0.5, 1024.0}) {
    x.push_back(v);
    x.push_back(std::nextafter(v, 0.0));
    x.push_back(std::nextafter(v, 4.0 * v));
  }
  const std::vector<double> two = Logarithms<2>(x);
  const std::vector<double> four = Logarithms<4>(x);
  for (std::size_t k = 0; k < x.size(); ++k) {
    const double expected = std::log(x[k]);
    EXPECT_NEAR(
        two[k], expected,
        4.0 * std::numeric_limits<double>::epsilon() * std::fmax(std::fabs(expected), 1e-300))
        << x[k];
    EXPECT_EQ(std::bit_cast<std::uint64_t>(four[k]), std::bit_cast<std::uint64_t>(two[k])) << x[k];
  }
  EXPECT_EQ(Logarithms<2>({1.0})[0], 0.0);
}

// Values outside the positive normal numbers take the library's value:
// guards against garbage from the bit manipulation for 0 (-inf), negative
// numbers and NaN (NaN), infinity and subnormals.
TEST(LogarithmTest, ValuesBeyondThePositiveNormalsAreTheLibrarys) {
  const std::vector<double> x = {0.0,   -1.0, kInf, kNaN, std::numeric_limits<double>::denorm_min(),
                                 1e-310};
  for (const std::vector<double>& out : {Logarithms<2>(x), Logarithms<4>(x)}) {
    EXPECT_EQ(out[0], -kInf);
    EXPECT_TRUE(std::isnan(out[1]));
    EXPECT_EQ(out[2], kInf);
    EXPECT_TRUE(std::isnan(out[3]));
    EXPECT_NEAR(out[4], -744.44007192138126, 1e-12);  // log(2^-1074) = -1074 ln 2
    EXPECT_NEAR(out[5], std::log(1e-310), 1e-12);
  }
}

}  // namespace
}  // namespace dsdeval::physics::lanes
