#include "input/minute_correction.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <utility>

#include "grid/day_grid.h"
#include "input/dead_time_correction.h"
#include "input/raw_file.h"
#include "support/captured.h"
#include "support/input_phase.h"
#include "tables/class_tables.h"

namespace dsdeval {
namespace {

using dsdtest::Captured;

using dsdtest::Phase;

// Raw counts of classes 1..20; entry 0 is unused.
using Counts = std::array<std::int32_t, kSizeClasses + 1>;

Counts CountsOf(std::initializer_list<std::pair<int, std::int32_t>> drops) {
  Counts counts{};
  for (const auto& [cls, n] : drops) counts[static_cast<std::size_t>(cls)] = n;
  return counts;
}

Counts OneInEveryClass() {
  Counts counts{};
  for (int i = 1; i <= kSizeClasses; ++i) counts[static_cast<std::size_t>(i)] = 1;
  return counts;
}

// A full-form line; wind and temperature are set but must not matter.
std::string FullLine(std::int32_t hour, std::int32_t minute, std::int32_t ombro,
                     std::int32_t activity, const Counts& counts) {
  std::string line = std::to_string(hour) + " " + std::to_string(minute) + " 37 -45 " +
                     std::to_string(ombro) + " " + std::to_string(activity);
  for (int i = 1; i <= kSizeClasses; ++i)
    line += " " + std::to_string(counts[static_cast<std::size_t>(i)]);
  return line;
}

float Activity(std::int32_t field) { return -(static_cast<float>(field) * 0.01f); }

// The dead-time corrected counts, step by step in single precision: the
// weighted sum over all classes in ascending order, its exponential with
// 0.035 / 60, the count times that factor cut toward zero. Single drops and
// smaller counts stay as they are.
Counts Corrected(const ClassTables& t, const Counts& nspek) {
  const float rate = 0.035f / 60.0f;
  Counts nkspek{};
  for (std::size_t i = 1; i <= kSizeClasses; ++i) {
    if (nspek[i] <= 1) {
      nkspek[i] = nspek[i];
      continue;
    }
    float sum = 0.0f;
    for (std::size_t j = 1; j <= kSizeClasses; ++j) {
      const float weighed = static_cast<float>(nspek[j]) * t.smk[i][j];
      sum = sum + weighed;
    }
    const float exponent = rate * sum;
    const float factor = std::exp(exponent);
    const float raised = static_cast<float>(nspek[i]) * factor;
    // A count beyond the 32-bit range saturates.
    nkspek[i] = raised >= 2147483648.0f ? INT32_MAX : static_cast<std::int32_t>(std::trunc(raised));
  }
  return nkspek;
}

// The slot an accepted minute leaves, computed from its counts.
MinuteSlot AcceptedSlot(const ClassTables& t, float ombro, std::int32_t activity,
                        const Counts& nspek) {
  const Counts nkspek = Corrected(t, nspek);
  MinuteSlot slot;
  slot.ombro = ombro;
  const float aktiv = Activity(activity);
  // The totals wrap around.
  std::uint32_t ntropf = 0;
  std::uint32_t nktropf = 0;
  for (std::size_t i = 1; i <= kSizeClasses; ++i) {
    ntropf += static_cast<std::uint32_t>(nspek[i]);
    if (nspek[i] > 1) nktropf += static_cast<std::uint32_t>(nkspek[i]);
    slot.spekt[i] = (aktiv * static_cast<float>(nkspek[i])) * t.rdwvel[i];
  }
  slot.ntropf = static_cast<std::int32_t>(ntropf);
  slot.nktropf = static_cast<std::int32_t>(nktropf);
  return slot;
}

void ExpectSlot(const MinuteSlot& actual, const MinuteSlot& expected) {
  EXPECT_EQ(actual.ombro, expected.ombro);
  EXPECT_EQ(actual.ntropf, expected.ntropf);
  EXPECT_EQ(actual.nktropf, expected.nktropf);
  for (std::size_t i = 1; i <= kSizeClasses; ++i) {
    EXPECT_EQ(actual.spekt[i], expected.spekt[i]) << "class " << i;
  }
}

MinuteSlot OmbroOnly(float ombro) {
  MinuteSlot slot;
  slot.ombro = ombro;
  return slot;
}

class MinuteCorrectionTest : public ::testing::Test {
 protected:
  const ClassTables tables_ = BuildClassTables();
  const DeadTimeColumns columns_{tables_};
};

// Guards against an ombrometer reading scaled or converted wrongly at the ends
// of the range that goes through the drop count.
TEST_F(MinuteCorrectionTest, OmbrometerReadingIsScaledAndConverted) {
  struct Case {
    std::int32_t field;
    float stored;
  };
  // Readings strictly between 0 and 9 (after scaling) go through the drop
  // count; the others keep the scaled reading.
  const Case cases[] = {{-3, -0.3f}, {0, 0.0f},  {1, 0.0f},  {11, 0.0f}, {12, 0.3f},
                        {20, 1.2f},  {50, 4.5f}, {89, 9.0f}, {90, 9.0f}, {120, 12.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    Phase phase(tables_);
    phase.Line("10 15 37 -45 " + std::to_string(c.field) + " -100");
    ExpectSlot(phase.Slot(615), OmbroOnly(c.stored));
    EXPECT_EQ(OmbrometerValue(c.field), c.stored);
  }
}

// Guards against a minute of fewer than 10 drops, or one that is the
// instrument's test signal, being accepted (or a good minute refused).
TEST_F(MinuteCorrectionTest, MinimumDropCountAndTestSignalShare) {
  struct Case {
    const char* what;
    Counts counts;
    bool accepted;
    std::string console;
  };
  const Case cases[] = {
      {"9 drops", CountsOf({{1, 4}, {2, 5}}), false, ""},
      {"10 drops", CountsOf({{1, 4}, {2, 6}}), true, ""},
      {"9 drops, one negative class", CountsOf({{1, 12}, {4, -3}}), false, ""},
      {"7 of 10 in classes 6 to 8", CountsOf({{1, 3}, {6, 3}, {7, 2}, {8, 2}}), true, ""},
      {"8 of 10 in classes 6 to 8", CountsOf({{1, 2}, {6, 3}, {7, 3}, {8, 2}}), false,
       " 10 15 test signal 8 10\n"},
      {"drops of class 5 and 9 do not count as test signal", CountsOf({{5, 4}, {9, 4}, {7, 2}}),
       true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Phase phase(tables_);
    phase.Line(FullLine(10, 15, 50, -100, c.counts));
    ExpectSlot(phase.Slot(615),
               c.accepted ? AcceptedSlot(tables_, 4.5f, -100, c.counts) : OmbroOnly(4.5f));
    EXPECT_EQ(phase.console.Text(), c.console);
    EXPECT_EQ(phase.diagnostics.Text(), "");
  }
}

// Guards against single drops being raised by the dead-time correction.
TEST_F(MinuteCorrectionTest, OneDropInEveryClassIsNotCorrected) {
  Phase phase(tables_);
  phase.Line(FullLine(10, 15, 0, -100, OneInEveryClass()));
  const MinuteSlot& slot = phase.Slot(615);
  EXPECT_EQ(slot.ntropf, 20);
  EXPECT_EQ(slot.nktropf, 0);
  const float aktiv = Activity(-100);
  for (std::size_t i = 1; i <= kSizeClasses; ++i) {
    EXPECT_EQ(slot.spekt[i], aktiv * tables_.rdwvel[i]) << "class " << i;
  }
}

// Guards against the dead-time factor computed in another order or precision,
// which changes the cut count at these counts.
TEST_F(MinuteCorrectionTest, DropsOfOneClassAreRaisedByTheDeadTimeFactor) {
  struct Case {
    int cls;
    std::int32_t n;
  };
  // 1728 and 4387 drops of class 1 lie where another order of the
  // operations, or an exponential in double precision, changes the cut count.
  const Case cases[] = {{1, 10},  {1, 1728}, {1, 4387}, {2, 10},
                        {5, 250}, {9, 1000}, {14, 37},  {20, 5000}};
  const float rate = 0.035f / 60.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "class " << c.cls << ", " << c.n << " drops");
    const auto i = static_cast<std::size_t>(c.cls);
    const float sum = static_cast<float>(c.n) * tables_.smk[i][i];
    const float tkorr = std::exp(rate * sum);
    const auto nk = static_cast<std::int32_t>(std::trunc(static_cast<float>(c.n) * tkorr));

    Phase phase(tables_);
    phase.Line(FullLine(10, 15, 0, -100, CountsOf({{c.cls, c.n}})));
    const MinuteSlot& slot = phase.Slot(615);
    EXPECT_EQ(slot.ntropf, c.n);
    EXPECT_EQ(slot.nktropf, nk);
    for (std::size_t j = 1; j <= kSizeClasses; ++j) {
      const float expected =
          j == i ? (Activity(-100) * static_cast<float>(nk)) * tables_.rdwvel[i] : 0.0f;
      EXPECT_EQ(slot.spekt[j], expected) << "class " << j;
    }
  }
  // The largest class gains visibly: 5000 drops with a weight of about 0.22.
  Phase phase(tables_);
  phase.Line(FullLine(10, 15, 0, -100, CountsOf({{20, 5000}})));
  EXPECT_GT(phase.Slot(615).nktropf, 9000);
}

// Guards against a class left out of another's correction, and against single
// drops or negative counts entering the corrected total.
TEST_F(MinuteCorrectionTest, EveryClassWeighsIntoTheCorrection) {
  // The drops of every class of comparable or larger size raise the count of
  // a class (class 3 weighs into class 4); single drops and negative counts
  // are kept as they are and stay out of the corrected total.
  const Counts counts =
      CountsOf({{1, 40}, {2, 25}, {3, 300}, {4, 12}, {5, 1}, {9, -3}, {10, 7}, {15, 2}, {20, 1}});
  Phase phase(tables_);
  phase.Line(FullLine(10, 15, 0, -100, counts));
  const MinuteSlot expected = AcceptedSlot(tables_, 0.0f, -100, counts);
  ExpectSlot(phase.Slot(615), expected);
  EXPECT_EQ(phase.Slot(615).ntropf, 385);
}

// Guards against the correction of any class departing from the step-by-step
// computation on counts of every size and sign.
TEST_F(MinuteCorrectionTest, RandomCountsAreCorrectedClassByClass) {
  // Counts of every size and sign, many classes empty or with a single drop,
  // each minute computed step by step above.
  std::mt19937 rng(20261218);
  const auto uniform = [&rng](std::int64_t low, std::int64_t high) {
    return static_cast<std::int32_t>(std::uniform_int_distribution<std::int64_t>(low, high)(rng));
  };
  const auto count = [&uniform]() -> std::int32_t {
    switch (uniform(0, 9)) {
      case 0:
      case 1:
        return 0;
      case 2:
        return 1;
      case 3:
        return uniform(-50, 0);
      case 4:
        return uniform(1000, 2147483647);
      default:
        return uniform(2, 400);
    }
  };
  int accepted = 0;
  for (int n = 0; n < 5000; ++n) {
    Counts counts{};
    std::uint32_t ntot = 0;
    std::uint32_t itest = 0;
    for (int i = 1; i <= kSizeClasses; ++i) {
      counts[static_cast<std::size_t>(i)] = count();
      ntot += static_cast<std::uint32_t>(counts[static_cast<std::size_t>(i)]);
      if (i >= 6 && i <= 8)
        itest += static_cast<std::uint32_t>(counts[static_cast<std::size_t>(i)]);
    }
    const auto total = static_cast<std::int32_t>(ntot);
    const auto share = static_cast<std::int32_t>(itest);
    if (total < 10 || static_cast<float>(share) > static_cast<float>(total) * 0.7f) continue;
    // Columns past 118 would be cut off.
    const std::string line = FullLine(10, 15, 0, -100, counts);
    if (line.size() > 118) continue;
    ++accepted;
    SCOPED_TRACE(line);
    Phase phase(tables_);
    phase.Line(line);
    const MinuteSlot expected = AcceptedSlot(tables_, 0.0f, -100, counts);
    ExpectSlot(phase.Slot(615), expected);
    // The same from the fields with each kernel, the portable one and the
    // fastest that this build and processor have.
    for (const DeadTimeKernel kernel : {&CorrectDeadTimePortably, FastestDeadTimeKernel()}) {
      const auto grid = std::make_unique<DayGrid>();
      internal::CorrectMinute(kernel, columns_, tables_, phase.state.iread, 26, 615, *grid);
      ExpectSlot(grid->slot(615), expected);
    }
    if (HasFailure()) break;
  }
  EXPECT_GT(accepted, 1000);
}

// Guards against the fast and the portable kernel differing from each other or
// from the step-by-step computation at saturating and extreme counts.
TEST_F(MinuteCorrectionTest, BothKernelsCorrectExtremeCounts) {
  // Saturating corrections, counts at both ends of the range, negative and
  // single drops beside corrected classes: each kernel must give what the
  // step-by-step computation gives.
  constexpr std::int32_t kTop = 2147483647;
  Counts top{};  // every class but those of the test signal at the top
  Counts twos{};
  Counts alternating{};
  for (std::size_t i = 1; i <= kSizeClasses; ++i) {
    top[i] = i >= 6 && i <= 8 ? 0 : kTop;
    twos[i] = 2;
    alternating[i] = i % 2 == 0 ? 5000 : -static_cast<std::int32_t>(i);
  }
  const Counts cases[] = {
      CountsOf({{1, kTop}, {2, kTop}, {20, 14}}),
      top,
      twos,
      alternating,
      CountsOf({{3, -2147483647 - 1}, {4, kTop}, {5, 1}, {19, 3}, {20, 100000000}}),
  };
  for (const Counts& counts : cases) {
    FieldBuffer iread{};
    iread[1] = 10;
    iread[2] = 15;
    iread[6] = -100;
    for (std::size_t i = 1; i <= kSizeClasses; ++i) iread[6 + i] = counts[i];
    const MinuteSlot expected = AcceptedSlot(tables_, 0.0f, -100, counts);
    for (const DeadTimeKernel kernel : {&CorrectDeadTimePortably, FastestDeadTimeKernel()}) {
      SCOPED_TRACE(kernel == &CorrectDeadTimePortably ? "portable kernel" : "fastest kernel");
      const auto grid = std::make_unique<DayGrid>();
      const MinuteResult result =
          internal::CorrectMinute(kernel, columns_, tables_, iread, 26, 615, *grid);
      ASSERT_EQ(result.outcome, MinuteOutcome::kAccepted);
      ExpectSlot(grid->slot(615), expected);
    }
  }
}

// Guards against the activity field not scaling N(D) (or scaling it with the
// wrong sign).
TEST_F(MinuteCorrectionTest, ActivityFieldScalesTheDistribution) {
  const Counts counts = CountsOf({{1, 100}});
  const std::int32_t nk = Corrected(tables_, counts)[1];
  const float full = static_cast<float>(nk) * tables_.rdwvel[1];
  struct Case {
    std::int32_t field;
    float spekt;
  };
  const Case cases[] = {{-100, full}, {0, 0.0f}, {50, -0.5f * full}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    Phase phase(tables_);
    phase.Line(FullLine(10, 15, 0, c.field, counts));
    EXPECT_EQ(phase.Slot(615).ntropf, 100);
    EXPECT_EQ(phase.Slot(615).nktropf, nk);
    EXPECT_EQ(phase.Slot(615).spekt[1], c.spekt);
    EXPECT_EQ(phase.Slot(615).spekt[2], 0.0f);
  }
}

// Guards against undefined overflow in the count sums and the corrected counts:
// sums wrap, corrections saturate.
TEST_F(MinuteCorrectionTest, CountSumsWrapAndHugeCorrectionsSaturate) {
  // Two classes at the top of the range: the raw total wraps around to 12,
  // the corrected counts of both saturate.
  constexpr std::int32_t kTop = 2147483647;
  const Counts counts = CountsOf({{1, kTop}, {2, kTop}, {20, 14}});
  const float rate = 0.035f / 60.0f;
  const auto nk20 =
      static_cast<std::int32_t>(std::trunc(14.0f * std::exp(rate * (14.0f * tables_.smk[20][20]))));
  const auto nktot = static_cast<std::int32_t>(2u * static_cast<std::uint32_t>(kTop) +
                                               static_cast<std::uint32_t>(nk20));

  Phase phase(tables_);
  phase.Line(FullLine(10, 15, 0, -100, counts));
  const MinuteSlot& slot = phase.Slot(615);
  EXPECT_EQ(slot.ntropf, 12);
  EXPECT_EQ(slot.nktropf, nktot);
  const float aktiv = Activity(-100);
  EXPECT_EQ(slot.spekt[1], (aktiv * 2147483648.0f) * tables_.rdwvel[1]);
  EXPECT_EQ(slot.spekt[2], (aktiv * 2147483648.0f) * tables_.rdwvel[2]);
  EXPECT_EQ(slot.spekt[20], (aktiv * static_cast<float>(nk20)) * tables_.rdwvel[20]);

  // Counts in the test-signal classes that wrap to a share of 0.
  Phase wrapped(tables_);
  wrapped.Line(FullLine(10, 16, 0, -100, CountsOf({{6, kTop}, {7, kTop}, {8, 2}, {1, 10}})));
  EXPECT_EQ(wrapped.Slot(616).ntropf, 10);
  EXPECT_EQ(wrapped.console.Text(), "");
}

}  // namespace
}  // namespace dsdeval
