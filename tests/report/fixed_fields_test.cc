#include "report/fixed_fields.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <limits>
#include <random>
#include <string>

#include "base/program_name.h"

namespace dsdeval {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kMax = std::numeric_limits<float>::max();

// Every field is appended behind what the line already holds.
constexpr std::string_view kBefore = "ab";

// Guards against integer fields padded, signed or starred otherwise than a
// Fortran I format does.
TEST(FixedFieldsTest, Integers) {
  const struct {
    std::int32_t value;
    int width;
    std::string text;
  } cases[] = {
      {0, 6, "     0"},
      {153, 6, "   153"},
      {7, 2, " 7"},
      {-5, 4, "  -5"},
      {9999, 4, "9999"},
      {10000, 4, "****"},
      {-999, 4, "-999"},
      {-1000, 4, "****"},
      {99999, 5, "99999"},
      {123456, 5, "*****"},
      {2024, 5, " 2024"},
      {INT32_MIN, 6, "******"},
      {INT32_MAX, 10, "2147483647"},
  };
  for (const auto& c : cases) {
    std::string out(kBefore);
    AppendInteger(out, c.value, c.width);
    EXPECT_EQ(out, std::string(kBefore) + c.text) << c.value << " in " << c.width;
  }
}

// Guards against a two-digit field without its zero padding or with a value
// that does not fit shown in place of asterisks.
TEST(FixedFieldsTest, TwoDigitIntegers) {
  const struct {
    std::int32_t value;
    std::string text;
  } cases[] = {
      {0, "00"},  {5, "05"},   {9, "09"},  {17, "17"},
      {99, "99"}, {100, "**"}, {-1, "**"}, {INT32_MIN, "**"},
  };
  for (const auto& c : cases) {
    std::string out(kBefore);
    AppendTwoDigit(out, c.value);
    EXPECT_EQ(out, std::string(kBefore) + c.text) << c.value;
  }
}

// Guards against fixed-point fields rounded, padded or starred otherwise than
// the result files' layouts say.
TEST(FixedFieldsTest, FixedPoint) {
  const struct {
    float value;
    int width;
    int decimals;
    std::string text;
  } cases[] = {
      // Plain values, no decimals ending in the point.
      {812.0f, 8, 0, "    812."},
      {0.4f, 5, 2, " 0.40"},
      {2.35f, 7, 2, "   2.35"},
      {31.2f, 6, 1, "  31.2"},
      {24.0f, 8, 4, " 24.0000"},
      {0.0f, 6, 1, "   0.0"},
      {-2.35f, 7, 2, "  -2.35"},
      // The minus sign stays on what rounds to zero, and on -0.
      {-0.001f, 6, 2, " -0.00"},
      {-0.04f, 4, 1, "-0.0"},
      {-0.0f, 6, 2, " -0.00"},
      {-1.0e-40f, 8, 4, " -0.0000"},
      {1.0e-40f, 8, 4, "  0.0000"},
      // Exact halfway cases go to the even neighbour.
      {0.125f, 6, 2, "  0.12"},
      {0.375f, 6, 2, "  0.38"},
      {0.25f, 4, 1, " 0.2"},
      {0.75f, 4, 1, " 0.8"},
      {2.5f, 8, 0, "      2."},
      {3.5f, 8, 0, "      4."},
      {0.5f, 8, 0, "      0."},
      {-0.5f, 8, 0, "     -0."},
      {1.03125f, 8, 4, "  1.0312"},
      {1.09375f, 8, 4, "  1.0938"},
      // Overflow: the text including its sign must fit the width.
      {99.94f, 4, 1, "99.9"},
      {99.96f, 4, 1, "****"},
      {-9.94f, 4, 1, "-9.9"},
      {-9.96f, 4, 1, "****"},
      {9999999.0f, 8, 0, "9999999."},
      {1.0e7f, 8, 0, "********"},
      {12345.6f, 7, 1, "12345.6"},
      {123456.7f, 7, 1, "*******"},
      {1.0e10f, 8, 1, "********"},
      {-1.0e10f, 7, 2, "*******"},
      {kMax, 8, 4, "********"},
      {-kMax, 8, 0, "********"},
      // Not a number and the infinities, right-aligned.
      {kNaN, 6, 1, "   NaN"},
      {-kNaN, 6, 1, "   NaN"},
      {kNaN, 8, 0, "     NaN"},
      {kInf, 6, 1, "   Inf"},
      {-kInf, 6, 1, "  -Inf"},
      {kInf, 4, 1, " Inf"},
      {-kInf, 4, 1, "-Inf"},
  };
  for (const auto& c : cases) {
    std::string out(kBefore);
    AppendFixed(out, c.value, c.width, c.decimals);
    EXPECT_EQ(out, std::string(kBefore) + c.text)
        << c.value << " in " << c.width << "." << c.decimals;
  }
}

// The layouts of the result files, the only ones there are.
struct Layout {
  int width;
  int decimals;
};
constexpr Layout kLayouts[] = {{8, 4}, {8, 1}, {8, 0}, {7, 2}, {7, 1},
                               {6, 2}, {6, 1}, {5, 2}, {4, 1}};

// The field as C's printf writes it with "%#*.*f" (a point even without
// decimals), or asterisks when that text is longer than the field. The
// float is exact as a double, and printf rounds the exact value.
std::string CText(float value, int width, int decimals) {
  char text[128];
  const int n =
      std::snprintf(text, sizeof text, "%#*.*f", width, decimals, static_cast<double>(value));
  if (n < 0 || static_cast<std::size_t>(n) >= sizeof text) return "<printf failed>";
  if (n > width) return std::string(static_cast<std::size_t>(width), '*');
  return std::string(text, static_cast<std::size_t>(n));
}

// Guards against the fast fixed-point writer disagreeing with C's %.*f on any
// float that fits its field.
TEST(FixedFieldsTest, FixedPointAgreesWithCFormatting) {
  std::mt19937 random(20240617);
  std::uniform_int_distribution<std::uint32_t> bits;
  std::uniform_real_distribution<float> moderate(-12000.0f, 12000.0f);
  std::uniform_int_distribution<std::int32_t> steps(-(1 << 22), 1 << 22);
  std::uniform_real_distribution<float> exponent(-7.0f, 11.0f);
  int mismatches = 0;
  for (int n = 0; n < 200000 && mismatches < 10; ++n) {
    float value = 0.0f;
    switch (n % 4) {
      case 0:  // any finite bit pattern
        value = std::bit_cast<float>(bits(random));
        if (!std::isfinite(value)) continue;
        break;
      case 1:
        value = moderate(random);
        break;
      case 2:  // multiples of 1/32: many exact halfway cases
        value = static_cast<float>(steps(random)) / 32.0f;
        break;
      default:  // spread over many magnitudes, both signs
        value = std::pow(10.0f, exponent(random));
        if (bits(random) % 2 == 0) value = -value;
        break;
    }
    const Layout layout = kLayouts[bits(random) % std::size(kLayouts)];
    std::string out;
    AppendFixed(out, value, layout.width, layout.decimals);
    const std::string expected = CText(value, layout.width, layout.decimals);
    if (out != expected) {
      ++mismatches;
      ADD_FAILURE() << "value " << static_cast<double>(value) << " layout " << layout.width << "."
                    << layout.decimals << ": got '" << out << "', C gives '" << expected << "'";
    }
  }
}

// Guards against an off-by-one where a value just fits or just overflows its
// field, or where its last decimal first rounds up.
TEST(FixedFieldsTest, FixedPointAtTheEdgesOfEveryLayout) {
  // The floats around the values where the text grows past the field (for
  // both signs) and where the last decimal first rounds up from zero.
  for (const Layout& layout : kLayouts) {
    const int w = layout.width;
    const int d = layout.decimals;
    const double half_unit = 0.5 * std::pow(10.0, -d);
    const double edges[] = {std::pow(10.0, w - 1 - d) - half_unit,
                            -(std::pow(10.0, w - 2 - d) - half_unit), half_unit, -half_unit};
    for (const double edge : edges) {
      float value = static_cast<float>(edge);
      for (int i = 0; i < 8; ++i) value = std::nextafter(value, -kInf);
      for (int i = 0; i < 17; ++i, value = std::nextafter(value, kInf)) {
        std::string out;
        AppendFixed(out, value, w, d);
        EXPECT_EQ(out, CText(value, w, d)) << static_cast<double>(value) << " in " << w << "." << d;
      }
    }
  }
}

// Guards against the Z-R coefficient rounded or shown otherwise than the
// summary line's four columns (NaN, Inf, asterisks).
TEST(FixedFieldsTest, ZrCoefficient) {
  const struct {
    float coefficient;
    std::string text;
  } cases[] = {
      {kNaN, " NaN"},    {kInf, " Inf"},     {0.0f, "   0"},    {0.49f, "   0"},
      {0.5f, "   1"},    {1.0f, "   1"},     {2.5f, "   3"},    {249.5f, " 250"},
      {250.49f, " 250"}, {9999.49f, "9999"}, {9999.5f, "****"}, {12345.0f, "****"},
      {3.0e9f, "****"},  {kMax, "****"},
  };
  for (const auto& c : cases) {
    std::string out(kBefore);
    AppendCoefficient(out, c.coefficient);
    EXPECT_EQ(out, std::string(kBefore) + c.text) << c.coefficient;
  }
}

// Guards against the abort of a fault of the program naming dsdeval while
// another program (here dsdnc, which shares the result fields' code) runs.
TEST(FixedFieldsDeathTest, AnUnknownLayoutEndsTheProgramNamingIt) {
  EXPECT_DEATH(
      {
        SetProgramName("dsdnc");
        std::string field;
        AppendFixed(field, 1.0f, 3, 1);
      },
      "dsdnc: error: internal error: no fixed-point layout 3\\.1");
}

}  // namespace
}  // namespace dsdeval
