// The checks a day read from a netCDF file must pass before it is drawn,
// each at the edge where it starts to refuse: the date, the averaging
// length, the series' lengths (N(D) of one class more or less), the class
// table (no width, equal centres, bounds that are no numbers) and the
// minutes of each status.
#include "dayread/nc_day_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "good_day.h"

namespace {

using dsdplot::NcContent;
using dsdplot::NcDay;
using dsdplot::StatusMinutes;

using Q = dsdeval::dayfile::Quantity;

// GoodDay() as a 5-minute pass: 288 intervals of 5 dry minutes.
void FiveMinutes(NcDay* day) {
  const std::string file = day->file;
  ASSERT_TRUE(dsdtest::GoodDay(file, day, 5).ok());
}

// A campaign reads only R, Z, the drops, N(D), the status, the day's values
// and the last ombrometer amount.
void CampaignSeries(NcDay* day) {
  const std::string file = day->file;
  ASSERT_TRUE(dsdtest::GoodDay(file, day, 1, NcContent::kCampaign).ok());
}

struct Case {
  const char* name;
  std::function<void(NcDay*)> change;
  std::string reason;  // empty: the day passes
  NcContent content = NcContent::kWholeDay;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class CheckNcDayTest : public testing::TestWithParam<Case> {};

// Guards against each check refusing too much or too little at its edge
// (a boundary taken with < for <=, a check left out): the day passes
// exactly when it should, and a refusal names the check that failed.
TEST_P(CheckNcDayTest, RefusesExactlyWhatThePagesCannotDraw) {
  NcDay day;
  ASSERT_TRUE(dsdtest::GoodDay("d_c.01.nc", &day).ok());
  GetParam().change(&day);
  const dsdeval::Status status = dsdplot::CheckNcDay(day, GetParam().content);
  if (GetParam().reason.empty()) {
    EXPECT_TRUE(status.ok()) << status.message();
  } else {
    EXPECT_EQ(status.message(), "cannot read 'd_c.01.nc': " + GetParam().reason);
  }
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
const std::string kNoSeries = "a series does not have one value per interval";
const std::string kNoWidth = " has no width (its bounds are not 0 <= lower < upper)";
const std::string kOutOfOrder = " does not follow the class below it";

INSTANTIATE_TEST_SUITE_P(
    Days, CheckNcDayTest,
    testing::Values(
        Case{"good_one_minute_day", [](NcDay*) {}, ""},
        Case{"good_five_minute_day", FiveMinutes, ""},
        Case{"good_campaign_day", CampaignSeries, "", NcContent::kCampaign},
        Case{"no_valid_date",
             [](NcDay* d) {
               d->date = {2023, 2, 29};
             },
             "the day has no valid date"},
        Case{"three_minutes", [](NcDay* d) { d->minutes = 3; },
             "the averaging length is 3 minutes, not 1 or 5"},
        Case{"one_interval_short", [](NcDay* d) { d->intervals = 1439; },
             "the day has 1439 intervals"},
        // The longest name a day file may hold with its three coordinates.
        Case{"station_at_its_longest",
             [](NcDay* d) { d->station.assign(dsdplot::kMostStationBytes, 'x'); }, ""},
        Case{"station_one_byte_longer",
             [](NcDay* d) { d->station.assign(dsdplot::kMostStationBytes + 1, 'x'); },
             "the station's text is too long"},
        Case{"nd_of_21_classes", [](NcDay* d) { (*d)[Q::kNumberConcentration].resize(1440 * 21); },
             kNoSeries},
        Case{"nd_of_19_classes", [](NcDay* d) { (*d)[Q::kNumberConcentration].resize(1440 * 19); },
             kNoSeries},
        Case{"nd_one_value_longer", [](NcDay* d) { (*d)[Q::kNumberConcentration].push_back(0.0); },
             kNoSeries},
        Case{"rain_rate_one_short", [](NcDay* d) { (*d)[Q::kRainRate].pop_back(); }, kNoSeries},
        Case{"status_one_short", [](NcDay* d) { (*d)[Q::kMinutesDry].pop_back(); }, kNoSeries},
        Case{"campaign_day_with_whole_series", [](NcDay*) {}, kNoSeries, NcContent::kCampaign},
        Case{"whole_day_with_campaign_series", CampaignSeries, kNoSeries},
        Case{"class_of_zero_width",
             [](NcDay* d) { (*d)[Q::kDiameterUpper][5] = (*d)[Q::kDiameterLower][5]; },
             "size class 6" + kNoWidth},
        Case{"class_below_zero", [](NcDay* d) { (*d)[Q::kDiameterLower][0] = -0.1; },
             "size class 1" + kNoWidth},
        Case{"equal_class_centres",
             [](NcDay* d) { (*d)[Q::kDiameterCenter][5] = (*d)[Q::kDiameterCenter][4]; },
             "size class 6" + kOutOfOrder},
        Case{"equal_lower_bounds",
             [](NcDay* d) { (*d)[Q::kDiameterLower][5] = (*d)[Q::kDiameterLower][4]; },
             "size class 6" + kOutOfOrder},
        Case{"centre_of_zero", [](NcDay* d) { (*d)[Q::kDiameterCenter][0] = 0.0; },
             "size class 1" + kOutOfOrder},
        Case{"centre_not_a_number", [](NcDay* d) { (*d)[Q::kDiameterCenter][2] = kNaN; },
             "size class 3 has a diameter or bound that is not a number"},
        Case{"infinite_upper_bound", [](NcDay* d) { (*d)[Q::kDiameterUpper][19] = kInf; },
             "size class 20 has a diameter or bound that is not a number"},
        Case{"two_minutes_in_a_minute",
             [](NcDay* d) {
               dsdtest::SetStatus(d, 9, StatusMinutes{0, 0, 2, 0, 0, 0});
             },
             "interval 9 has 2 minutes of status 2, not one of 0..1"},
        Case{"negative_minutes",
             [](NcDay* d) {
               dsdtest::SetStatus(d, 9, StatusMinutes{0, 0, 1, 0, 0, -1});
             },
             "interval 9 has -1 minutes of status 5, not one of 0..1"},
        Case{"no_status_at_all", [](NcDay* d) { dsdtest::SetStatus(d, 9, StatusMinutes{}); },
             "the minutes of each status of interval 9 add up to 0, not 1"},
        Case{"five_minutes_of_mixed_statuses",
             [](NcDay* d) {
               FiveMinutes(d);
               dsdtest::SetStatus(d, 9, StatusMinutes{1, 1, 1, 1, 0, 1});
             },
             ""},
        Case{"six_minutes_of_one_status",
             [](NcDay* d) {
               FiveMinutes(d);
               dsdtest::SetStatus(d, 9, StatusMinutes{0, 0, 6, 0, 0, 0});
             },
             "interval 9 has 6 minutes of status 2, not one of 0..5"},
        Case{"four_of_five_minutes",
             [](NcDay* d) {
               FiveMinutes(d);
               dsdtest::SetStatus(d, 9, StatusMinutes{1, 1, 1, 1, 0, 0});
             },
             "the minutes of each status of interval 9 add up to 4, not 5"}),
    [](const testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

}  // namespace
