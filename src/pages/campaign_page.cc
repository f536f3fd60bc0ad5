/*
 * Draws the summary page of a whole campaign as one SVG string. DrawCampaignPage builds a list of
 * bands, each a height and a function that receives the top of its band, and DrawPanelPage turns
 * that list into the page. The rain and availability panels share one DateAxis and the same left
 * edge and width, so a date stands at the same place in both. The histogram and N(D) panels first
 * fix their scales, record what they cover in DrawnParts and use that to find a free corner for
 * the legend. Most drawing follows paint order: grid first, then data, then borders, axes and
 * legends on top. The panels and texts that take the first and last day need at least one day, so
 * a campaign without days gets bands without drawing functions.
 */
#include "pages/campaign_page.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <string_view>
#include <vector>

#include "base/instrument.h"
#include "base/number_text.h"
#include "campaign/campaign_table.h"
#include "draw/density.h"
#include "draw/legend.h"
#include "draw/page_parts.h"
#include "draw/palette.h"
#include "draw/panel_stack.h"
#include "draw/scale.h"
#include "draw/svg_document.h"
#include "draw/zr_axes.h"
#include "draw/zr_panel.h"

namespace dsdplot {

using dsdeval::Fixed;
using dsdeval::physics::ZrRelation;

namespace {

// ----- Page geometry -----

// The bands of the page from the top: the title (110), the daily rain
// amounts (275) and the data availability (305) over one date axis, the
// pooled Z-R relation beside the mean N(D) (500), N_w against D_m (510) and
// the text (250). Each frame stands at the top of its band, the room under
// it for its axes.
constexpr double kPageWidth = 1200.0;
// The six band heights below add up to 1950. A frame's height is set where its panel is called and
// must leave room in the band for what hangs below it: the rain frame takes 220 of 275, the square
// frames 420 of 500 and 510.
constexpr double kLeft = 90.0;  // of the title, the text and the frames on the left
constexpr double kTitleBand = 110.0;
constexpr double kRainBand = 275.0;
constexpr double kAvailabilityBand = 305.0;
constexpr double kZrNdBand = 500.0;
constexpr double kNwDmBand = 510.0;
constexpr double kTextBand = 250.0;
constexpr double kDateWidth = 1000.0;  // the frames over the date axis
constexpr double kSquareWidth = 520.0;
constexpr double kSquareHeight = 420.0;
// The frame on the left of this band ends at 90 + 520 = 610, so 220 units remain before this one
// for the colour bar of the Z-R panel and for the value axis and title of N(D), whose title stands
// 62 to the left of the frame.
constexpr double kNdLeft = 830.0;
constexpr double kNdWidth = 320.0;
constexpr double kLineHeight = 19.0;
// Ties a minute status to its group id, legend label and colour. The position in kStatusStyles
// sets both the stacking order and the legend order, while the counts are looked up through
// `status`, so rows can be reordered without touching the counts.
struct StatusStyle {
  MinuteStatus status;
  const char* id;
  const char* label;
  std::string_view colour;
};

// Stacked from the bottom: what was used, then why the rest was not.
constexpr std::array<StatusStyle, kStatusCount> kStatusStyles{{
    {MinuteStatus::kAccepted, "availability-accepted", "accepted", kAcceptedColour},
    {MinuteStatus::kDry, "availability-dry", "dry", kDryColour},
    {MinuteStatus::kTooFewDrops, "availability-too-few-drops", "too few drops", kTooFewDropsColour},
    {MinuteStatus::kTestSignal, "availability-test-signal", "test signal", kTestSignalColour},
    {MinuteStatus::kOmbrometerOnly, "availability-ombrometer-only", "ombrometer only",
     kOmbrometerOnlyColour},
    {MinuteStatus::kNoLine, "availability-no-line", "no line", kNoLineColour},
}};
// The N(D) panel indexes the colours and the labels with the same class number, so both tables
// must cover every rate class.
static_assert(kRateClassColours.size() == kRateClassCount);

// The array type rejects a label too many but not one too few: a missing entry would be a null
// pointer, which must not reach the std::string built from it in the N(D) legend.
constexpr std::array<const char*, kRateClassCount> kRateClassLabels{"0.1-1 mm/h", "1-5 mm/h",
                                                                    "5-20 mm/h", "over 20 mm/h"};

std::string RelationText(const ZrRelation& fit) {
  return "Z = " + CoefficientField(fit.a) + " R^" + ExponentField(fit.b);
}

// Both axes of the Z-R panel are logarithmic in effect, so a relation needs a positive, finite a
// to have a place there. The exponent b only has to be finite; it is the slope of the line and may
// have either sign.
bool Drawable(const ZrRelation& fit) {
  return std::isfinite(fit.a) && fit.a > 0.0 && std::isfinite(fit.b);
}

// ----- The date axis -----

// Day numbers [first, last + 1) of the campaign across the frame.
struct DateAxis {
  std::int32_t first = 0;
  // The default span of one day keeps the axis from having zero width when there is no campaign
  // day to set it.
  std::int32_t end = 1;
  // Maps a day number to the left edge of that day's slot. In a frame from 90 to 1090, a campaign
  // of ten days gives slots 100 wide: the first day starts at 90, the last at 990, and `end` falls
  // on the right border.
  Scale Of(const Frame& frame) const {
    return Scale::Linear({static_cast<double>(first), static_cast<double>(end)}, frame.x,
                         frame.right());
  }
};

struct DateTick {
  std::int32_t day = 0;
  std::string label;
};

// About four to twelve labelled dates: days, weeks, months or years,
// whichever fits the span.
std::vector<DateTick> DateTicks(const DateAxis& axis) {
  const std::int32_t span = axis.end - axis.first;
  std::vector<DateTick> ticks;
  // Up to 120 days the ticks count from the first day of the campaign, not from a calendar
  // boundary, so the first day is always labelled.
  if (span <= 120) {
    std::int32_t step = 1;
    // Takes the first step that leaves at most twelve whole steps in the span, or else the last
    // one. For 30 days, 30 and 15 are too many and 30 / 7 = 4 fits, so the ticks fall on days 0,
    // 7, 14, 21 and 28. For 100 days the step is 14, with eight ticks.
    for (const std::int32_t s : {1, 2, 7, 14}) {
      step = s;
      if (span / s <= 12) break;
    }
    for (std::int32_t d = axis.first; d < axis.end; d += step) {
      // Dropping the first five characters of the ISO date leaves month and day, as in "03-15".
      ticks.push_back({d, dsdeval::IsoDate(dsdeval::CivilFromDays(d)).substr(5)});
    }
    return ticks;
  }
  const dsdeval::CalendarDate first = dsdeval::CivilFromDays(axis.first);
  // 30.44 days is the mean length of a month. A span of 730 days is about 23.98 months: step 1 is
  // too fine, step 2 gives 11.99 and is taken.
  const double months = static_cast<double>(span) / 30.44;
  std::int32_t step = 1;
  for (const std::int32_t s : {1, 2, 3, 6, 12, 24, 60, 120, 600}) {
    step = s;
    if (months / s <= 12.0) break;
  }
  dsdeval::CalendarDate tick{first.year, first.month, 1};
  // When the campaign starts after the first of a month, that month's first day lies left of the
  // frame, so the search begins with the next month. This can make the month 13, which the loop
  // below carries into the next year before the date is used.
  if (dsdeval::DaysFromCivil(tick) < axis.first) tick.month += 1;
  for (;;) {
    while (tick.month > 12) {
      tick.month -= 12;
      tick.year += 1;
    }
    // Months on multiples of the step within the year (years on January).
    const std::int32_t index = tick.year * 12 + (tick.month - 1);
    // The day is tested against the end on every month, labelled or not. This is what ends the
    // loop, and it also keeps a tick off the right border, since `end` is already the day after
    // the campaign.
    const std::int32_t day = dsdeval::DaysFromCivil(tick);
    if (day >= axis.end) break;
    // Counting months from year 0 keeps the ticks on calendar boundaries whatever the starting
    // month. With step 3, April 2024 has index 2024 * 12 + 3 = 24291, a multiple of 3, so the
    // ticks are January, April, July and October. With step 24 they are the Januaries of even
    // years.
    if (index % step == 0) {
      const std::string text = dsdeval::IsoDate(tick);
      // From a step of twelve months on, every tick is a January, so the year alone is enough;
      // otherwise the label is year and month.
      ticks.push_back({day, step >= 12 ? text.substr(0, 4) : text.substr(0, 7)});
    }
    tick.month += 1;
  }
  return ticks;
}

// Vertical grid lines over the height of the frame. Call it before the bars, since later SVG
// elements cover earlier ones.
void DrawDateTicks(SvgDocument& doc, const Frame& frame, const DateAxis& axis) {
  const Scale x = axis.Of(frame);
  for (const DateTick& tick : DateTicks(axis)) {
    const double at = x.Map(static_cast<double>(tick.day));
    doc.Line({at, frame.y}, {at, frame.bottom()}, Attr("stroke", kGridColour));
  }
}

// Marks and labels below the frame, from the same DateTicks as the grid lines, so the two agree.
// Only the availability panel calls it; the rain panel above relies on the shared axis.
void DrawDateAxis(SvgDocument& doc, const Frame& frame, const DateAxis& axis) {
  const Scale x = axis.Of(frame);
  doc.BeginGroup(R"(id="date-axis" stroke="#000000")");
  for (const DateTick& tick : DateTicks(axis)) {
    const double at = x.Map(static_cast<double>(tick.day));
    doc.Line({at, frame.bottom()}, {at, frame.bottom() + 6.0}, "");
    // The text switches off the stroke it would inherit from the group, which would otherwise
    // outline the letters in black.
    doc.Text({at, frame.bottom() + 21.0}, tick.label, R"(stroke="none" text-anchor="middle")");
  }
  doc.EndGroup();
}

// ----- Panels -----

void DrawRainPanel(SvgDocument& doc, const Campaign& campaign, const DateAxis& axis,
                   const Frame& frame) {
  // Both series go into one list, two values per day, so that one value axis fits both and their
  // bars can be compared by height.
  std::vector<double> amounts;
  amounts.reserve(2 * campaign.days().size());
  for (const CampaignDay& day : campaign.days()) {
    amounts.push_back(static_cast<double>(day.rain_drops));
    amounts.push_back(static_cast<double>(day.rain_ombrometer));
  }
  // The low end is mapped to the bottom of the frame and the high end to its top because y grows
  // downwards in SVG. The other vertical scales here are set up the same way.
  const Scale amount = Scale::Linear(NiceRange(amounts, true, {0.0, 1.0}), frame.bottom(), frame.y);
  const Scale x = axis.Of(frame);
  DrawHeading(doc, frame, "Daily rain amounts");
  DrawLegendRow(
      doc, frame,
      {{"drops, total " + Fixed(campaign.rain_drops(), 1) + " mm", kDropColour, Swatch::kBox},
       {"ombrometer, total " + Fixed(campaign.rain_ombrometer(), 1) + " mm", kOmbrometerColour,
        Swatch::kBox}},
      "legend-daily-rain");
  DrawValueGrid(doc, frame, amount);
  DrawDateTicks(doc, frame, axis);
  // Each day's two bars share its slot, drops on the left.
  const struct {
    const char* id;
    std::string_view colour;
    // A pointer to member lets one loop draw both series. With the bar width of 0.4 slots, the
    // offsets give 0.1 to 0.5 for the drops and 0.5 to 0.9 for the ombrometer, which leaves a gap
    // of 0.2 slots between neighbouring days.
    float CampaignDay::*value;
    double offset;
  } series[] = {{"bars-rain-drops", kDropColour, &CampaignDay::rain_drops, 0.1},
                {"bars-rain-ombrometer", kOmbrometerColour, &CampaignDay::rain_ombrometer, 0.5}};
  // The scale is linear, so the width of one day is the same anywhere and can be measured between
  // day 0 and day 1, even though these lie far outside the campaign.
  const double slot = x.Map(1.0) - x.Map(0.0);
  for (const auto& s : series) {
    doc.BeginGroup(Attr("id", s.id) + " " + Attr("fill", s.colour) +
                   R"( shape-rendering="crispEdges")");
    for (const CampaignDay& day : campaign.days()) {
      const auto value = static_cast<double>(day.*s.value);
      // Days with a NaN, infinite, zero or negative amount get no bar.
      if (!std::isfinite(value) || !(value > 0.0)) continue;
      const double left =
          x.Map(static_cast<double>(dsdeval::DaysFromCivil(day.date))) + s.offset * slot;
      // A bar higher than the axis is cut at the top of the frame instead of running into the
      // heading.
      const double top = amount.Map(std::min(value, amount.data().hi));
      doc.Rect(left, top, 0.4 * slot, frame.bottom() - top, "");
    }
    doc.EndGroup();
  }
  DrawBorder(doc, frame, "frame-daily-rain");
  DrawValueAxis(doc, frame, amount, Side::kLeft, "axis-daily-rain");
  DrawAxisTitle(doc, {frame.x - 60.0, frame.centre().y}, "Rain amount (mm)", true);
}

// The stretches of days between the first and the last that have no file.
struct DayRun {
  std::int32_t first = 0;
  std::int32_t end = 0;  // the day after the last
};

// Compares each day with the one before it, so the days must be in ascending order. Files on days
// 3 and 7 give after = 4 and next = 7, the run [4, 7) of three days. Consecutive days give no run,
// and neither does a campaign of one day.
std::vector<DayRun> DaysWithoutFile(const Campaign& campaign) {
  std::vector<DayRun> runs;
  const std::vector<CampaignDay>& days = campaign.days();
  for (std::size_t i = 1; i < days.size(); ++i) {
    const std::int32_t after = dsdeval::DaysFromCivil(days[i - 1].date) + 1;
    const std::int32_t next = dsdeval::DaysFromCivil(days[i].date);
    if (next > after) runs.push_back({after, next});
  }
  return runs;
}

// Full bars for the days without a file, each stretch labelled, so that a
// missing day is not read as a day the panel forgot.
void DrawDaysWithoutFile(SvgDocument& doc, const Campaign& campaign, const Frame& frame,
                         const Scale& x) {
  const std::vector<DayRun> runs = DaysWithoutFile(campaign);
  if (runs.empty()) return;
  doc.BeginGroup(R"(id="availability-no-file" )" + Attr("fill", kNoFileColour) +
                 R"( stroke="#6e6e6e" stroke-width="0.8" stroke-dasharray="3 2")");
  for (const DayRun& run : runs) {
    const double left = x.Map(static_cast<double>(run.first));
    // The run is half-open, so mapping its end gives the left edge of the next day with a file and
    // the bar closes up to it without a gap.
    doc.Rect(left, frame.y, x.Map(static_cast<double>(run.end)) - left, frame.height, "");
  }
  doc.EndGroup();
  // Upright in the middle of each stretch, wide or narrow.
  doc.BeginGroup(R"(id="labels-no-file" font-size="11" fill="#444444")");
  for (const DayRun& run : runs) {
    const double centre =
        (x.Map(static_cast<double>(run.first)) + x.Map(static_cast<double>(run.end))) / 2.0;
    const std::int32_t count = run.end - run.first;
    const std::string text =
        count == 1 ? "no file" : "no file (" + std::to_string(count) + " days)";
    // After the turn by -90 degrees the letters stand to the left of their baseline. Moving the
    // baseline 4 to the right of the centre puts the 11-unit text roughly in the middle of the
    // bar.
    const Point at{centre + 4.0, frame.centre().y};
    // The rotation is given the text's own anchor as its centre; without it SVG would turn the
    // text about the origin and carry it away from its bar.
    doc.Text(at, text,
             R"(text-anchor="middle" transform="rotate(-90 )" + FormatCoordinate(at.x) + " " +
                 FormatCoordinate(at.y) + ")\"");
  }
  doc.EndGroup();
}

void DrawAvailabilityPanel(SvgDocument& doc, const Campaign& campaign, const DateAxis& axis,
                           const Frame& frame) {
  const Scale share = Scale::Linear({0.0, 100.0}, frame.bottom(), frame.y);
  const Scale x = axis.Of(frame);
  DrawHeading(doc, frame, "Data availability");
  std::vector<LegendEntry> legend;
  legend.reserve(kStatusStyles.size() + 1);
  for (const StatusStyle& style : kStatusStyles) {
    legend.push_back({style.label, style.colour, Swatch::kBox});
  }
  // The extra entry appears only when the campaign has such days, so the legend names no colour
  // that is absent for that reason.
  if (campaign.days_without_file() > 0) legend.push_back({"no file", kNoFileColour, Swatch::kBox});
  DrawLegendRow(doc, frame, legend, "legend-availability");
  const double slot = x.Map(1.0) - x.Map(0.0);
  DrawDaysWithoutFile(doc, campaign, frame, x);
  // The running bottom of every day's stack, in per cent.
  std::vector<double> base(campaign.days().size(), 0.0);
  // Statuses form the outer loop so that each gets one group with its own id and fill. The stacks
  // of all days therefore grow side by side, and `base` has to remember how far each day has come.
  for (const StatusStyle& style : kStatusStyles) {
    doc.BeginGroup(Attr("id", style.id) + " " + Attr("fill", style.colour) +
                   R"( shape-rendering="crispEdges")");
    for (std::size_t i = 0; i < campaign.days().size(); ++i) {
      const CampaignDay& day = campaign.days()[i];
      // The share is taken of the minutes counted for this day, not of a fixed day length, so a
      // stack reaches 100 % as long as every status has its row in kStatusStyles. With 1080
      // accepted and 360 dry minutes, the first bar runs from 0 to 75 and the second from 75 to
      // 100.
      std::int32_t total = 0;
      for (const std::int32_t m : day.minutes) total += m;
      const std::int32_t count = day.minutes[static_cast<std::size_t>(style.status)];
      // Skips empty parts and also guards the division below against a day with no counted
      // minutes.
      if (count <= 0 || total <= 0) continue;
      const double percent = 100.0 * static_cast<double>(count) / static_cast<double>(total);
      const double bottom = share.Map(base[i]);
      const double top = share.Map(base[i] + percent);
      doc.Rect(x.Map(static_cast<double>(dsdeval::DaysFromCivil(day.date))), top, slot,
               bottom - top, "");
      // Must come after both edges are computed, since the next status starts where this one ends.
      base[i] += percent;
    }
    doc.EndGroup();
  }
  DrawBorder(doc, frame, "frame-availability");
  DrawValueAxis(doc, frame, share, Side::kLeft, "axis-availability");
  DrawAxisTitle(doc, {frame.x - 60.0, frame.centre().y}, "Minutes of the day (%)", true);
  DrawDateAxis(doc, frame, axis);
}

// The extent of the occupied histogram bins, as rates and dBZ values.
void OccupiedExtent(const ZrHistogram& h, std::vector<double>* rates, std::vector<double>* dbz) {
  for (std::int32_t i = 0; i < ZrHistogram::kRateBins; ++i) {
    for (std::int32_t j = 0; j < ZrHistogram::kDbzBins; ++j) {
      if (h.count(i, j) == 0) continue;
      const double log_lo = ZrHistogram::kLogRateLo + ZrHistogram::kLogRateStep * i;
      rates->push_back(std::pow(10.0, log_lo));
      rates->push_back(std::pow(10.0, log_lo + ZrHistogram::kLogRateStep));
      dbz->push_back(ZrHistogram::kDbzLo + ZrHistogram::kDbzStep * j);
      dbz->push_back(ZrHistogram::kDbzLo + ZrHistogram::kDbzStep * (j + 1));
    }
  }
}

void DrawDensity(SvgDocument& doc, const ZrHistogram& h, const Scale& rate, const Scale& dbz,
                 const Scale& colour, DrawnParts* drawn) {
  // There is one edge more than there are bins, so bin i lies between edges i and i + 1; the loops
  // run to the bin count inclusive for this reason.
  std::vector<double> x_edges;
  for (std::int32_t i = 0; i <= ZrHistogram::kRateBins; ++i) {
    x_edges.push_back(
        rate.Map(std::pow(10.0, ZrHistogram::kLogRateLo + ZrHistogram::kLogRateStep * i)));
  }
  std::vector<double> y_edges;
  for (std::int32_t j = 0; j <= ZrHistogram::kDbzBins; ++j) {
    y_edges.push_back(dbz.Map(ZrHistogram::kDbzLo + ZrHistogram::kDbzStep * j));
  }
  DrawDensityCells(
      doc, "zr-density", x_edges, y_edges,
      [&h](std::int32_t i, std::int32_t j) { return h.count(i, j); }, colour);
  // The cells drawn, for keeping the legend off them.
  for (std::int32_t i = 0; i < ZrHistogram::kRateBins; ++i) {
    for (std::int32_t j = 0; j < ZrHistogram::kDbzBins; ++j) {
      if (h.count(i, j) == 0) continue;
      const auto x = static_cast<std::size_t>(i);
      const auto y = static_cast<std::size_t>(j);
      // The y edges fall as j rises, because larger dBZ values lie higher on the page. Edge y + 1
      // is therefore the top of the box, and the height is edge y minus edge y + 1.
      drawn->AddBox(x_edges[x], y_edges[y + 1], x_edges[x + 1] - x_edges[x],
                    y_edges[y] - y_edges[y + 1]);
    }
  }
}

void DrawZrPanel(SvgDocument& doc, const Campaign& campaign, std::int32_t min_fit_intervals,
                 const Frame& frame) {
  const ZrHistogram& h = campaign.histogram();
  // The Marshall-Palmer relation. In dBZ it is 10 log10(200) + 16 log10(R), so it passes through
  // about 23 dBZ at 1 mm/h and 39 dBZ at 10 mm/h.
  const ZrRelation reference{200.0, 1.6};
  const ZrRelation pooled = FitRelation(campaign.pooled());
  std::vector<double> rates;
  std::vector<double> dbz;
  OccupiedExtent(h, &rates, &dbz);
  // The relations are handed to the choice of axes along with the occupied cells. The pooled fit
  // joins only if it can be drawn, so that a NaN or a non-positive a does not enter the ranges.
  std::vector<ZrRelation> relations{reference};
  if (Drawable(pooled)) relations.push_back(pooled);
  // The rate axis ends where the pooled intervals end, not at the next decade.
  const ZrScales scales =
      ZrPanelScales(frame, ZrAxesOver(RoundLogRange(rates, {1.0, 100.0}), dbz, relations));
  // The count scale is logarithmic, so its upper end is held at 1 or more; an empty histogram
  // would otherwise ask for the logarithm of 0. The result runs from 0 to 1 and serves both the
  // cells and the colour bar.
  const Scale colour = Scale::Log(
      DecadeRange({1.0, static_cast<double>(std::max(h.max_count(), 1))}, 8, {1.0, 10.0}), 0.0,
      1.0);

  DrawHeading(doc, frame, "Pooled Z-R relation (R \u2265 1 mm/h, every minute observed)");
  DrawZrGrid(doc, frame, scales);
  DrawnParts drawn;
  DrawDensity(doc, h, scales.rate, scales.dbz, colour, &drawn);

  // Thin, the fits of the days with at least `min_fit_intervals` fit
  // intervals; the legend names that minimum and counts the lines of which
  // some part lies in the panel.
  std::int32_t day_fits = 0;
  // The lines are translucent, so they look denser where the fits of many days agree.
  doc.BeginGroup(R"(id="zr-day-fits" stroke=")" + std::string(kDayFitColour) +
                 R"(" stroke-width="0.8" stroke-opacity="0.35")");
  for (const CampaignDay& day : campaign.days()) {
    const ZrRelation fit{static_cast<double>(day.summary.zr_a),
                         static_cast<double>(day.summary.zr_b)};
    if (day.summary.zr_intervals < min_fit_intervals || !Drawable(fit)) continue;
    // Only lines that were in fact drawn are counted. The legend quotes this number, so it can be
    // built only after this loop.
    if (DrawRelationLine(doc, frame, scales, fit, "")) ++day_fits;
  }
  doc.EndGroup();
  doc.BeginGroup(R"(id="zr-reference" stroke=")" + std::string(kReferenceColour) +
                 R"(" stroke-width="2" stroke-dasharray="8 4")");
  DrawRelationLine(doc, frame, scales, reference, "");
  // The part of the line inside the frame is recorded with the cells, so that the legend keeps
  // clear of it. The pooled fit below is treated the same way; the fits of the days are not
  // recorded.
  if (const auto segment = RelationSegment(frame, scales, reference)) {
    drawn.AddSegment(segment->from, segment->to);
  }
  doc.EndGroup();
  if (Drawable(pooled)) {
    doc.BeginGroup(R"(id="zr-pooled-fit" stroke=")" + std::string(kFitColour) +
                   R"(" stroke-width="3")");
    DrawRelationLine(doc, frame, scales, pooled, "");
    if (const auto segment = RelationSegment(frame, scales, pooled)) {
      drawn.AddSegment(segment->from, segment->to);
    }
    doc.EndGroup();
  }
  DrawZrAxes(doc, frame, scales);
  DrawColourBar(
      doc, frame, colour,
      {"zr-colour-bar", "frame-zr-colour-bar", "axis-zr-count", "Intervals per cell", 58.0});
  const std::string n = std::to_string(campaign.pooled().n);
  const std::vector<LegendEntry> legend{
      {"pooled fit: " + RelationText(pooled) + (Drawable(pooled) ? "" : " (no fit)") + ", " + n +
           " intervals",
       kFitColour, Swatch::kLine},
      {"fits of the days of \u2265 " + std::to_string(min_fit_intervals) + " intervals (" +
           std::to_string(day_fits) + ")",
       kDayFitColour, Swatch::kLine},
      {"Z = 200 R^1.6 for comparison", kReferenceColour, Swatch::kDashed}};
  // Off the density and the pooled and reference lines where a corner is
  // free of them (the thin fits of the days may run anywhere).
  Point at{frame.x + 8.0, frame.y + 8.0};
  // The position was preset to the top left and the return value is not used, so the legend is
  // drawn even when no corner is free.
  FreeCorner(frame, LegendBoxWidth(legend), LegendBoxHeight(legend.size()), 8.0,
             {Corner::kTopLeft, Corner::kBottomRight, Corner::kTopRight, Corner::kBottomLeft},
             drawn, &at);
  DrawLegendColumn(doc, at, legend, true, "zr-legend");
  if (h.total() == 0) DrawNote(doc, frame, "no interval with R \u2265 1 mm/h");
}

// The steps of each rate class's mean N(D) across its diameter classes, as
// runs of points; a class without a positive mean breaks the steps.
std::vector<std::vector<std::vector<Point>>> NdSteps(const Campaign& campaign,
                                                     const Scale& diameter, const Scale& nd) {
  const auto& lower = campaign.diameter_lower();
  const auto& upper = campaign.diameter_upper();
  std::vector<std::vector<std::vector<Point>>> classes;
  for (const auto& mean : campaign.mean_nd()) {
    // Starts with one empty run, so that back() is valid from the first diameter class on.
    std::vector<std::vector<Point>> runs(1);
    for (std::size_t i = 0; i < mean.size(); ++i) {
      if (!nd.Contains(mean[i])) {
        // A new run is opened only if the current one has points, so several gaps in a row count
        // as one. Means of 5, 0, 0, 3 give two runs of two points each. A gap at the end leaves an
        // empty last run, which the drawing has to pass over.
        if (!runs.back().empty()) runs.emplace_back();
        continue;
      }
      // Two points at the same height, at the lower and upper bound of the class, make the flat
      // part of the step. The upright parts come from joining one class's last point to the next
      // one's first.
      runs.back().push_back({diameter.Map(static_cast<double>(lower[i])), nd.Map(mean[i])});
      runs.back().push_back({diameter.Map(static_cast<double>(upper[i])), nd.Map(mean[i])});
    }
    classes.push_back(std::move(runs));
  }
  return classes;
}

void DrawNdPanel(SvgDocument& doc, const Campaign& campaign, const Frame& frame) {
  const auto& lower = campaign.diameter_lower();
  const auto& upper = campaign.diameter_upper();
  // The last upper bound is taken as the largest diameter, so there must be at least one diameter
  // class and the classes must be in ascending order.
  const Scale diameter =
      Scale::Linear(NiceRange({0.0, static_cast<double>(upper.back())}, true, {0.0, 6.0}), frame.x,
                    frame.right());
  std::vector<double> all;
  for (const auto& mean : campaign.mean_nd()) all.insert(all.end(), mean.begin(), mean.end());
  std::vector<LegendEntry> legend;
  // The class number indexes labels, colours and interval counts alike, so mean_nd() must hold its
  // classes in the order of kRateClassLabels and no more of them.
  for (std::size_t c = 0; c < campaign.mean_nd().size(); ++c) {
    legend.push_back(
        {std::string(kRateClassLabels[c]) + " (" + std::to_string(campaign.nd_intervals()[c]) + ")",
         kRateClassColours[c], Swatch::kLine});
  }
  // The legend takes a corner that no step crosses. Small drops are many at
  // any rate, so the steps run high on the left and low on the right, and
  // the bottom left or the top right is mostly free; where neither is, the
  // axis reaches a decade further down until a corner is.
  Range range = DecadeRange(all, 7, {1.0, 1.0e4});
  Scale nd = Scale::Log(range, frame.bottom(), frame.y);
  std::vector<std::vector<std::vector<Point>>> steps = NdSteps(campaign, diameter, nd);
  Point legend_at{frame.x + 8.0, frame.bottom() - LegendBoxHeight(legend.size()) - 8.0};
  // Tries up to four layouts. FreeCorner stands first in the condition so that it also runs on the
  // last try, and the loop ends there before the range changes again. Scale, steps and legend
  // position thus belong together when it finishes.
  for (int extension = 0; extension <= 3; ++extension) {
    DrawnParts drawn;
    for (const auto& runs : steps) {
      for (const auto& run : runs) drawn.AddPolyline(run);
    }
    if (FreeCorner(frame, LegendBoxWidth(legend), LegendBoxHeight(legend.size()), 8.0,
                   {Corner::kBottomLeft, Corner::kTopRight, Corner::kBottomRight, Corner::kTopLeft},
                   drawn, &legend_at) ||
        extension == 3) {
      break;
    }
    // Each extension adds a decade below. If the axis spans four decades over 420 units, a fifth
    // shrinks a decade from 105 to 84 units and lifts the steps off the bottom. The steps hold
    // page positions, so they must be computed again for the new scale.
    range.lo /= 10.0;
    nd = Scale::Log(range, frame.bottom(), frame.y);
    steps = NdSteps(campaign, diameter, nd);
  }

  DrawHeading(doc, frame, "Mean N(D) by rain rate");
  DrawValueGrid(doc, frame, nd);
  doc.BeginGroup(R"(id="nd-class-bounds" stroke="#999999")");
  for (std::size_t i = 0; i < lower.size(); ++i) {
    for (const double bound : {static_cast<double>(lower[i]), static_cast<double>(upper[i])}) {
      const double x = diameter.Map(bound);
      doc.Line({x, frame.bottom()}, {x, frame.bottom() - 5.0}, "");
    }
  }
  doc.EndGroup();
  bool any = false;
  for (std::size_t c = 0; c < steps.size(); ++c) {
    const std::string style = Attr("stroke", kRateClassColours[c]) + R"( stroke-width="2")";
    doc.BeginGroup(Attr("id", "nd-rate-class-" + std::to_string(c + 1)));
    for (const auto& run : steps[c]) {
      // Passes over the empty run that a gap at the end, or a class without any mean in range,
      // leaves behind.
      if (run.size() > 1) doc.Polyline(run, style);
      any = any || !run.empty();
    }
    doc.EndGroup();
  }
  DrawBorder(doc, frame, "frame-nd");
  DrawBottomAxis(doc, frame, diameter, "axis-nd-diameter");
  DrawValueAxis(doc, frame, nd, Side::kLeft, "axis-nd");
  DrawAxisTitle(doc, {frame.centre().x, frame.bottom() + 42.0}, "Diameter (mm)", false);
  DrawAxisTitle(doc, {frame.x - 62.0, frame.centre().y}, "N(D) (m\u207b\u00b3 mm\u207b\u00b9)",
                true);
  DrawLegendColumn(doc, legend_at, legend, true, "nd-legend");
  if (!any) DrawNote(doc, frame, "no interval with R \u2265 0.1 mm/h");
}

// The extent of the occupied N_w-D_m bins, as D_m and log10 N_w values.
void OccupiedExtent(const NwDmHistogram& h, std::vector<double>* dm, std::vector<double>* nw) {
  for (std::int32_t i = 0; i < NwDmHistogram::kDmBins; ++i) {
    for (std::int32_t j = 0; j < NwDmHistogram::kNwBins; ++j) {
      if (h.count(i, j) == 0) continue;
      dm->push_back(NwDmHistogram::kDmLo + NwDmHistogram::kDmStep * i);
      dm->push_back(NwDmHistogram::kDmLo + NwDmHistogram::kDmStep * (i + 1));
      nw->push_back(NwDmHistogram::kLogNwLo + NwDmHistogram::kLogNwStep * j);
      nw->push_back(NwDmHistogram::kLogNwLo + NwDmHistogram::kLogNwStep * (j + 1));
    }
  }
}

constexpr double kMarshallPalmerLogNw = 3.90309;  // log10 8000

// Where the N_w-D_m panel puts its cells and its legend.
struct NwDmLayout {
  // A placeholder that LayOutNwDm replaces before the scale is used.
  Scale nw = Scale::Linear({0.0, 1.0}, 0.0, 1.0);
  std::vector<double> x_edges;
  std::vector<double> y_edges;
  Point legend_at;
};

// The cell edges and the legend's corner on the given N_w axis; false when
// every corner is taken by a cell or the reference line.
bool LayOutNwDm(const Frame& frame, const NwDmHistogram& h, const Scale& dm_scale, Range nw_range,
                double legend_width, double legend_height, NwDmLayout* layout) {
  // Everything that depends on the N_w axis is rebuilt here. The caller passes the same layout
  // again for each longer axis, so the edge lists are cleared first; otherwise old edges would
  // stay in front and the cells would be drawn from them.
  layout->nw = Scale::Linear(nw_range, frame.bottom(), frame.y);
  layout->x_edges.clear();
  for (std::int32_t i = 0; i <= NwDmHistogram::kDmBins; ++i) {
    layout->x_edges.push_back(dm_scale.Map(NwDmHistogram::kDmLo + NwDmHistogram::kDmStep * i));
  }
  layout->y_edges.clear();
  for (std::int32_t j = 0; j <= NwDmHistogram::kNwBins; ++j) {
    layout->y_edges.push_back(
        layout->nw.Map(NwDmHistogram::kLogNwLo + NwDmHistogram::kLogNwStep * j));
  }
  DrawnParts drawn;
  for (std::int32_t i = 0; i < NwDmHistogram::kDmBins; ++i) {
    for (std::int32_t j = 0; j < NwDmHistogram::kNwBins; ++j) {
      if (h.count(i, j) == 0) continue;
      const auto x = static_cast<std::size_t>(i);
      const auto y = static_cast<std::size_t>(j);
      drawn.AddBox(layout->x_edges[x], layout->y_edges[y + 1],
                   layout->x_edges[x + 1] - layout->x_edges[x],
                   layout->y_edges[y] - layout->y_edges[y + 1]);
    }
  }
  const double reference = layout->nw.Map(kMarshallPalmerLogNw);
  // The reference line crosses the full width of the frame, so it can block a corner even where
  // there are no cells.
  drawn.AddSegment({frame.x, reference}, {frame.right(), reference});
  layout->legend_at = {frame.x + 8.0, frame.bottom() - legend_height - 8.0};
  return FreeCorner(
      frame, legend_width, legend_height, 8.0,
      {Corner::kBottomLeft, Corner::kTopRight, Corner::kBottomRight, Corner::kTopLeft}, drawn,
      &layout->legend_at);
}

// log10 N_w against D_m over the intervals of the pooled fit, with the
// N_w = 8000 m-3 mm-1 of the Marshall-Palmer distribution for comparison.
void DrawNwDmPanel(SvgDocument& doc, const Campaign& campaign, const Frame& frame) {
  const NwDmHistogram& h = campaign.nw_dm_histogram();
  std::vector<double> dm;
  // Starting with the reference value puts it among the values the N_w axis is fitted to, even if
  // the histogram is empty or lies far from it.
  std::vector<double> nw{kMarshallPalmerLogNw};
  OccupiedExtent(h, &dm, &nw);
  const Scale dm_scale = Scale::Linear(NiceRange(dm, true, {0.0, 3.0}), frame.x, frame.right());
  const Scale colour = Scale::Log(
      DecadeRange({1.0, static_cast<double>(std::max(h.max_count(), 1))}, 8, {1.0, 10.0}), 0.0,
      1.0);
  const std::vector<LegendEntry> legend{
      {"mean D_m " + Fixed(campaign.mean_dm(), 2) + " mm, " + std::to_string(h.total()) +
           " intervals",
       kFitColour, Swatch::kBox},
      {"N_w = 8000 (Marshall-Palmer)", kReferenceColour, Swatch::kDashed}};
  // The legend takes a corner that no cell and not the reference line
  // touches, the bottom left first (small drops in few numbers are rare in
  // rain); where none is free, the N_w axis reaches a step further up until
  // a top corner is.
  Range nw_range = NiceRange(nw, false, {2.0, 5.0});
  // Taken once from the range before any extension, so that each extension adds the same amount.
  const double step = NiceStep(nw_range.hi - nw_range.lo);
  NwDmLayout layout;
  // As in the N(D) panel there are at most four tries, and the last layout is kept whether or not
  // a corner was free. Here the axis grows at the top, which pushes cells and reference line down
  // and clears the upper corners.
  for (int extension = 0; extension <= 3; ++extension) {
    if (LayOutNwDm(frame, h, dm_scale, nw_range, LegendBoxWidth(legend),
                   LegendBoxHeight(legend.size()), &layout) ||
        extension == 3) {
      break;
    }
    nw_range.hi += step;
  }
  // Grid, reference line and axis use the scale of the accepted layout, the one its cell edges
  // were computed with.
  const Scale& nw_scale = layout.nw;

  DrawHeading(doc, frame, "Normalized gamma N_w against D_m (intervals with R \u2265 1 mm/h)");
  DrawValueGrid(doc, frame, nw_scale);
  DrawDensityCells(
      doc, "nwdm-density", layout.x_edges, layout.y_edges,
      [&h](std::int32_t i, std::int32_t j) { return h.count(i, j); }, colour);
  doc.BeginGroup(R"(id="nwdm-reference" stroke=")" + std::string(kReferenceColour) +
                 R"(" stroke-width="2" stroke-dasharray="8 4")");
  doc.Line({frame.x, nw_scale.Map(kMarshallPalmerLogNw)},
           {frame.right(), nw_scale.Map(kMarshallPalmerLogNw)}, "");
  doc.EndGroup();
  DrawBorder(doc, frame, "frame-nwdm");
  DrawBottomAxis(doc, frame, dm_scale, "axis-nwdm-dm");
  DrawValueAxis(doc, frame, nw_scale, Side::kLeft, "axis-nwdm-nw");
  DrawAxisTitle(doc, {frame.centre().x, frame.bottom() + 42.0},
                "Mass-weighted mean diameter D_m (mm)", false);
  DrawAxisTitle(doc, {frame.x - 60.0, frame.centre().y},
                "log10 N_w (N_w in m\u207b\u00b3 mm\u207b\u00b9)", true);
  DrawColourBar(
      doc, frame, colour,
      {"nwdm-colour-bar", "frame-nwdm-colour-bar", "axis-nwdm-count", "Intervals per cell", 58.0});
  DrawLegendColumn(doc, layout.legend_at, legend, true, "nwdm-legend");
  if (h.total() == 0) DrawNote(doc, frame, "no interval with R \u2265 1 mm/h");
}

// ----- Text -----

struct MonthTotals {
  double drops = 0.0;
  double ombrometer = 0.0;
  std::int32_t days = 0;
};

// Months (or years, for long campaigns) with their totals, as lines.
std::vector<std::string> PeriodTotals(const Campaign& campaign, std::string* title) {
  // The key is year * 100 + month, so March 2024 is 202403; dividing by 100 gives back the year
  // and the remainder the month. The map sorts by this key, which puts the lines in order of time.
  std::map<std::int32_t, MonthTotals> months;
  for (const CampaignDay& day : campaign.days()) {
    MonthTotals& m = months[day.date.year * 100 + day.date.month];
    m.drops += static_cast<double>(day.rain_drops);
    m.ombrometer += static_cast<double>(day.rain_ombrometer);
    ++m.days;
  }
  // 36 months fill exactly the three columns of twelve rows that DrawTextBlock sets beside the
  // campaign text. Only months with at least one day in the campaign are counted, not the months
  // spanned.
  constexpr std::size_t kMaxMonths = 36;
  const bool by_year = months.size() > kMaxMonths;
  std::map<std::int32_t, MonthTotals> periods;
  if (by_year) {
    for (const auto& [key, m] : months) {
      MonthTotals& y = periods[key / 100];
      y.drops += m.drops;
      y.ombrometer += m.ombrometer;
      y.days += m.days;
    }
  } else {
    periods = months;
  }
  *title = by_year ? "Totals per year (more than 36 months)" : "Totals per month";
  std::vector<std::string> lines;
  for (const auto& [key, m] : periods) {
    char label[16];
    if (by_year) {
      std::snprintf(label, sizeof label, "%04d", static_cast<int>(key));
    } else {
      std::snprintf(label, sizeof label, "%04d-%02d", static_cast<int>(key / 100),
                    static_cast<int>(key % 100));
    }
    lines.push_back(std::string(label) + ": drops " + Fixed(m.drops, 1) + " mm, ombrometer " +
                    Fixed(m.ombrometer, 1) + " mm (" + std::to_string(m.days) + " days)");
  }
  return lines;
}

// Needs at least one day: the dates come from the first and the last, and the shares are divided
// by the length of the period.
void DrawTextBlock(SvgDocument& doc, const Campaign& campaign, double top) {
  const std::vector<CampaignDay>& days = campaign.days();
  const std::int32_t span = campaign.period_days();
  const std::int32_t without_file = campaign.days_without_file();
  const StatusMinutes& minutes = campaign.minutes_by_status();
  // Shares of all minutes of the period: a day without a file is a day of
  // minutes without a line.
  const double period = static_cast<double>(dsdeval::kMinutesPerDay) * static_cast<double>(span);
  const double file_minutes =
      static_cast<double>(dsdeval::kMinutesPerDay) * static_cast<double>(without_file);
  auto percent = [&](double count) { return Fixed(100.0 * count / period, 1) + " %"; };
  auto of = [&](MinuteStatus s) {
    return static_cast<double>(minutes[static_cast<std::size_t>(s)]);
  };
  const ZrRelation pooled = FitRelation(campaign.pooled());
  std::vector<std::string> lines{
      "Days: " + std::to_string(days.size()) + " of the " + std::to_string(span) + " from " +
          dsdeval::IsoDate(days.front().date) + " to " + dsdeval::IsoDate(days.back().date),
      "Averaging length: " + std::to_string(campaign.minutes()) + " min",
      "Intervals pooled (R \u2265 1 mm/h, every minute observed): " +
          std::to_string(campaign.pooled().n)};
  if (campaign.left_out() > 0) {
    lines.push_back("Intervals with drops left out, a minute not observed: " +
                    std::to_string(campaign.left_out()));
  }
  lines.push_back("Pooled Z-R relation: " + RelationText(pooled) + " (a = " + Fixed(pooled.a, 1) +
                  ", b = " + Fixed(pooled.b, 3) + ")");
  lines.push_back("Rain from the drops: " + Fixed(campaign.rain_drops(), 1) + " mm");
  lines.push_back("Rain from the ombrometer: " + Fixed(campaign.rain_ombrometer(), 1) + " mm");
  // Minutes of missing days are in no status count, so they are added to those without a line
  // here. The two shares need not add up to 100 %, as dry minutes and the other statuses are not
  // listed.
  lines.push_back("Minutes of the period: accepted " + percent(of(MinuteStatus::kAccepted)) +
                  ", without a line " + percent(of(MinuteStatus::kNoLine) + file_minutes));
  if (without_file > 0) {
    lines.push_back("  of which " + percent(file_minutes) + " on " + std::to_string(without_file) +
                    (without_file == 1 ? " day" : " days") + " without a file");
  }
  doc.BeginGroup(R"(id="campaign-text")");
  doc.Text({kLeft, top}, "Campaign", R"(font-size="15" font-weight="bold")");
  double y = top;
  for (const std::string& line : lines) {
    y += kLineHeight;
    doc.Text({kLeft, y}, line, "");
  }
  std::string title;
  const std::vector<std::string> periods = PeriodTotals(campaign, &title);
  const double x0 = 560.0;
  doc.Text({x0, top}, title, R"(font-size="15" font-weight="bold")");
  constexpr std::size_t kRows = 12;
  for (std::size_t i = 0; i < periods.size(); ++i) {
    // Fills the columns from top to bottom. Entry 13 goes to column 1, row 2, at x = 560 + 210 =
    // 770 and 38 below the heading. Twelve rows reach 228 below it, within the band of 250.
    const std::size_t column = i / kRows;
    const double x = x0 + 210.0 * static_cast<double>(column);
    const double row = static_cast<double>(i % kRows) + 1.0;
    doc.Text({x, top + row * kLineHeight}, periods[i], R"(font-size="11")");
  }
  doc.EndGroup();
}

// Like the text block, it reads the first and last day and must not be called for a campaign
// without days.
void DrawTitle(SvgDocument& doc, const Campaign& campaign) {
  const std::vector<CampaignDay>& days = campaign.days();
  DrawPageTitle(
      doc, kLeft,
      "Disdrometer campaign " + dsdeval::IsoDate(days.front().date) + " to " +
          dsdeval::IsoDate(days.back().date) + " \u00b7 " + std::to_string(days.size()) +
          " days \u00b7 " + std::to_string(campaign.minutes()) + "-minute intervals",
      campaign.station().empty() ? "station not given" : "Station: " + campaign.station());
}

}  // namespace

std::string DrawCampaignPage(const Campaign& campaign, std::int32_t min_fit_intervals) {
  const bool empty = campaign.days().empty();
  // The end is one past the last day, so that the last day has a full slot; a campaign of one day
  // fills the whole width. The first and last entries are taken as the limits, which needs the
  // days in order of date.
  const DateAxis axis = empty ? DateAxis{}
                              : DateAxis{dsdeval::DaysFromCivil(campaign.days().front().date),
                                         dsdeval::DaysFromCivil(campaign.days().back().date) + 1};
  const Campaign& c = campaign;
  // The functions hold references to the local axis and the campaign, so the list must be used
  // before this function returns, as it is in the last statement.
  std::vector<Panel> panels{
      {kTitleBand, [&c](SvgDocument& doc, double) { DrawTitle(doc, c); }},
      {kRainBand,
       [&c, &axis](SvgDocument& doc, double top) {
         DrawRainPanel(doc, c, axis, {kLeft, top, kDateWidth, 220.0});
       }},
      {kAvailabilityBand,
       [&c, &axis](SvgDocument& doc, double top) {
         DrawAvailabilityPanel(doc, c, axis, {kLeft, top, kDateWidth, 200.0});
       }},
      {kZrNdBand,
       [&c, min_fit_intervals](SvgDocument& doc, double top) {
         DrawZrPanel(doc, c, min_fit_intervals, {kLeft, top, kSquareWidth, kSquareHeight});
         DrawNdPanel(doc, c, {kNdLeft, top, kNdWidth, kSquareHeight});
       }},
      {kNwDmBand,
       [&c](SvgDocument& doc, double top) {
         DrawNwDmPanel(doc, c, {kLeft, top, kSquareWidth, kSquareHeight});
       }},
      {kTextBand, [&c](SvgDocument& doc, double top) { DrawTextBlock(doc, c, top); }},
  };
  // Without a day, a blank page of the same size.
  if (empty) {
    // Only the drawing functions are cleared. The bands keep their heights, and the panels that
    // would ask for the first or last day are not run.
    for (Panel& panel : panels) panel.draw = nullptr;
  }
  return DrawPanelPage(kPageWidth, panels);
}

}  // namespace dsdplot
