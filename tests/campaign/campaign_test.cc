// The campaign command: three hand-made days whose figures the tests work
// out themselves from the values they give the days, the printed table and
// the drawn page checked against them, and the errors of a campaign.
#include "campaign/campaign.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dayread/nc_day_stream.h"
#include "nc_days.h"
#include "page_checks.h"
#include "plot/plot_command.h"
#include "plot_run.h"
#include "support/files.h"
#include "support/process.h"
#include "support/programs.h"
#include "svg_probe.h"

namespace {

using dsdtest::DayFixture;
using dsdtest::FixtureInterval;
using dsdtest::StatusRun;
using dsdtest::TempDir;

constexpr double kTolerance = 0.02;
const std::vector<std::string> kStatusNames{
    "accepted", "dry", "too_few_drops", "test_signal", "ombrometer_only", "no_line"};

FixtureInterval Interval(std::int32_t index, float rate, float dbz, std::int32_t drops,
                         float ombrometer, std::map<std::int32_t, float> nd = {}) {
  FixtureInterval iv;
  iv.index = index;
  iv.rate = rate;
  iv.dbz = dbz;
  iv.drops = drops;
  iv.ombrometer = ombrometer;
  for (const auto& [cls, value] : nd) iv.nd[static_cast<std::size_t>(cls - 1)] = value;
  return iv;
}

// Three days of one station, made to be given out of time order: a day of
// showers with a logger gap and every kind of rejected minute, a day of
// heavier rain, and a day without a drop whose rain only the ombrometer saw.
std::vector<DayFixture> ThreeDays(const std::filesystem::path& dir, std::int32_t k = 1) {
  DayFixture a;
  a.path = (dir / "a_c.01.nc").string();
  a.date = "2024-06-02";
  a.intervals = {Interval(360, 6.0f, 31.0f, 150, 6.0f, {{3, 100.0f}, {5, 10.0f}}),
                 Interval(361, 12.0f, 36.5f, 400, 12.0f, {{3, 1000.0f}, {10, 2.0f}}),
                 Interval(362, 0.5f, 16.0f, 30, 0.5f, {{2, 50.0f}}),
                 Interval(363, 25.0f, 44.0f, 600, 20.0f, {{12, 5.0f}})};
  a.status = {{0, 120, "no_line"},
              {360, 364, "accepted"},
              {500, 510, "too_few_drops"},
              {600, 601, "test_signal"},
              {700, 720, "ombrometer_only"}};
  a.zr_a = 281.4f;
  a.zr_b = 1.333f;
  a.zr_intervals = 3;

  DayFixture b;
  b.path = (dir / "b_c.01.nc").string();
  b.date = "2024-06-01";
  b.intervals = {Interval(600, 2.0f, 27.0f, 80, 1.5f, {{3, 300.0f}}),
                 Interval(601, 40.0f, 48.5f, 900, 36.0f, {{14, 3.0f}}),
                 Interval(602, 3.5f, 29.0f, 120, 4.0f, {{4, 40.0f}}),
                 Interval(603, 8.0f, 33.5f, 200, 9.0f, {{3, 200.0f}})};
  b.status = {{600, 604, "accepted"}, {1400, 1440, "no_line"}};
  b.zr_a = 190.6f;
  b.zr_b = 1.6049f;
  b.zr_intervals = 4;

  DayFixture c;
  c.path = (dir / "c_c.01.nc").string();
  c.date = "2024-06-03";
  c.ombrometer = {{800, 3.0f}};
  c.status = {{800, 801, "ombrometer_only"}, {1000, 1440, "no_line"}};

  std::vector<DayFixture> days{a, b, c};
  for (DayFixture& day : days) {
    day.station = dsdtest::FixtureStation{"Hilltop", 50.5};
    if (k == 5) {
      // The same minutes as 5-minute intervals: the first interval of each
      // stretch of drops carries it.
      day.k = 5;
      day.path.replace(day.path.size() - 5, 2, "05");
      for (FixtureInterval& iv : day.intervals) iv.index /= 5;
      std::vector<FixtureInterval> merged;
      for (const FixtureInterval& iv : day.intervals) {
        if (merged.empty() || merged.back().index != iv.index) merged.push_back(iv);
      }
      day.intervals = merged;
      for (auto& [index, rate] : day.ombrometer) index /= 5;
    }
  }
  return days;
}

// ----- The figures, worked out from the days -----

// The running amounts as the evaluation forms them, in single precision.
double RainAmount(const DayFixture& day) {
  float sum = 0.0f;
  for (const FixtureInterval& iv : day.intervals) {
    if (iv.drops > 0) sum = sum + ((iv.rate * 60.0f) * static_cast<float>(day.k)) / 3600.0f;
  }
  return static_cast<double>(sum);
}

double OmbrometerAmount(const DayFixture& day) {
  std::vector<std::pair<std::int32_t, float>> rates = day.ombrometer;
  for (const FixtureInterval& iv : day.intervals) rates.push_back({iv.index, iv.ombrometer});
  std::sort(rates.begin(), rates.end());
  float sum = 0.0f;
  for (const auto& [index, rate] : rates) sum = sum + (rate / 60.0f) * static_cast<float>(day.k);
  return static_cast<double>(sum);
}

std::int32_t Minutes(const DayFixture& day, const std::string& status) {
  std::vector<std::string> minute(1440, "dry");
  for (const StatusRun& run : day.status) {
    for (std::int32_t m = run.first; m < run.end; ++m)
      minute[static_cast<std::size_t>(m)] = run.status;
  }
  return static_cast<std::int32_t>(std::count(minute.begin(), minute.end(), status));
}

struct PooledFit {
  std::int32_t n = 0;
  double a = 0.0;
  double b = 0.0;
};

// Least squares through the means: b = S_xy / S_xx, log10 a = y_mean - b x_mean,
// with x = log10 R and y = dBZ / 10 over the intervals with R >= 1 mm/h.
PooledFit Pool(const std::vector<DayFixture>& days) {
  std::vector<std::pair<double, double>> points;
  for (const DayFixture& day : days) {
    for (const FixtureInterval& iv : day.intervals) {
      if (iv.drops > 0 && iv.rate >= 1.0f) {
        points.push_back(
            {std::log10(static_cast<double>(iv.rate)), static_cast<double>(iv.dbz) / 10.0});
      }
    }
  }
  double mx = 0.0, my = 0.0;
  for (const auto& [x, y] : points) mx += x, my += y;
  mx /= static_cast<double>(points.size());
  my /= static_cast<double>(points.size());
  double sxx = 0.0, sxy = 0.0;
  for (const auto& [x, y] : points) sxx += (x - mx) * (x - mx), sxy += (x - mx) * (y - my);
  const double b = sxy / sxx;
  return {static_cast<std::int32_t>(points.size()), std::pow(10.0, my - b * mx), b};
}

// The fixture's diameter classes: the nominal boundaries from 0.4 mm, all
// 16% smaller; each class's drops at the middle of its bounds.
constexpr std::array<double, 21> kNominalBounds{0.4,  0.56, 0.72, 0.8,  0.9,  0.97, 1.11,
                                                1.31, 1.5,  1.67, 1.81, 2.1,  2.42, 2.68,
                                                3.03, 3.28, 3.69, 4.11, 4.47, 4.92, 5.52};

struct NormalizedGamma {
  double dm = 0.0;      // M4 / M3, mm
  double log_nw = 0.0;  // log10 of 4^4/6 M3^5 / M4^4
};

// D_m and N_w of an interval from the moments M_n = sum N D^n dD.
NormalizedGamma GammaOf(const FixtureInterval& iv) {
  double m3 = 0.0, m4 = 0.0;
  for (std::size_t c = 0; c < iv.nd.size(); ++c) {
    const double lower = kNominalBounds[c] * 0.84, upper = kNominalBounds[c + 1] * 0.84;
    const double d = (lower + upper) / 2.0;
    m3 += static_cast<double>(iv.nd[c]) * d * d * d * (upper - lower);
    m4 += static_cast<double>(iv.nd[c]) * d * d * d * d * (upper - lower);
  }
  return {m4 / m3, std::log10(256.0 / 6.0 * std::pow(m3, 5) / std::pow(m4, 4))};
}

// The intervals of the pooled fit, which the N_w-D_m panel and dm_mm take.
bool InPooledFit(const FixtureInterval& iv) { return iv.drops > 0 && iv.rate >= 1.0f; }

std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string ExpectedTable(std::vector<DayFixture> days) {
  std::sort(days.begin(), days.end(),
            [](const DayFixture& x, const DayFixture& y) { return x.date < y.date; });
  std::string table =
      "date\train_drops_mm\train_ombrometer_mm\taccepted_minutes\tmissing_minutes\tintervals\ta\tb"
      "\tdm_mm\n";
  double drops = 0.0, ombrometer = 0.0;
  std::int32_t accepted = 0, missing = 0;
  double dm_all = 0.0;
  std::int32_t dm_count_all = 0;
  // The days of the period without a file, by the standard library's own
  // calendar: a row of NaN each, whose 1440 minutes are missing.
  const auto day_of = [](const std::string& date) {
    int y = 0;
    unsigned m = 0;
    unsigned d = 0;
    std::sscanf(date.c_str(), "%d-%u-%u", &y, &m, &d);
    return std::chrono::sys_days(std::chrono::year(y) / std::chrono::month(m) / d);
  };
  std::optional<std::chrono::sys_days> next;
  for (const DayFixture& day : days) {
    for (; next && *next < day_of(day.date); *next += std::chrono::days(1)) {
      const std::chrono::year_month_day ymd(*next);
      char date[16];
      std::snprintf(date, sizeof date, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                    static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
      table += std::string(date) + "\tNaN\tNaN\t0\t1440\t0\tNaN\tNaN\tNaN\n";
      missing += 1440;
    }
    next = day_of(day.date) + std::chrono::days(1);
    const bool fit = day.zr_intervals >= 2;
    double dm = 0.0;
    std::int32_t dm_count = 0;
    for (const FixtureInterval& iv : day.intervals) {
      if (!InPooledFit(iv)) continue;
      dm += GammaOf(iv).dm;
      ++dm_count;
    }
    dm_all += dm;
    dm_count_all += dm_count;
    table += day.date + "\t" + Format("%.1f", RainAmount(day)) + "\t" +
             Format("%.1f", OmbrometerAmount(day)) + "\t" +
             std::to_string(Minutes(day, "accepted")) + "\t" +
             std::to_string(Minutes(day, "no_line")) + "\t" + std::to_string(day.zr_intervals) +
             "\t" + (fit ? Format("%.0f", std::round(static_cast<double>(day.zr_a))) : "NaN") +
             "\t" + (fit ? Format("%.2f", static_cast<double>(day.zr_b)) : "NaN") + "\t" +
             (dm_count > 0 ? Format("%.2f", dm / dm_count) : "NaN") + "\n";
    drops += static_cast<double>(RainAmount(day));
    ombrometer += static_cast<double>(OmbrometerAmount(day));
    accepted += Minutes(day, "accepted");
    missing += Minutes(day, "no_line");
  }
  const PooledFit pooled = Pool(days);
  table += "pooled\t" + Format("%.1f", drops) + "\t" + Format("%.1f", ombrometer) + "\t" +
           std::to_string(accepted) + "\t" + std::to_string(missing) + "\t" +
           std::to_string(pooled.n) + "\t" + Format("%.0f", std::round(pooled.a)) + "\t" +
           Format("%.2f", pooled.b) + "\t" + Format("%.2f", dm_all / dm_count_all) + "\n";
  return table;
}

// The vertices of each polyline of the markup.
std::vector<std::vector<dsdplot_test::XY>> Polylines(const std::string& markup) {
  std::vector<std::vector<dsdplot_test::XY>> lines;
  std::istringstream in(markup);
  for (std::string element; std::getline(in, element);) {
    if (element.find("<polyline") != std::string::npos)
      lines.push_back(dsdplot_test::Points(element));
  }
  return lines;
}

// ----- Running the command -----

using dsdplot_test::Outcome;

Outcome Dsdplot(const std::vector<std::string>& args) { return dsdplot_test::RunDsdplot(args); }

// The days' fits of these fixtures have 2 to 4 intervals: drawn from 2 on,
// unless `min_fit_intervals` says otherwise ("" for the default).
std::vector<std::string> CampaignArgs(const std::string& page, const std::vector<DayFixture>& days,
                                      const std::string& min_fit_intervals = "2") {
  std::vector<std::string> args{"--campaign", page};
  if (!min_fit_intervals.empty()) {
    args.push_back("--min-fit-intervals");
    args.push_back(min_fit_intervals);
  }
  for (const DayFixture& day : days) args.push_back(day.path);
  return args;
}

class CampaignTest : public testing::Test {
 protected:
  void SetUp() override {
    days_ = ThreeDays(dir_.path());
    dsdtest::MakeDays(dir_.path(), days_);
    page_ = (dir_.path() / "campaign.svg").string();
  }
  std::string Page() const { return dsdtest::ReadFile(page_); }

  TempDir dir_;
  std::vector<DayFixture> days_;
  std::string page_;
};

// Guards against the campaign table out of time order, an empty day left out,
// or pooled figures that take an empty day into the fit.
TEST_F(CampaignTest, TablePrintsEachDayInTimeOrderAndThePooledFigures) {
  const Outcome run = Dsdplot(CampaignArgs(page_, days_));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(run.err.empty()) << run.err;
  EXPECT_EQ(run.out, ExpectedTable(days_));
  // The empty day is in the table but not in the fit: 3 + 4 intervals.
  EXPECT_NE(run.out.find("2024-06-03\t0.0\t0.1\t0\t440\t0\tNaN\tNaN\tNaN\n"), std::string::npos)
      << run.out;
  EXPECT_EQ(Pool(days_).n, 7);
}

// The sums run in time order whatever the order of the files, so the table
// and the page come out byte for byte the same.
TEST_F(CampaignTest, OrderOfTheFilesChangesNothing) {
  const Outcome first = Dsdplot(CampaignArgs(page_, days_));
  ASSERT_EQ(first.status, 0) << first.err;
  const std::string page = Page();
  std::vector<DayFixture> reversed(days_.rbegin(), days_.rend());
  const Outcome second = Dsdplot(CampaignArgs(page_, reversed));
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.out, first.out);
  EXPECT_EQ(Page(), page);
}

// Guards against a campaign page that is not well-formed XML.
TEST_F(CampaignTest, PageIsWellFormed) {
  ASSERT_EQ(Dsdplot(CampaignArgs(page_, days_)).status, 0);
  DSDTEST_NEED_CLIENT("xmllint", "libxml2-utils");
  const dsdtest::ProcessResult check =
      dsdtest::RunProgram(dir_.path(), {"xmllint", "--noout", page_});
  EXPECT_EQ(check.exit_status, 0) << check.err;
}

// The pooled fit's line lies on Z = a R^b with the test's own a and b, at
// the places the tick labels of both axes give.
TEST_F(CampaignTest, PooledFitLineSitsWhereTheAxesPutIt) {
  ASSERT_EQ(Dsdplot(CampaignArgs(page_, days_)).status, 0);
  const std::string svg = Page();
  const PooledFit pooled = Pool(days_);
  const dsdplot_test::AxisProbe rate(svg, "axis-zr-rate", false, true);
  const dsdplot_test::AxisProbe dbz(svg, "axis-zr-dbz", true, false);
  ASSERT_TRUE(rate.valid());
  ASSERT_TRUE(dbz.valid());
  const std::vector<dsdplot_test::Segment> lines =
      dsdplot_test::Lines(dsdplot_test::Group(svg, "zr-pooled-fit"));
  ASSERT_EQ(lines.size(), 1u);
  const dsdplot_test::Box frame = dsdplot_test::Frame(svg, "frame-zr");
  EXPECT_NEAR(lines[0].from.x, frame.x, kTolerance);
  EXPECT_NEAR(lines[0].to.x, frame.x + frame.width, kTolerance);
  for (const dsdplot_test::XY& end : {lines[0].from, lines[0].to}) {
    const double r =
        std::pow(10.0, (end.x - rate.Position(1.0)) / (rate.Position(10.0) - rate.Position(1.0)));
    const double expected = 10.0 * std::log10(pooled.a) + 10.0 * pooled.b * std::log10(r);
    EXPECT_NEAR(end.y, dbz.Position(expected), 0.05);
  }
  // The rate axis ends where the data end: the highest rate, 40 mm/h, lies
  // in the density cell from 10^1.6 to 10^1.65 (39.8 to 44.7) mm/h, so the
  // axis runs from 1 to 50 mm/h, its end labelled, not on to 100.
  const std::vector<dsdplot_test::Label> ticks =
      dsdplot_test::Labels(dsdplot_test::Group(svg, "axis-zr-rate"));
  ASSERT_FALSE(ticks.empty());
  EXPECT_EQ(ticks.front().text, "1");
  EXPECT_EQ(ticks.back().text, "50");
  EXPECT_NEAR(ticks.back().x, frame.x + frame.width, kTolerance);
  // Two days with a fit drawn thin; the empty day has none.
  EXPECT_EQ(dsdplot_test::Lines(dsdplot_test::Group(svg, "zr-day-fits")).size(), 2u);
  const std::string legend = dsdplot_test::Group(svg, "zr-legend");
  EXPECT_NE(legend.find("Z = " + Format("%.0f", std::round(pooled.a)) + " R^" +
                        Format("%.2f", pooled.b) + ", 7 intervals"),
            std::string::npos)
      << legend;
  // Seven intervals in the density, each in a cell of its own.
  EXPECT_EQ(dsdplot_test::Rects(dsdplot_test::Group(svg, "zr-density")).size(), 7u);
}

// Each day's bar is stacked from its status shares: minutes / 1440 of the
// frame's height, in the order of the legend, filling the day's slot.
TEST_F(CampaignTest, AvailabilityBarsStackTheSharesOfEachStatus) {
  ASSERT_EQ(Dsdplot(CampaignArgs(page_, days_)).status, 0);
  const std::string svg = Page();
  const dsdplot_test::AxisProbe share(svg, "axis-availability", true, false);
  ASSERT_TRUE(share.valid());
  const dsdplot_test::Box frame = dsdplot_test::Frame(svg, "frame-availability");
  std::vector<DayFixture> sorted = days_;
  std::sort(sorted.begin(), sorted.end(),
            [](const DayFixture& x, const DayFixture& y) { return x.date < y.date; });
  const double slot = frame.width / static_cast<double>(sorted.size());
  std::vector<double> base(sorted.size(), 0.0);
  for (const std::string& status : kStatusNames) {
    SCOPED_TRACE(status);
    std::string id = "availability-" + status;
    std::replace(id.begin(), id.end(), '_', '-');
    const std::vector<dsdplot_test::Box> bars = dsdplot_test::Rects(dsdplot_test::Group(svg, id));
    std::size_t next = 0;
    for (std::size_t d = 0; d < sorted.size(); ++d) {
      const double percent = 100.0 * Minutes(sorted[d], status) / 1440.0;
      if (percent == 0.0) continue;
      ASSERT_LT(next, bars.size()) << sorted[d].date;
      const dsdplot_test::Box& bar = bars[next++];
      EXPECT_NEAR(bar.x, frame.x + slot * static_cast<double>(d), kTolerance) << sorted[d].date;
      EXPECT_NEAR(bar.width, slot, kTolerance);
      EXPECT_NEAR(bar.y + bar.height, share.Position(base[d]), kTolerance) << sorted[d].date;
      EXPECT_NEAR(bar.y, share.Position(base[d] + percent), kTolerance) << sorted[d].date;
      base[d] += percent;
    }
    EXPECT_EQ(next, bars.size());
  }
  for (const double top : base) EXPECT_NEAR(top, 100.0, 1e-9);
}

// Guards against daily rain bars of the wrong height or day, and totals that
// do not add up.
TEST_F(CampaignTest, DailyRainBarsAndTotals) {
  ASSERT_EQ(Dsdplot(CampaignArgs(page_, days_)).status, 0);
  const std::string svg = Page();
  const dsdplot_test::AxisProbe amount(svg, "axis-daily-rain", true, false);
  ASSERT_TRUE(amount.valid());
  std::vector<DayFixture> sorted = days_;
  std::sort(sorted.begin(), sorted.end(),
            [](const DayFixture& x, const DayFixture& y) { return x.date < y.date; });
  // Drops fall on the first two days only; the ombrometer saw all three.
  const std::vector<dsdplot_test::Box> drops =
      dsdplot_test::Rects(dsdplot_test::Group(svg, "bars-rain-drops"));
  const std::vector<dsdplot_test::Box> ombrometer =
      dsdplot_test::Rects(dsdplot_test::Group(svg, "bars-rain-ombrometer"));
  ASSERT_EQ(drops.size(), 2u);
  ASSERT_EQ(ombrometer.size(), 3u);
  double total_drops = 0.0, total_ombrometer = 0.0;
  for (std::size_t d = 0; d < sorted.size(); ++d) {
    const double ombro = OmbrometerAmount(sorted[d]);
    EXPECT_NEAR(ombrometer[d].y, amount.Position(ombro), kTolerance) << sorted[d].date;
    EXPECT_NEAR(ombrometer[d].y + ombrometer[d].height, amount.Position(0.0), kTolerance);
    if (d < 2) {
      EXPECT_NEAR(drops[d].y, amount.Position(RainAmount(sorted[d])), kTolerance);
    }
    total_drops += static_cast<double>(RainAmount(sorted[d]));
    total_ombrometer += ombro;
  }
  const std::string legend = dsdplot_test::Group(svg, "legend-daily-rain");
  EXPECT_NE(legend.find("drops, total " + Format("%.1f", total_drops) + " mm"), std::string::npos)
      << legend;
  EXPECT_NE(legend.find("ombrometer, total " + Format("%.1f", total_ombrometer) + " mm"),
            std::string::npos)
      << legend;
}

// The mean N(D) of the intervals of 5 to 20 mm/h (6, 12 and 8 mm/h) in
// class 3 is (100 + 1000 + 200) / 3, drawn across the class's bounds.
TEST_F(CampaignTest, MeanSpectrumOfARateClassSpansItsDiameterClasses) {
  ASSERT_EQ(Dsdplot(CampaignArgs(page_, days_)).status, 0);
  const std::string svg = Page();
  const dsdplot_test::AxisProbe diameter(svg, "axis-nd-diameter", false, false);
  const dsdplot_test::AxisProbe nd(svg, "axis-nd", true, true);
  ASSERT_TRUE(diameter.valid());
  ASSERT_TRUE(nd.valid());
  const std::vector<dsdplot_test::XY> steps =
      dsdplot_test::Points(dsdplot_test::Group(svg, "nd-rate-class-3"));
  // Classes 3 and 5 and 10 hold values: 3 alone, 5 alone, 10 alone.
  const double lower = 0.72 * 0.84, upper = 0.8 * 0.84;
  const double mean = (100.0 + 1000.0 + 200.0) / 3.0;
  const auto at = std::find_if(steps.begin(), steps.end(), [&](const dsdplot_test::XY& p) {
    return std::fabs(p.x - diameter.Position(lower)) < kTolerance;
  });
  ASSERT_NE(at, steps.end());
  ASSERT_NE(at + 1, steps.end());
  EXPECT_NEAR(at->y, nd.Position(mean), kTolerance);
  EXPECT_NEAR((at + 1)->x, diameter.Position(upper), kTolerance);
  EXPECT_NEAR((at + 1)->y, nd.Position(mean), kTolerance);
  EXPECT_NE(dsdplot_test::Group(svg, "nd-legend").find("5-20 mm/h (3)"), std::string::npos);
}

// Each interval of the pooled fit lies in the cell of its own D_m and
// log10 N_w (cells of 0.1 mm by 0.1), where the axes put them.
TEST_F(CampaignTest, NormalizedGammaDensityPutsEachIntervalInItsCell) {
  ASSERT_EQ(Dsdplot(CampaignArgs(page_, days_)).status, 0);
  const std::string svg = Page();
  const dsdplot_test::AxisProbe dm(svg, "axis-nwdm-dm", false, false);
  const dsdplot_test::AxisProbe nw(svg, "axis-nwdm-nw", true, false);
  ASSERT_TRUE(dm.valid());
  ASSERT_TRUE(nw.valid());
  std::set<std::pair<int, int>> cells;
  for (const DayFixture& day : days_) {
    for (const FixtureInterval& iv : day.intervals) {
      if (!InPooledFit(iv)) continue;
      const NormalizedGamma g = GammaOf(iv);
      cells.insert(
          {static_cast<int>(std::floor(g.dm / 0.1)), static_cast<int>(std::floor(g.log_nw / 0.1))});
    }
  }
  const std::vector<dsdplot_test::Box> rects =
      dsdplot_test::Rects(dsdplot_test::Group(svg, "nwdm-density"));
  ASSERT_EQ(rects.size(), cells.size());
  std::size_t next = 0;
  for (const auto& [i, j] : cells) {
    const dsdplot_test::Box& r = rects[next++];
    EXPECT_NEAR(r.x, dm.Position(0.1 * i), kTolerance) << i << " " << j;
    EXPECT_NEAR(r.x + r.width, dm.Position(0.1 * (i + 1)), kTolerance) << i << " " << j;
    EXPECT_NEAR(r.y, nw.Position(0.1 * (j + 1)), kTolerance) << i << " " << j;
    EXPECT_NEAR(r.y + r.height, nw.Position(0.1 * j), kTolerance) << i << " " << j;
  }
  const std::string legend = dsdplot_test::Group(svg, "nwdm-legend");
  EXPECT_NE(legend.find("7 intervals"), std::string::npos) << legend;
}

// Guards against the reference lines drawn at other values than they are
// named by: the N_w-D_m panel's Marshall-Palmer line at N_w = 8000 m-3 mm-1
// (Marshall and Palmer 1948: N_0 = 0.08 cm-4 = 8000 m-3 mm-1, which is N_w
// of an exponential) across the frame at log10 8000 = 3.903 on the panel's
// own axis, and the Z-R panel's Z = 200 R^1.6 (Marshall, Hitschfeld and
// Gunn 1955) at 10 log10 200 + 16 log10 R dBZ at both of its ends.
TEST_F(CampaignTest, ReferenceLinesLieAtTheirValues) {
  ASSERT_EQ(Dsdplot(CampaignArgs(page_, days_)).status, 0);
  const std::string svg = Page();
  const dsdplot_test::AxisProbe nw(svg, "axis-nwdm-nw", true, false);
  ASSERT_TRUE(nw.valid());
  const dsdplot_test::Box frame = dsdplot_test::Frame(svg, "frame-nwdm");
  const std::vector<dsdplot_test::Segment> lines =
      dsdplot_test::Lines(dsdplot_test::Group(svg, "nwdm-reference"));
  ASSERT_EQ(lines.size(), 1u);
  for (const dsdplot_test::XY& end : {lines[0].from, lines[0].to}) {
    EXPECT_NEAR(end.y, nw.Position(std::log10(8000.0)), kTolerance);
  }
  EXPECT_NEAR(lines[0].from.x, frame.x, kTolerance);
  EXPECT_NEAR(lines[0].to.x, frame.x + frame.width, kTolerance);

  const dsdplot_test::AxisProbe rate(svg, "axis-zr-rate", false, true);
  const dsdplot_test::AxisProbe dbz(svg, "axis-zr-dbz", true, false);
  ASSERT_TRUE(rate.valid());
  ASSERT_TRUE(dbz.valid());
  const std::vector<dsdplot_test::Segment> reference =
      dsdplot_test::Lines(dsdplot_test::Group(svg, "zr-reference"));
  ASSERT_EQ(reference.size(), 1u);
  for (const dsdplot_test::XY& end : {reference[0].from, reference[0].to}) {
    const double r =
        std::pow(10.0, (end.x - rate.Position(1.0)) / (rate.Position(10.0) - rate.Position(1.0)));
    EXPECT_NEAR(end.y, dbz.Position(10.0 * std::log10(200.0) + 16.0 * std::log10(r)), 0.05);
  }
}

// Guards against a rain-rate class of the mean N(D) that loses its
// intervals (the lowest, 0.1-1 mm/h, drawn as "(0)" and without a curve):
// each class's legend entry counts the fully observed intervals of its
// rates, as the test sorts them by hand (0.5; 2 and 3.5; 6, 8 and 12; 25
// and 40 mm/h), and each class holds a curve.
TEST_F(CampaignTest, EveryRateClassHasItsCurveAndCount) {
  ASSERT_EQ(Dsdplot(CampaignArgs(page_, days_)).status, 0);
  const std::string svg = Page();
  const std::string legend = dsdplot_test::Group(svg, "nd-legend");
  const struct {
    const char* label;
    double lo;
    double hi;
  } kSizeClasses[] = {{"0.1-1 mm/h", 0.1, 1.0},
                      {"1-5 mm/h", 1.0, 5.0},
                      {"5-20 mm/h", 5.0, 20.0},
                      {"over 20 mm/h", 20.0, 1e9}};
  std::int32_t total = 0;
  for (std::size_t c = 0; c < std::size(kSizeClasses); ++c) {
    SCOPED_TRACE(kSizeClasses[c].label);
    std::int32_t count = 0;
    for (const DayFixture& day : days_) {
      for (const FixtureInterval& iv : day.intervals) {
        const auto r = static_cast<double>(iv.rate);
        if (iv.drops > 0 && r >= kSizeClasses[c].lo && r < kSizeClasses[c].hi) ++count;
      }
    }
    EXPECT_GT(count, 0);
    total += count;
    const std::string entry =
        std::string(kSizeClasses[c].label) + " (" + std::to_string(count) + ")";
    EXPECT_NE(legend.find(entry), std::string::npos) << entry << "\n" << legend;
    EXPECT_FALSE(
        Polylines(dsdplot_test::Group(svg, "nd-rate-class-" + std::to_string(c + 1))).empty());
  }
  EXPECT_EQ(total, 8);
}

// Guards against a density colour scale that stays at 1 to 10 intervals
// whatever the cells hold (the fullest cell drawn in the colour of 10): with
// 12 intervals in one cell of both densities, both colour bars run to the
// decade above 12, 100, and that cell is coloured unlike a cell of one.
TEST(CampaignDensityTest, ColourScalesReachTheFullestCell) {
  TempDir dir;
  DayFixture day;
  day.path = (dir.path() / "d_c.01.nc").string();
  day.date = "2024-07-01";
  for (std::int32_t i = 0; i < 12; ++i) {
    day.intervals.push_back(Interval(600 + i, 6.0f, 31.0f, 150, 6.0f, {{3, 100.0f}, {5, 10.0f}}));
  }
  day.intervals.push_back(Interval(700, 40.0f, 48.5f, 900, 36.0f, {{14, 3.0f}}));
  day.status = {{600, 612, "accepted"}, {700, 701, "accepted"}};
  day.station = dsdtest::FixtureStation{"Hilltop", 50.5};
  dsdtest::MakeDays(dir.path(), {day});
  const std::string page = (dir.path() / "campaign.svg").string();
  ASSERT_EQ(Dsdplot(CampaignArgs(page, {day})).status, 0);
  const std::string svg = dsdtest::ReadFile(page);
  for (const char* panel : {"zr", "nwdm"}) {
    SCOPED_TRACE(panel);
    const std::vector<dsdplot_test::Label> labels =
        dsdplot_test::Labels(dsdplot_test::Group(svg, std::string("axis-") + panel + "-count"));
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(labels.front().text, "1");
    EXPECT_EQ(labels.back().text, "100");
    const std::vector<dsdplot_test::Box> cells =
        dsdplot_test::Rects(dsdplot_test::Group(svg, std::string(panel) + "-density"));
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_NE(cells[0].fill, cells[1].fill);
  }
}

// ----- What a reader sees -----

// Guards against ticks and labels turned into the frames, grid lines at the
// minor ticks and side titles lying flat on the campaign page.
TEST_F(CampaignTest, ReaderSeesAxesOutsideGridAtLabelsAndUprightTitles) {
  ASSERT_EQ(Dsdplot(CampaignArgs(page_, days_)).status, 0);
  const std::string svg = Page();
  const std::vector<std::string> frames = dsdplot_test::FrameIds(svg);
  for (const char* id :
       {"frame-daily-rain", "frame-availability", "frame-zr", "frame-nd", "frame-zr-colour-bar"}) {
    EXPECT_NE(std::find(frames.begin(), frames.end(), id), frames.end()) << id;
  }
  dsdplot_test::ExpectReadablePage(svg);
}

// Guards against density cells drawn without height (an empty panel): each
// of the seven intervals with R >= 1 mm/h lies in a cell that covers an
// area, where the axes' labels put the interval.
TEST_F(CampaignTest, DensityCellsHoldTheirIntervals) {
  ASSERT_EQ(Dsdplot(CampaignArgs(page_, days_)).status, 0);
  const std::string svg = Page();
  const dsdplot_test::AxisProbe rate(svg, "axis-zr-rate", false, true);
  const dsdplot_test::AxisProbe dbz(svg, "axis-zr-dbz", true, false);
  ASSERT_TRUE(rate.valid());
  ASSERT_TRUE(dbz.valid());
  const std::vector<dsdplot_test::Box> cells =
      dsdplot_test::Rects(dsdplot_test::Group(svg, "zr-density"));
  ASSERT_EQ(cells.size(), 7u);
  for (const dsdplot_test::Box& cell : cells) {
    EXPECT_GT(cell.width, 1.0);
    EXPECT_GT(cell.height, 1.0);
  }
  for (const DayFixture& day : days_) {
    for (const FixtureInterval& iv : day.intervals) {
      if (iv.rate < 1.0f) continue;
      SCOPED_TRACE(day.date + " R " + std::to_string(iv.rate));
      const double x = rate.Position(static_cast<double>(iv.rate));
      const double y = dbz.Position(static_cast<double>(iv.dbz));
      EXPECT_TRUE(std::any_of(cells.begin(), cells.end(), [&](const dsdplot_test::Box& c) {
        return x >= c.x - kTolerance && x <= c.x + c.width + kTolerance && y >= c.y - kTolerance &&
               y <= c.y + c.height + kTolerance;
      }));
    }
  }
}

// Guards against a panel's note ("no interval with R >= ...") drawn over
// the data: none on the page of the three days, one in the middle of each
// panel of intervals on the page of the day that only the ombrometer saw.
TEST_F(CampaignTest, NotesStandOnlyOnEmptyPanels) {
  ASSERT_EQ(Dsdplot(CampaignArgs(page_, days_)).status, 0);
  EXPECT_EQ(dsdplot_test::Count(Page(), "class=\"note\""), 0);

  const std::string dry = (dir_.path() / "dry.svg").string();
  ASSERT_EQ(Dsdplot({"--campaign", dry, days_[2].path}).status, 0);
  const std::string svg = dsdtest::ReadFile(dry);
  const std::vector<std::pair<std::string, std::string>> notes{
      {"frame-zr", "no interval with R \u2265 1 mm/h"},
      {"frame-nd", "no interval with R \u2265 0.1 mm/h"},
      {"frame-nwdm", "no interval with R \u2265 1 mm/h"}};
  EXPECT_EQ(dsdplot_test::Count(svg, "class=\"note\""), static_cast<std::int32_t>(notes.size()));
  for (const auto& [frame_id, note] : notes) {
    const dsdplot_test::Box frame = dsdplot_test::Frame(svg, frame_id);
    const std::vector<dsdplot_test::Label> labels = dsdplot_test::Labels(svg);
    // Clang 14 does not capture structured bindings in a lambda.
    const std::string& text = note;
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [&](const dsdplot_test::Label& l) {
      return l.text == text && std::fabs(l.x - (frame.x + frame.width / 2.0)) < kTolerance &&
             std::fabs(l.y - (frame.y + frame.height / 2.0)) < kTolerance;
    })) << frame_id;
  }
}

// Guards against a day's fit line drawn from fewer intervals than the
// campaign's minimum (10 by default, named on the page), and against the
// minimum changing the pooled fit. The three days have fits of 3, 4 and 0
// intervals.
TEST(CampaignZrTest, DayFitsAreDrawnFromTheMinimumOfIntervalsOn) {
  TempDir dir;
  const std::vector<DayFixture> days = ThreeDays(dir.path());
  dsdtest::MakeDays(dir.path(), days);
  const struct {
    std::string minimum;
    std::size_t lines;
    const char* legend;
  } cases[] = {{"", 0, "fits of the days of \u2265 10 intervals (0)"},
               {"4", 1, "fits of the days of \u2265 4 intervals (1)"},
               {"3", 2, "fits of the days of \u2265 3 intervals (2)"},
               {"2", 2, "fits of the days of \u2265 2 intervals (2)"}};
  std::string pooled;
  for (const auto& c : cases) {
    SCOPED_TRACE("--min-fit-intervals " + c.minimum);
    const std::string page = (dir.path() / "campaign.svg").string();
    const Outcome run = Dsdplot(CampaignArgs(page, days, c.minimum));
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string svg = dsdtest::ReadFile(page);
    EXPECT_EQ(dsdplot_test::Lines(dsdplot_test::Group(svg, "zr-day-fits")).size(), c.lines);
    EXPECT_NE(dsdplot_test::Group(svg, "zr-legend").find(c.legend), std::string::npos);
    const std::string fit = dsdplot_test::Group(svg, "zr-pooled-fit");
    if (pooled.empty()) pooled = fit;
    EXPECT_EQ(fit, pooled);
    EXPECT_EQ(run.out.substr(run.out.rfind("pooled")),
              ExpectedTable(days).substr(ExpectedTable(days).rfind("pooled")));
  }
  for (const char* refused : {"1", "1441", "ten", ""}) {
    EXPECT_EQ(Dsdplot({"--campaign", (dir.path() / "c.svg").string(), "--min-fit-intervals",
                       refused, days[0].path})
                  .status,
              2)
        << refused;
  }
  EXPECT_EQ(Dsdplot({"--min-fit-intervals", "5", days[0].path}).status, 2);
}

// Guards against fit lines that leave the Z-R panel over its axes: a day
// whose fit Z = 5 R^5 rises 50 dB a decade, far out of the panel's top.
TEST(CampaignZrTest, FitLinesStayInsideThePanel) {
  TempDir dir;
  std::vector<DayFixture> days = ThreeDays(dir.path());
  DayFixture steep;
  steep.path = (dir.path() / "d_c.01.nc").string();
  steep.date = "2024-06-04";
  steep.intervals = {Interval(700, 3.0f, 30.0f, 100, 3.0f), Interval(701, 5.0f, 42.0f, 150, 5.0f)};
  steep.status = {{700, 702, "accepted"}};
  steep.zr_a = 5.0f;
  steep.zr_b = 5.0f;
  steep.zr_intervals = 2;
  steep.station = days.front().station;
  days.push_back(steep);
  dsdtest::MakeDays(dir.path(), days);
  const std::string page = (dir.path() / "campaign.svg").string();
  ASSERT_EQ(Dsdplot(CampaignArgs(page, days)).status, 0);
  const std::string svg = dsdtest::ReadFile(page);
  const dsdplot_test::Box frame = dsdplot_test::Frame(svg, "frame-zr");
  const std::vector<dsdplot_test::Segment> day_fits =
      dsdplot_test::Lines(dsdplot_test::Group(svg, "zr-day-fits"));
  EXPECT_EQ(day_fits.size(), 3u);
  for (const char* group : {"zr-day-fits", "zr-reference", "zr-pooled-fit"}) {
    const std::vector<dsdplot_test::Segment> lines =
        dsdplot_test::Lines(dsdplot_test::Group(svg, group));
    EXPECT_FALSE(lines.empty()) << group;
    for (const dsdplot_test::Segment& line : lines) {
      EXPECT_TRUE(dsdplot_test::Within(line, frame))
          << group << ": " << line.from.x << ", " << line.from.y << " to " << line.to.x << ", "
          << line.to.y;
    }
  }
}

struct DateAxisCase {
  const char* name;
  std::vector<std::string> dates;  // the days of the campaign
  // The labels under the availability panel and the days from the first
  // day of the campaign to each (Python's datetime.date differences); the
  // campaign spans `span` days.
  std::vector<std::pair<std::string, std::int32_t>> labels;
  std::int32_t span;
};

void PrintTo(const DateAxisCase& c, std::ostream* os) { *os << c.name; }

class CampaignDateAxisTest : public testing::TestWithParam<DateAxisCase> {};

INSTANTIATE_TEST_SUITE_P(
    Cases, CampaignDateAxisTest,
    testing::Values(
        // 159 days from mid-June: the first of each month, from July on.
        DateAxisCase{
            "months",
            {"2024-06-15", "2024-11-20"},
            {{"2024-07", 16}, {"2024-08", 47}, {"2024-09", 78}, {"2024-10", 108}, {"2024-11", 139}},
            159},
        // 3020 days (99 months): the first of January of each year.
        DateAxisCase{"years",
                     {"2016-03-10", "2024-06-15"},
                     {{"2017", 297},
                      {"2018", 662},
                      {"2019", 1027},
                      {"2020", 1392},
                      {"2021", 1758},
                      {"2022", 2123},
                      {"2023", 2488},
                      {"2024", 2853}},
                     3020}),
    [](const testing::TestParamInfo<DateAxisCase>& p) { return std::string(p.param.name); });

// Guards against a month or year label before the first day of a campaign
// that starts in the middle of a month (drawn left of the frame), and
// against labels away from the day they name.
TEST_P(CampaignDateAxisTest, LabelsNameTheFirstDayOfTheirPeriodWithinTheFrame) {
  const DateAxisCase& c = GetParam();
  TempDir dir;
  std::vector<DayFixture> days;
  for (const std::string& date : c.dates) {
    DayFixture day;
    day.path = (dir.path() / (date + "_c.01.nc")).string();
    day.date = date;
    days.push_back(day);
  }
  dsdtest::MakeDays(dir.path(), days);
  const std::string page = (dir.path() / "campaign.svg").string();
  ASSERT_EQ(Dsdplot(CampaignArgs(page, days)).status, 0);
  const std::string svg = dsdtest::ReadFile(page);
  const dsdplot_test::Box frame = dsdplot_test::Frame(svg, "frame-availability");
  const std::vector<dsdplot_test::Label> labels =
      dsdplot_test::Labels(dsdplot_test::Group(svg, "date-axis"));
  ASSERT_EQ(labels.size(), c.labels.size());
  for (std::size_t i = 0; i < labels.size(); ++i) {
    SCOPED_TRACE(c.labels[i].first);
    EXPECT_EQ(labels[i].text, c.labels[i].first);
    const double x = frame.x + frame.width * static_cast<double>(c.labels[i].second) /
                                   static_cast<double>(c.span);
    EXPECT_NEAR(labels[i].x, x, kTolerance);
    EXPECT_GE(labels[i].x, frame.x);
    EXPECT_LE(labels[i].x, frame.x + frame.width);
  }
  dsdplot_test::ExpectReadablePage(svg);
}

// 5-minute files give the minutes of each status per interval.
TEST(CampaignFiveMinuteTest, CountsTheMinutesOfEachStatus) {
  TempDir dir;
  const std::vector<DayFixture> days = ThreeDays(dir.path(), 5);
  dsdtest::MakeDays(dir.path(), days);
  const std::string page = (dir.path() / "campaign.svg").string();
  const Outcome run = Dsdplot(CampaignArgs(page, days));
  ASSERT_EQ(run.status, 0) << run.err;
  std::istringstream lines(run.out);
  std::string line;
  std::getline(lines, line);  // header
  std::vector<DayFixture> sorted = days;
  std::sort(sorted.begin(), sorted.end(),
            [](const DayFixture& x, const DayFixture& y) { return x.date < y.date; });
  for (const DayFixture& day : sorted) {
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line.rfind(day.date + "\t" + Format("%.1f", RainAmount(day)) + "\t" +
                             Format("%.1f", OmbrometerAmount(day)) + "\t" +
                             std::to_string(Minutes(day, "accepted")) + "\t" +
                             std::to_string(Minutes(day, "no_line")) + "\t",
                         0),
              0u)
        << line;
  }
}

// ----- What the campaign did not observe -----

// The text lines of the page's campaign block.
std::vector<std::string> CampaignText(const std::string& svg) {
  std::vector<std::string> lines;
  for (const dsdplot_test::Label& label :
       dsdplot_test::Labels(dsdplot_test::Group(svg, "campaign-text"))) {
    lines.push_back(label.text);
  }
  return lines;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Guards against days without a file passing as white gaps and being left
// out of the shares: 2024-06-03 and 06-04 have no file.
TEST(CampaignPeriodTest, DaysWithoutAFileAreMarkedAndCountedInTheShares) {
  TempDir dir;
  std::vector<DayFixture> days = ThreeDays(dir.path());
  days[2].date = "2024-06-05";
  dsdtest::MakeDays(dir.path(), days);
  const std::string page = (dir.path() / "campaign.svg").string();
  ASSERT_EQ(Dsdplot(CampaignArgs(page, days)).status, 0);
  const std::string svg = dsdtest::ReadFile(page);

  // One bar over the two days, the whole height of the panel, labelled.
  const dsdplot_test::Box frame = dsdplot_test::Frame(svg, "frame-availability");
  const double slot = frame.width / 5.0;
  const std::vector<dsdplot_test::Box> bars =
      dsdplot_test::Rects(dsdplot_test::Group(svg, "availability-no-file"));
  ASSERT_EQ(bars.size(), 1u);
  EXPECT_NEAR(bars[0].x, frame.x + 2.0 * slot, kTolerance);
  EXPECT_NEAR(bars[0].width, 2.0 * slot, kTolerance);
  EXPECT_NEAR(bars[0].y, frame.y, kTolerance);
  EXPECT_NEAR(bars[0].height, frame.height, kTolerance);
  const std::vector<dsdplot_test::Label> labels =
      dsdplot_test::Labels(dsdplot_test::Group(svg, "labels-no-file"));
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(labels[0].text, "no file (2 days)");
  EXPECT_GT(labels[0].x, bars[0].x);
  EXPECT_LT(labels[0].x, bars[0].x + bars[0].width);
  EXPECT_NE(dsdplot_test::Group(svg, "legend-availability").find(">no file<"), std::string::npos);

  // Shares over the 5 days of the period, the two days without a file being
  // minutes without a line.
  std::int32_t accepted = 0, no_line = 0;
  for (const DayFixture& day : days) {
    accepted += Minutes(day, "accepted");
    no_line += Minutes(day, "no_line");
  }
  const double period = 5.0 * 1440.0;
  const std::vector<std::string> text = CampaignText(svg);
  EXPECT_TRUE(HasLine(text, "Days: 3 of the 5 from 2024-06-01 to 2024-06-05"));
  const std::string shares = "Minutes of the period: accepted " +
                             Format("%.1f", 100.0 * accepted / period) + " %, without a line " +
                             Format("%.1f", 100.0 * (no_line + 2 * 1440) / period) + " %";
  EXPECT_TRUE(HasLine(text, shares)) << shares;
  EXPECT_TRUE(HasLine(text, "  of which 40.0 % on 2 days without a file"));
}

// Guards against pooling intervals with an unobserved minute: their values
// are means over five minutes in which the missing ones count as no rain.
// Of six 5-minute intervals with drops, one has a minute without a line,
// one a test signal and one a minute of ombrometer only; the fit, the
// density and the mean N(D) take the other three.
TEST(CampaignPoolingTest, OnlyIntervalsWhoseEveryMinuteWasObservedArePooled) {
  TempDir dir;
  DayFixture day;
  day.path = (dir.path() / "d_c.05.nc").string();
  day.date = "2024-07-01";
  day.k = 5;
  day.intervals = {Interval(100, 2.0f, 27.0f, 60, 2.0f, {{3, 100.0f}}),
                   Interval(101, 20.0f, 45.0f, 500, 20.0f, {{3, 100.0f}}),
                   Interval(102, 10.0f, 60.0f, 300, 10.0f, {{3, 5000.0f}}),
                   Interval(103, 5.0f, 10.0f, 200, 5.0f, {{3, 5000.0f}}),
                   Interval(104, 8.0f, 12.0f, 250, 8.0f, {{3, 5000.0f}}),
                   Interval(105, 4.0f, 33.0f, 150, 4.0f, {{3, 100.0f}})};
  day.status = {{500, 525, "accepted"},    {512, 513, "no_line"},
                {517, 518, "test_signal"}, {524, 525, "ombrometer_only"},
                {525, 528, "accepted"},    {528, 529, "too_few_drops"},
                {529, 530, "dry"}};
  day.station = dsdtest::FixtureStation{"Hilltop", 50.5};
  dsdtest::MakeDays(dir.path(), {day});
  const std::string page = (dir.path() / "campaign.svg").string();
  const Outcome run = Dsdplot(CampaignArgs(page, {day}));
  ASSERT_EQ(run.status, 0) << run.err;

  // Least squares over (log10 R, dBZ / 10) of the three observed intervals.
  const double x[] = {std::log10(2.0), std::log10(20.0), std::log10(4.0)};
  const double y[] = {2.7, 4.5, 3.3};
  const double mx = (x[0] + x[1] + x[2]) / 3.0, my = (y[0] + y[1] + y[2]) / 3.0;
  double sxx = 0.0, sxy = 0.0;
  for (int i = 0; i < 3; ++i) sxx += (x[i] - mx) * (x[i] - mx), sxy += (x[i] - mx) * (y[i] - my);
  const double b = sxy / sxx;
  const double a = std::pow(10.0, my - b * mx);
  // The pooled row: 3 intervals and their a and b (a D_m column follows).
  const std::string pooled =
      "\t3\t" + Format("%.0f", std::round(a)) + "\t" + Format("%.2f", b) + "\t";
  EXPECT_NE(run.out.find(pooled), std::string::npos) << run.out;

  const std::string svg = dsdtest::ReadFile(page);
  EXPECT_EQ(dsdplot_test::Rects(dsdplot_test::Group(svg, "zr-density")).size(), 3u);
  // The mean N(D) takes the observed intervals of 1 to 5 mm/h (2 and 4 mm/h)
  // and none of 5 to 20 mm/h: those of 10, 5 and 8 mm/h were left out.
  EXPECT_NE(dsdplot_test::Group(svg, "nd-legend").find("1-5 mm/h (2)"), std::string::npos);
  EXPECT_NE(dsdplot_test::Group(svg, "nd-legend").find("5-20 mm/h (0)"), std::string::npos);
  const std::vector<std::string> text = CampaignText(svg);
  EXPECT_TRUE(HasLine(text, "Intervals pooled (R \u2265 1 mm/h, every minute observed): 3"));
  EXPECT_TRUE(HasLine(text, "Intervals with drops left out, a minute not observed: 3"));
  EXPECT_NE(svg.find("every minute observed)</text>"), std::string::npos);
}

// Guards against coordinates printed in the digits of their binary value
// (a latitude given as 11.1 is stored as 11.1000004 in single precision).
TEST(CampaignStationTest, CoordinatesShowAsTheyWereGiven) {
  TempDir dir;
  std::vector<DayFixture> days = ThreeDays(dir.path());
  for (DayFixture& day : days) day.station->lat = 11.1;
  dsdtest::MakeDays(dir.path(), days);
  const std::string page = (dir.path() / "campaign.svg").string();
  ASSERT_EQ(Dsdplot(CampaignArgs(page, days)).status, 0);
  const std::string svg = dsdtest::ReadFile(page);
  EXPECT_NE(svg.find("Station: Hilltop, lat 11.1<"), std::string::npos);
  EXPECT_EQ(svg.find("11.1000"), std::string::npos);
}

// Whether any point along the segments of a drawn line lies inside the box.
bool Crosses(const std::vector<dsdplot_test::XY>& line, const dsdplot_test::Box& box) {
  for (std::size_t i = 1; i < line.size(); ++i) {
    for (int step = 0; step <= 400; ++step) {
      const double t = step / 400.0;
      const double px = line[i - 1].x + t * (line[i].x - line[i - 1].x);
      const double py = line[i - 1].y + t * (line[i].y - line[i - 1].y);
      if (px > box.x && px < box.x + box.width && py > box.y && py < box.y + box.height) {
        return true;
      }
    }
  }
  return false;
}

// Guards against a legend drawn over what it explains: on the pages of both
// averaging lengths, the N(D) legend crosses no step of the mean spectra and
// the Z-R legend no cell of the density, the pooled fit or the reference.
TEST(CampaignLegendTest, LegendsStayOffTheCurves) {
  for (const std::int32_t k : {1, 5}) {
    SCOPED_TRACE(k);
    TempDir dir;
    const std::vector<DayFixture> days = ThreeDays(dir.path(), k);
    dsdtest::MakeDays(dir.path(), days);
    const std::string page = (dir.path() / "campaign.svg").string();
    ASSERT_EQ(Dsdplot(CampaignArgs(page, days)).status, 0);
    const std::string svg = dsdtest::ReadFile(page);

    const std::vector<dsdplot_test::Box> nd_box =
        dsdplot_test::Rects(dsdplot_test::Group(svg, "nd-legend"));
    ASSERT_FALSE(nd_box.empty());
    const dsdplot_test::Box nd_frame = dsdplot_test::Frame(svg, "frame-nd");
    EXPECT_GE(nd_box[0].x, nd_frame.x);
    EXPECT_LE(nd_box[0].y + nd_box[0].height, nd_frame.y + nd_frame.height);
    std::int32_t curves = 0;
    for (int c = 1; c <= 4; ++c) {
      for (const auto& line :
           Polylines(dsdplot_test::Group(svg, "nd-rate-class-" + std::to_string(c)))) {
        ++curves;
        EXPECT_FALSE(Crosses(line, nd_box[0])) << "rate class " << c;
      }
    }
    EXPECT_GE(curves, 2);

    const std::vector<dsdplot_test::Box> zr_box =
        dsdplot_test::Rects(dsdplot_test::Group(svg, "zr-legend"));
    ASSERT_FALSE(zr_box.empty());
    for (const dsdplot_test::Box& cell :
         dsdplot_test::Rects(dsdplot_test::Group(svg, "zr-density"))) {
      const bool apart =
          cell.x + cell.width <= zr_box[0].x || cell.x >= zr_box[0].x + zr_box[0].width ||
          cell.y + cell.height <= zr_box[0].y || cell.y >= zr_box[0].y + zr_box[0].height;
      EXPECT_TRUE(apart) << "density cell at " << cell.x << ", " << cell.y;
    }
    for (const char* id : {"zr-pooled-fit", "zr-reference"}) {
      for (const dsdplot_test::Segment& line : dsdplot_test::Lines(dsdplot_test::Group(svg, id))) {
        EXPECT_FALSE(Crosses({line.from, line.to}, zr_box[0])) << id;
      }
    }
  }
}

// ----- The table against the day files -----

// The example day with its last five minutes replaced by the minutes of
// heavy rain from 15:42 to 15:46 (ombrometer 13.2 to 32.7 mm/h), so that the
// day rains in its last minute and that minute's ombrometer amount, some
// 0.5 mm, shows in the table's one decimal.
std::string DayRainingInItsLastMinute() {
  std::istringstream in(dsdtest::ReadFile(dsdtest::ExampleDay()));
  std::vector<std::string> lines;
  std::vector<std::string> heavy;
  for (std::string line; std::getline(in, line);) {
    if (lines.size() >= 4 && line.rfind("15 4", 0) == 0 && line[4] >= '2' && line[4] <= '6') {
      heavy.push_back(line);
    }
    lines.push_back(line);
  }
  EXPECT_EQ(heavy.size(), 5u);
  std::string raw;
  for (const std::string& line : lines) {
    if (line.rfind("23 5", 0) == 0 && line[4] >= '5' && line.size() > 5 && line[5] == ' ' &&
        !heavy.empty()) {
      raw += "23 5" + std::string(1, line[4]) + heavy.front().substr(5) + "\n";
      heavy.erase(heavy.begin());
    } else {
      raw += line + "\n";
    }
  }
  EXPECT_TRUE(heavy.empty());
  return raw;
}

// Guards against the campaign taking another running amount of a day than
// its last (the second-to-last leaves out the last interval): on a day that
// rains in its last minute, each day row of the table gives, for both
// averaging lengths, the rain amount and the ombrometer amount of the last
// record of dsdeval's interval parameter file (columns 70-75 and 83-88),
// which is stamped at the day's last interval.
TEST(CampaignTotalsTest, DayRowTakesTheDaysLastRunningAmounts) {
  TempDir dir;
  dsdtest::WriteFile(dir.path() / "late.dsd", DayRainingInItsLastMinute());
  const dsdtest::ProcessResult nc = dsdtest::RunProgram(dir.path(), {dsdtest::DsdncPath(), "late"});
  ASSERT_EQ(nc.exit_status, 0) << nc.err;
  const dsdtest::ProcessResult text = dsdtest::RunDsdevalIn(dir.path(), "late\n");
  ASSERT_EQ(text.exit_status, 0) << text.err;
  for (const auto& [k, stamp] : {std::pair<int, const char*>{1, "23:59"}, {5, "24:00"}}) {
    SCOPED_TRACE(k);
    std::istringstream records(
        dsdtest::ReadFile(dir.path() / ("late_c.0" + std::to_string(k) + "t")));
    std::string last;
    for (std::string line; std::getline(records, line);) {
      if (!line.empty()) last = line;
    }
    ASSERT_GE(last.size(), 88u) << last;
    ASSERT_EQ(last.substr(10, 5), stamp) << last;
    auto field = [&last](std::size_t first, std::size_t end) {
      std::string f = last.substr(first - 1, end - first + 1);
      return f.substr(f.find_first_not_of(' '));
    };
    const std::string page = (dir.path() / "campaign.svg").string();
    const Outcome run = Dsdplot(
        {"--campaign", page, (dir.path() / ("late_c.0" + std::to_string(k) + ".nc")).string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string row = "2023-08-23\t" + field(70, 75) + "\t" + field(83, 88) + "\t";
    EXPECT_EQ(run.out.find("\n" + row), run.out.find('\n')) << row << "\n" << run.out;
    EXPECT_NE(run.out.find("\npooled\t" + field(70, 75) + "\t" + field(83, 88) + "\t"),
              std::string::npos)
        << run.out;
  }
}

// Guards against the N_w-D_m legend drawn over the density it explains, in
// whichever corner the cells lie: a day whose intervals of small drops in
// small numbers fill the bottom left (one class of 0.5 mm at N = 1 m-3 mm-1:
// D_m 0.5 mm, log10 N_w about 1) besides the three days.
TEST(CampaignLegendTest, NormalizedGammaLegendStaysOffTheCells) {
  TempDir dir;
  std::vector<DayFixture> days = ThreeDays(dir.path());
  DayFixture small;
  small.path = (dir.path() / "s_c.01.nc").string();
  small.date = "2024-06-04";
  for (std::int32_t i = 0; i < 6; ++i) {
    small.intervals.push_back(Interval(900 + i, 1.0f + 0.1f * static_cast<float>(i), 12.0f, 20,
                                       1.0f, {{2, 1.0f + 0.5f * static_cast<float>(i)}}));
  }
  small.status = {{900, 906, "accepted"}};
  small.station = days.front().station;
  days.push_back(small);
  dsdtest::MakeDays(dir.path(), days);
  const std::string page = (dir.path() / "campaign.svg").string();
  ASSERT_EQ(Dsdplot(CampaignArgs(page, days)).status, 0);
  const std::string svg = dsdtest::ReadFile(page);
  const std::vector<dsdplot_test::Box> legend =
      dsdplot_test::Rects(dsdplot_test::Group(svg, "nwdm-legend"));
  ASSERT_FALSE(legend.empty());
  const dsdplot_test::Box& box = legend[0];
  const dsdplot_test::Box frame = dsdplot_test::Frame(svg, "frame-nwdm");
  EXPECT_GE(box.x, frame.x);
  EXPECT_LE(box.x + box.width, frame.x + frame.width);
  EXPECT_GE(box.y, frame.y);
  EXPECT_LE(box.y + box.height, frame.y + frame.height);
  const std::vector<dsdplot_test::Box> cells =
      dsdplot_test::Rects(dsdplot_test::Group(svg, "nwdm-density"));
  EXPECT_GE(cells.size(), 8u);
  for (const dsdplot_test::Box& cell : cells) {
    const bool apart = cell.x + cell.width <= box.x || cell.x >= box.x + box.width ||
                       cell.y + cell.height <= box.y || cell.y >= box.y + box.height;
    EXPECT_TRUE(apart) << "density cell at " << cell.x << ", " << cell.y;
  }
  for (const dsdplot_test::Segment& line :
       dsdplot_test::Lines(dsdplot_test::Group(svg, "nwdm-reference"))) {
    EXPECT_FALSE(Crosses({line.from, line.to}, box));
  }
}

// ----- Many days -----

// Enough days that several processes read them: the table is still the one
// the days give, in time order, and a file that cannot be read is the error,
// named as when one process reads all of them.
TEST(CampaignManyDaysTest, DaysReadInSeveralProcessesGiveTheSameTable) {
  TempDir dir;
  std::vector<DayFixture> days;
  for (int i = 0; i < 48; ++i) {
    const std::vector<DayFixture> three = ThreeDays(dir.path());
    DayFixture day = three[static_cast<std::size_t>(i % 3)];
    char date[16];
    std::snprintf(date, sizeof date, "2024-%02d-%02d", 3 + i / 28, 1 + i % 28);
    day.date = date;
    day.path = (dir.path() / ("day" + std::to_string(i) + "_c.01.nc")).string();
    for (FixtureInterval& iv : day.intervals) iv.rate *= 1.0f + 0.01f * static_cast<float>(i);
    days.push_back(day);
  }
  dsdtest::MakeDays(dir.path(), days);
  ASSERT_GT(dsdplot::NcReadWorkers(days.size()), 1) << "the days would be read by one process";
  const std::string page = (dir.path() / "campaign.svg").string();
  std::vector<DayFixture> reversed(days.rbegin(), days.rend());
  const Outcome run = Dsdplot(CampaignArgs(page, reversed));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, ExpectedTable(days));

  dsdtest::WriteFile(days[30].path, "not a netCDF file\n");
  std::filesystem::remove(page);
  const Outcome broken = Dsdplot(CampaignArgs(page, days));
  EXPECT_EQ(broken.status, 1);
  EXPECT_EQ(
      broken.err.rfind("dsdplot: error: cannot read '" + days[30].path + "': not a netCDF file", 0),
      0u)
      << broken.err;
  EXPECT_FALSE(std::filesystem::exists(page));
}

// ----- Errors -----

struct Failure {
  const char* name;
  // Changes the days (or the arguments) and returns the file that the
  // message must start with.
  std::function<std::string(std::vector<DayFixture>&, std::vector<std::string>&,
                            const std::filesystem::path&)>
      spoil;
  std::vector<std::string> also_named;  // other files the message names, by date
  const char* cannot = nullptr;         // the verb of "cannot VERB 'FILE': ..." when the file fails
};

void PrintTo(const Failure& f, std::ostream* os) { *os << f.name; }

class CampaignFailureTest : public testing::TestWithParam<Failure> {};

// Guards against a bad campaign (a clash, a missing or unreadable day) writing
// a page or table, or an error that does not name the files.
TEST_P(CampaignFailureTest, NamesTheFilesAndWritesNothing) {
  TempDir dir;
  std::vector<DayFixture> days = ThreeDays(dir.path());
  std::vector<std::string> extra;
  const std::string named = GetParam().spoil(days, extra, dir.path());
  dsdtest::MakeDays(dir.path(), days);
  const std::string page = (dir.path() / "campaign.svg").string();
  std::vector<std::string> args = CampaignArgs(page, days);
  args.insert(args.end(), extra.begin(), extra.end());
  const Outcome run = Dsdplot(args);
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.out.empty()) << run.out;
  const std::string start =
      GetParam().cannot != nullptr
          ? "dsdplot: error: cannot " + std::string(GetParam().cannot) + " '" + named + "': "
          : "dsdplot: error: cannot add '" + named + "': ";
  EXPECT_EQ(run.err.rfind(start, 0), 0u) << run.err;
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
  for (const std::string& date : GetParam().also_named) {
    const auto other =
        std::find_if(days.begin(), days.end(), [&](const DayFixture& d) { return d.date == date; });
    ASSERT_NE(other, days.end());
    EXPECT_NE(run.err.find(other->path), std::string::npos) << run.err;
  }
  EXPECT_FALSE(std::filesystem::exists(page));
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_NE(entry.path().extension(), ".tmp") << "temporary left: " << entry.path();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CampaignFailureTest,
    testing::Values(Failure{"day_given_twice",
                            [](std::vector<DayFixture>& days, std::vector<std::string>&,
                               const std::filesystem::path& dir) {
                              DayFixture again = days[1];
                              again.path = (dir / "b_again_c.01.nc").string();
                              days.push_back(again);
                              return again.path;
                            },
                            {"2024-06-01"}},
                    Failure{"other_station",
                            [](std::vector<DayFixture>& days, std::vector<std::string>&,
                               const std::filesystem::path&) {
                              days[2].station->lat = 50.25;
                              return days[2].path;
                            },
                            {"2024-06-02"}},
                    Failure{"station_missing",
                            [](std::vector<DayFixture>& days, std::vector<std::string>&,
                               const std::filesystem::path&) {
                              days[1].station.reset();
                              return days[1].path;
                            },
                            {"2024-06-02"}},
                    Failure{"mixed_averaging_lengths",
                            [](std::vector<DayFixture>& days, std::vector<std::string>&,
                               const std::filesystem::path& dir) {
                              const std::vector<DayFixture> five = ThreeDays(dir, 5);
                              days.push_back(five[2]);
                              days.back().date = "2024-06-04";
                              return days.back().path;
                            },
                            {"2024-06-02"}},
                    Failure{"missing_file",
                            [](std::vector<DayFixture>&, std::vector<std::string>& extra,
                               const std::filesystem::path& dir) {
                              extra.push_back((dir / "nowhere_c.01.nc").string());
                              return extra.back();
                            },
                            {},
                            "open"},
                    Failure{"not_netcdf",
                            [](std::vector<DayFixture>&, std::vector<std::string>& extra,
                               const std::filesystem::path& dir) {
                              extra.push_back((dir / "text_c.01.nc").string());
                              dsdtest::WriteFile(extra.back(), "not a netCDF file\n");
                              return extra.back();
                            },
                            {},
                            "read"}),
    [](const testing::TestParamInfo<Failure>& p) { return std::string(p.param.name); });

// Guards against pooling days whose diameter classes differ in any of
// centres, lower or upper bounds: their N(D) are per other widths. A day
// that differs from the first in one bound of one class is refused with the
// names of both files; a day of the same classes is taken.
TEST(CampaignClassesTest, DaysOfOtherClassBoundsAreRefused) {
  auto day = [](const std::string& file, std::int32_t day_of_month) {
    dsdplot::NcDay d;
    d.file = file;
    d.date = {2024, 6, day_of_month};
    d.minutes = 1;
    using Q = dsdeval::dayfile::Quantity;
    for (const Q q : {Q::kDiameterLower, Q::kDiameterUpper, Q::kDiameterCenter}) d[q].resize(20);
    for (std::size_t c = 0; c < 20; ++c) {
      const auto lower = static_cast<float>(kNominalBounds[c] * 0.84);
      const auto upper = static_cast<float>(kNominalBounds[c + 1] * 0.84);
      d[Q::kDiameterLower][c] = static_cast<double>(lower);
      d[Q::kDiameterUpper][c] = static_cast<double>(upper);
      d[Q::kDiameterCenter][c] = static_cast<double>(0.5f * (lower + upper));
    }
    return d;
  };
  const struct {
    const char* name;
    std::function<void(dsdplot::NcDay&)> change;
  } kCases[] = {
      {"upper bound of the last class",
       [](dsdplot::NcDay& d) {
         d[dsdeval::dayfile::Quantity::kDiameterUpper][19] = static_cast<double>(5.52f);
       }},
      {"lower bound of the first class",
       [](dsdplot::NcDay& d) {
         d[dsdeval::dayfile::Quantity::kDiameterLower][0] = static_cast<double>(0.4f);
       }},
      {"centre of class 10",
       [](dsdplot::NcDay& d) {
         auto& centre = d[dsdeval::dayfile::Quantity::kDiameterCenter][9];
         centre = static_cast<double>(static_cast<float>(centre) + 0.01f);
       }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    dsdplot::Campaign campaign;
    ASSERT_TRUE(campaign.Add(day("first_c.01.nc", 1)).ok());
    ASSERT_TRUE(campaign.Add(day("same_c.01.nc", 2)).ok());
    dsdplot::NcDay other = day("other_c.01.nc", 3);
    c.change(other);
    const dsdeval::Status added = campaign.Add(other);
    ASSERT_FALSE(added.ok());
    EXPECT_EQ(added.message(),
              "cannot add 'other_c.01.nc': other diameter classes than first_c.01.nc");
  }
}

// A page name that is not an SVG's is refused before anything is read, so
// a slip of the arguments cannot overwrite a day file.
TEST(CampaignArgumentsTest, PageMustBeAnSvgAndDaysMustBeGiven) {
  TempDir dir;
  const std::vector<DayFixture> days = ThreeDays(dir.path());
  dsdtest::MakeDays(dir.path(), days);
  const std::string before = dsdtest::ReadFile(days[0].path);
  const Outcome run = Dsdplot({"--campaign", days[0].path, days[1].path});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err.rfind("dsdplot: error: " + days[0].path + ": ", 0), 0u) << run.err;
  EXPECT_EQ(dsdtest::ReadFile(days[0].path), before);
  const Outcome none = Dsdplot({"--campaign", (dir.path() / "campaign.svg").string()});
  EXPECT_EQ(none.status, 2);
  EXPECT_NE(none.err.find("at least one day file"), std::string::npos) << none.err;
  EXPECT_TRUE(none.out.empty());
}

}  // namespace
