/*
 * Draws one measured day as a single SVG page: three panels over a shared axis of 0 to 24 hours,
 * then the Z-R scatter plot with its legend and a text summary. DrawPassPage() lists the bands
 * with their heights and drawing callbacks, takes their positions from PanelTops() and hands the
 * list to DrawPanelPage(). The title band gets its callback last, because it also shades
 * unobserved minutes behind the time panels and needs their frames. Within a panel, values go from
 * the day model to samples, then to scales fitted to them, then to SVG elements, where later
 * elements cover earlier ones.
 */
#include "pages/svg_page.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/calendar.h"
#include "base/number_text.h"
#include "draw/colour_map.h"
#include "draw/legend.h"
#include "draw/page_parts.h"
#include "draw/palette.h"
#include "draw/panel_stack.h"
#include "draw/scale.h"
#include "draw/svg_document.h"
#include "draw/zr_axes.h"
#include "draw/zr_panel.h"

namespace dsdplot {

namespace {

using dsdeval::Fixed;
using dsdeval::Rounded;
using dsdeval::dayfile::DayModel;
using dsdeval::dayfile::Quantity;
using dsdeval::physics::ZrRelation;

// ----- Page geometry -----

// The bands of the page from the top: the title (100), the three time
// panels over one time axis, then the Z-R panel with its legend and the
// summary of the pass (490, a frame of 520 by 420). Each frame stands at
// the top of its band, the room under it for its axes.
constexpr double kPageWidth = 1200.0;
constexpr double kLeft = 90.0;  // of the title and of every frame
constexpr double kTitleBand = 100.0;
// The frames end at 90 + 980 = 1070, which leaves 130 units of the page for the right-hand axes,
// their titles and the colour bar.
constexpr double kTimeWidth = 980.0;
constexpr double kZrBand = 490.0;
constexpr double kZrWidth = 520.0;
constexpr double kZrHeight = 420.0;
// The Z-R frame ends at 90 + 520 = 610, so its legend and the summary start 60 units to the right
// of it.
constexpr double kLegendX = 670.0;

constexpr std::string_view kNoPrecipitation = "no precipitation";

// Keeps the fraction of the hour: minute 90 gives 1.5, and minute 1440 gives 24.0, the right end
// of the time axis.
double Hours(std::int32_t minute) { return static_cast<double>(minute) / 60.0; }

// The panels, their cells and the shades behind them all take x from this mapping, so a minute
// stands at the same x everywhere. Hour 12 falls at 90 + 490 = 580.
Scale TimeScale(const Frame& frame) { return Scale::Linear({0.0, 24.0}, frame.x, frame.right()); }

// Only top and height vary. The common left edge and width are what make one time axis under the
// lowest panel valid for the panels above it.
Frame TimeFrame(double top, double height) { return {kLeft, top, kTimeWidth, height}; }

// ----- Axes, frames and text -----

// Vertical grid lines every two hours and hour ticks along a time panel.
void DrawTimeGrid(SvgDocument& doc, const Frame& frame, const Scale& time) {
  // Hours 0 and 24 are left out because their lines would lie on the edges of the frame.
  for (std::int32_t hour = 2; hour < 24; hour += 2) {
    const double x = time.Map(static_cast<double>(hour));
    doc.Line({x, frame.y}, {x, frame.bottom()}, Attr("stroke", kGridColour));
  }
}

// The ticks point inwards from both the lower and the upper edge. Even hours get the longer tick,
// matching the grid lines and the labels; the panels call this after drawing their data, so the
// data does not hide them.
void DrawTimeTicks(SvgDocument& doc, const Frame& frame, const Scale& time) {
  for (std::int32_t hour = 0; hour <= 24; ++hour) {
    const double x = time.Map(static_cast<double>(hour));
    const double length = hour % 2 == 0 ? 6.0 : 3.0;
    doc.Line({x, frame.bottom()}, {x, frame.bottom() - length}, R"(stroke="#000000")");
    doc.Line({x, frame.y}, {x, frame.y + length}, R"(stroke="#000000")");
  }
}

// The labelled time axis under the lowest time panel.
void DrawTimeAxis(SvgDocument& doc, const Frame& frame, const Scale& time) {
  // The tick lines inherit the stroke of the group. The labels switch it off again, as their
  // glyphs would otherwise be outlined and look bold.
  doc.BeginGroup(R"(id="time-axis" stroke="#000000")");
  for (std::int32_t hour = 0; hour <= 24; hour += 2) {
    const double x = time.Map(static_cast<double>(hour));
    doc.Line({x, frame.bottom()}, {x, frame.bottom() + 6.0}, "");
    doc.Text({x, frame.bottom() + 21.0}, std::to_string(hour),
             R"(stroke="none" text-anchor="middle")");
  }
  doc.EndGroup();
  DrawAxisTitle(doc, {frame.centre().x, frame.bottom() + 42.0}, "Time of day (h)", false);
}

// ----- Time series -----

struct Sample {
  // The value of Stamp(), which reaches 1440 for the last interval of a day with longer averages.
  std::int32_t minute;
  double value;
};

// Draws samples joined by lines. A sample the scale cannot show breaks the
// line; with break_at_gaps, so does a jump of more than one interval in
// time. A sample with no neighbour to join is drawn as a dot. Returns the
// number of samples drawn.
std::int32_t DrawSeries(SvgDocument& doc, const std::vector<Sample>& samples, std::int32_t minutes,
                        bool break_at_gaps, const Scale& time, const Scale& scale,
                        std::string_view id, std::string_view colour, bool dashed) {
  std::string style = Attr("stroke", colour) + R"( stroke-width="1.5")";
  if (dashed) style += R"( stroke-dasharray="6 3")";
  doc.BeginGroup(Attr("id", id));
  std::int32_t drawn = 0;
  std::vector<Point> run;
  // Ends the current run of joined points. A single point becomes a dot, since a polyline of one
  // point would show nothing, and an empty run draws nothing, so calling this twice in a row does
  // no harm.
  auto flush = [&]() {
    if (run.size() == 1) doc.Circle(run.front(), 1.8, Attr("fill", colour));
    if (run.size() > 1) doc.Polyline(run, style);
    run.clear();
  };
  // Marks that no sample came before. A stamp of 0 is valid for 1-minute data, which is why the
  // gap test below asks for >= 0.
  std::int32_t previous = -1;
  for (const Sample& sample : samples) {
    if (!scale.Contains(sample.value)) {
      flush();
    } else {
      // Neighbouring intervals are exactly `minutes` apart. With 5-minute data the stamps 10 and
      // 15 are joined, as 5 > 5 is false, while 10 and 20 start a new run.
      if (break_at_gaps && previous >= 0 && sample.minute - previous > minutes) flush();
      run.push_back({time.Map(Hours(sample.minute)), scale.Map(sample.value)});
      ++drawn;
    }
    // Advances for a sample that was not drawn as well. Such a sample has already ended the run,
    // so measuring the next jump from it loses no break.
    previous = sample.minute;
  }
  flush();
  doc.EndGroup();
  return drawn;
}

// The minute an interval is stamped with, as dsdeval stamps its records:
// a 1-minute interval with its own minute, a longer one with the minute
// after its end.
std::int32_t Stamp(const DayModel& day, std::size_t interval) {
  // With 5-minute intervals, interval 0 is stamped 5 and interval 287 is stamped 1440. With
  // 1-minute intervals, interval 1439 keeps 1439.
  const auto start = static_cast<std::int32_t>(interval) * day.minutes;
  return day.minutes == 1 ? start : start + day.minutes;
}

// The intervals with drops, in time order.
std::vector<std::size_t> IntervalsWithDrops(const DayModel& day) {
  // Returns indices rather than values, so that a caller can look up several quantities of the
  // same interval.
  std::vector<std::size_t> intervals;
  for (std::size_t i = 0; i < day.with_drops.size(); ++i) {
    if (day.WithDrops(i)) intervals.push_back(i);
  }
  return intervals;
}

// An interval without drops gives no sample at all, not a zero. That leaves a jump between the
// stamps, which DrawSeries() turns into a break when asked to.
std::vector<Sample> Samples(const DayModel& day, Quantity quantity) {
  std::vector<Sample> samples;
  for (const std::size_t i : IntervalsWithDrops(day)) {
    samples.push_back({Stamp(day, i), day[quantity][i]});
  }
  return samples;
}

// Also true when there are no marks at all. In that case every series is empty, and the panels use
// this to tell a dry day from one whose values cannot be drawn.
bool WithoutDrops(const DayModel& day) {
  return std::none_of(day.with_drops.begin(), day.with_drops.end(),
                      [](std::uint8_t marked) { return marked != 0; });
}

// Pools two series so that one scale can be fitted to both. A caller with a single series passes
// an empty second one. Values that are not finite are passed on unchanged.
std::vector<double> Values(const std::vector<Sample>& a, const std::vector<Sample>& b) {
  std::vector<double> values;
  values.reserve(a.size() + b.size());
  for (const Sample& s : a) values.push_back(s.value);
  for (const Sample& s : b) values.push_back(s.value);
  return values;
}

// ----- Panels -----

void DrawRainPanel(SvgDocument& doc, const DayModel& day, const Frame& frame) {
  const Scale time = TimeScale(frame);
  const std::vector<Sample> drops = Samples(day, Quantity::kRainRate);
  const std::vector<Sample> ombrometer = Samples(day, Quantity::kOmbrometerRate);
  const std::vector<Sample> drop_sum = Samples(day, Quantity::kRainAmount);
  const std::vector<Sample> ombrometer_sum = Samples(day, Quantity::kOmbrometerAmount);
  // Both rates share one logarithmic scale so that their heights compare directly. The scale runs
  // from the bottom of the frame to its top because y grows downwards in SVG.
  const Scale rate =
      Scale::Log(DecadeRange(Values(drops, ombrometer), 5, {0.1, 100.0}), frame.bottom(), frame.y);
  // The running sums get a linear scale of their own, labelled on the right-hand side of the same
  // frame.
  const Scale sum = Scale::Linear(NiceRange(Values(drop_sum, ombrometer_sum), true, {0.0, 1.0}),
                                  frame.bottom(), frame.y);
  const std::int32_t k = day.minutes;

  DrawHeading(doc, frame, "Rain rate and running sums");
  DrawLegendRow(doc, frame,
                {{"R drops", kDropColour, Swatch::kLine},
                 {"R ombrometer", kOmbrometerColour, Swatch::kLine},
                 {"R_sum", kDropColour, Swatch::kDashed},
                 {"R_s_O", kOmbrometerColour, Swatch::kDashed}},
                "legend-rain");
  // The value grid belongs to the rate axis; the running sums have to be read from the ticks on
  // the right.
  DrawValueGrid(doc, frame, rate);
  DrawTimeGrid(doc, frame, time);
  std::int32_t drawn = 0;
  // The sums are not broken at gaps: a running sum keeps its value through a dry stretch, so
  // joining across it is right. The rates below do break, as a line across the gap would suggest
  // rain there. The drop rate comes last and lies on top.
  drawn += DrawSeries(doc, drop_sum, k, false, time, sum, "series-sum-drops", kDropColour, true);
  drawn += DrawSeries(doc, ombrometer_sum, k, false, time, sum, "series-sum-ombrometer",
                      kOmbrometerColour, true);
  drawn += DrawSeries(doc, ombrometer, k, true, time, rate, "series-rain-ombrometer",
                      kOmbrometerColour, false);
  drawn += DrawSeries(doc, drops, k, true, time, rate, "series-rain-drops", kDropColour, false);
  DrawBorder(doc, frame, "frame-rain");
  DrawTimeTicks(doc, frame, time);
  DrawValueAxis(doc, frame, rate, Side::kLeft, "axis-rain-rate");
  DrawValueAxis(doc, frame, sum, Side::kRight, "axis-rain-sum");
  DrawAxisTitle(doc, {frame.x - 60.0, frame.centre().y}, "Rain rate (mm/h)", true);
  DrawAxisTitle(doc, {frame.right() + 62.0, frame.centre().y}, "Running sum (mm)", true);
  // Asked first, because a day without drops also has drawn == 0 and would otherwise get the note
  // about values.
  if (WithoutDrops(day)) {
    DrawNote(doc, frame, kNoPrecipitation);
  } else if (drawn == 0) {
    DrawNote(doc, frame, "no finite positive values to draw");
  }
}

// Works like the rain panel, but with two linear scales and with both series broken at gaps, since
// neither quantity carries over a dry stretch. D_0 is drawn first, so the reflectivity lies over
// it.
void DrawReflectivityPanel(SvgDocument& doc, const DayModel& day, const Frame& frame) {
  const Scale time = TimeScale(frame);
  const std::vector<Sample> dbz = Samples(day, Quantity::kReflectivity);
  const std::vector<Sample> d0 = Samples(day, Quantity::kD0);
  const Scale dbz_scale =
      Scale::Linear(NiceRange(Values(dbz, {}), false, {0.0, 60.0}), frame.bottom(), frame.y);
  const Scale d0_scale =
      Scale::Linear(NiceRange(Values(d0, {}), true, {0.0, 3.0}), frame.bottom(), frame.y);
  const std::int32_t k = day.minutes;

  DrawHeading(doc, frame, "Reflectivity and D_0");
  DrawLegendRow(
      doc, frame,
      {{"Reflectivity", kReflectivityColour, Swatch::kLine}, {"D_0", kD0Colour, Swatch::kLine}},
      "legend-reflectivity");
  DrawValueGrid(doc, frame, dbz_scale);
  DrawTimeGrid(doc, frame, time);
  std::int32_t drawn = 0;
  drawn += DrawSeries(doc, d0, k, true, time, d0_scale, "series-d0", kD0Colour, false);
  drawn += DrawSeries(doc, dbz, k, true, time, dbz_scale, "series-reflectivity",
                      kReflectivityColour, false);
  DrawBorder(doc, frame, "frame-reflectivity");
  DrawTimeTicks(doc, frame, time);
  DrawValueAxis(doc, frame, dbz_scale, Side::kLeft, "axis-reflectivity");
  DrawValueAxis(doc, frame, d0_scale, Side::kRight, "axis-d0");
  DrawAxisTitle(doc, {frame.x - 60.0, frame.centre().y}, "Reflectivity (dBZ)", true);
  DrawAxisTitle(doc, {frame.right() + 62.0, frame.centre().y}, "D_0 (mm)", true);
  if (WithoutDrops(day)) {
    DrawNote(doc, frame, kNoPrecipitation);
  } else if (drawn == 0) {
    DrawNote(doc, frame, "no finite values to draw");
  }
}

// Class boundaries halfway between the mean diameters, the outer ones half
// a neighbouring step beyond the first and last diameter.
std::array<double, dsdeval::kSizeClasses + 1> ClassBoundaries(const DayModel& day) {
  // Starts as zeros, and the copy is limited to the shorter of the two lengths, so a list of
  // another length can neither be read nor written past its end.
  std::array<double, dsdeval::kSizeClasses> dm{};
  const std::vector<double>& centres = day[Quantity::kDiameterCenter];
  std::copy_n(centres.begin(), std::min(centres.size(), dm.size()), dm.begin());
  std::array<double, dsdeval::kSizeClasses + 1> bounds{};
  // For first diameters of 0.4 and 0.5 mm this gives 0.35, and the loop then puts the next
  // boundary at 0.45.
  bounds[0] = dm[0] - (dm[1] - dm[0]) / 2.0;
  for (std::size_t i = 1; i < dm.size(); ++i) bounds[i] = (dm[i - 1] + dm[i]) / 2.0;
  // Mirrors the first boundary: last diameters of 5.0 and 5.4 mm end the classes at 5.6.
  bounds[dsdeval::kSizeClasses] =
      dm[dsdeval::kSizeClasses - 1] +
      (dm[dsdeval::kSizeClasses - 1] - dm[dsdeval::kSizeClasses - 2]) / 2.0;
  return bounds;
}

// Draws a column for each interval with drops and in it a cell for each diameter class, coloured
// by the logarithm of N(D).
void DrawSpectrumPanel(SvgDocument& doc, const DayModel& day, const Frame& frame) {
  const Scale time = TimeScale(frame);
  const std::array<double, dsdeval::kSizeClasses + 1> bounds = ClassBoundaries(day);
  // Fitted to the outer class boundaries and not to the mean diameters, so that the first and last
  // class are included at their full height.
  const Scale diameter = Scale::Linear(NiceRange({bounds.front(), bounds.back()}, true, {0.0, 5.0}),
                                       frame.bottom(), frame.y);
  const std::vector<std::size_t> intervals = IntervalsWithDrops(day);
  // The values of the whole day are gathered before the first cell is drawn, so one colour means
  // the same N(D) in every column and on the colour bar.
  std::vector<double> all;
  for (const std::size_t i : intervals) {
    const std::span<const double> nd = day.NdOf(i);
    all.insert(all.end(), nd.begin(), nd.end());
  }
  // Maps to 0..1, the position along the colour map that ImageColour() takes.
  const Scale colour = Scale::Log(DecadeRange(all, 8, {1.0, 1.0e4}), 0.0, 1.0);
  const std::int32_t k = day.minutes;

  DrawHeading(doc, frame, "Drop size distribution N(D)");
  // A 1-minute record stands for its own minute, a 5-minute record for the
  // five minutes that end at its stamp.
  doc.BeginGroup(R"(id="dsd-cells" shape-rendering="crispEdges")");
  std::int32_t drawn = 0;
  for (const std::size_t interval : intervals) {
    // The start of the interval, not its stamp. Interval 2 of a 5-minute day covers minutes 10 to
    // 15 here, while its sample in the panels above stands at 15.
    const std::int32_t start = static_cast<std::int32_t>(interval) * k;
    const double x0 = time.Map(Hours(start));
    const double x1 = time.Map(Hours(start + k));
    const std::span<const double> row = day.NdOf(interval);
    for (std::size_t i = 0; i < row.size(); ++i) {
      const double nd = row[i];
      // A logarithmic scale has no place for zero or negative values. Such a cell is left out, and
      // whatever lies behind it stays visible.
      if (!std::isfinite(nd) || !(nd > 0.0)) continue;
      // The upper class boundary has the smaller y, so it gives the top edge and the height bottom
      // - top comes out positive.
      const double top = diameter.Map(bounds[i + 1]);
      const double bottom = diameter.Map(bounds[i]);
      doc.Rect(x0, top, x1 - x0, bottom - top, Attr("fill", ImageColour(colour.Map(nd))));
      ++drawn;
    }
  }
  doc.EndGroup();
  DrawBorder(doc, frame, "frame-dsd");
  DrawTimeTicks(doc, frame, time);
  DrawTimeAxis(doc, frame, time);
  DrawValueAxis(doc, frame, diameter, Side::kLeft, "axis-diameter");
  DrawAxisTitle(doc, {frame.x - 60.0, frame.centre().y}, "Diameter (mm)", true);
  DrawColourBar(doc, frame, colour,
                {"colour-bar", "frame-colour-bar", "axis-colour",
                 "N(D) (m\u207b\u00b3 mm\u207b\u00b9)", 66.0});
  if (WithoutDrops(day)) {
    DrawNote(doc, frame, kNoPrecipitation);
  } else if (drawn == 0) {
    DrawNote(doc, frame, "no positive N(D) to draw");
  }
}

// The id and the stroke are set on the group, so the line inside is drawn with an empty style and
// inherits them.
void DrawRelation(SvgDocument& doc, const Frame& frame, const ZrScales& scales,
                  const ZrRelation& relation, std::string_view id, std::string_view colour,
                  bool dashed) {
  std::string style = Attr("id", id) + " " + Attr("stroke", colour) + R"( stroke-width="2")";
  if (dashed) style += R"( stroke-dasharray="8 4")";
  doc.BeginGroup(style);
  DrawRelationLine(doc, frame, scales, relation, "");
  doc.EndGroup();
}

// The summary of the pass as the legend gives it.
struct Summary {
  std::int32_t interval_count;
  std::int32_t fit_count;
  // The a and b of Z = a R^b. They are only meaningful as a fit when fit_count is above 0.
  double coefficient;
  double exponent;
  std::string coefficient_text;  // as the source wrote it, or rounded as the summary file does
  std::string exponent_text;
  double precipitation_sum;
  double max_rain_rate;
};

// Reads the values stored for the whole day and computes no fit itself. The panel and its legend
// both call it, so the line and its label rest on the same numbers.
Summary SummaryOf(const DayModel& day) {
  Summary s;
  s.interval_count = dsdeval::dayfile::CountOf(day.OfDay(Quantity::kPrecipitationIntervals));
  s.fit_count = dsdeval::dayfile::CountOf(day.OfDay(Quantity::kZrIntervals));
  s.coefficient = day.OfDay(Quantity::kZrA);
  s.exponent = day.OfDay(Quantity::kZrB);
  // a rounded, b with one decimal, as the summary file shows them.
  const std::string& a = day.texts[static_cast<std::size_t>(Quantity::kZrA)];
  const std::string& b = day.texts[static_cast<std::size_t>(Quantity::kZrB)];
  // The texts serve the labels only. Without a source text an exponent of 1.56 is labelled 1.6,
  // while the line is still drawn with 1.56.
  s.coefficient_text = a.empty() ? Rounded(s.coefficient) : a;
  s.exponent_text = b.empty() ? Fixed(s.exponent, 1) : b;
  s.precipitation_sum = day.OfDay(Quantity::kPrecipitationAmount);
  s.max_rain_rate = day.OfDay(Quantity::kMaxRainRate);
  return s;
}

// A pass without fit intervals writes a = 1 and b = 0 as placeholders.
bool FitDrawable(const Summary& summary) {
  // The count has to be tested as well, because the placeholders are finite and a is positive:
  // they would pass the other tests and draw a flat line at Z = 1.
  return summary.fit_count > 0 && std::isfinite(summary.coefficient) && summary.coefficient > 0.0 &&
         std::isfinite(summary.exponent);
}

// `points` is the number of dots the panel draws, whereas the fit count is read from the day. The
// two come from different places and need not agree.
void DrawZrLegend(SvgDocument& doc, const Frame& frame, const DayModel& day, std::int32_t points) {
  const Summary s = SummaryOf(day);
  const std::string fit = "Z = " + s.coefficient_text + " R^" + s.exponent_text;
  // Tells three cases apart: no intervals to fit, a fit that is drawn, and a fit whose numbers
  // cannot be drawn, which is still named but marked as such.
  const std::string fit_label =
      s.fit_count == 0 ? "no fit in this pass"
                       : "fit of the pass: " + fit + (FitDrawable(s) ? "" : " (not drawn)");
  const std::vector<LegendEntry> entries{
      {"intervals with R \u2265 1 mm/h (" + std::to_string(points) + ")", kDropColour,
       Swatch::kDot},
      {fit_label, kFitColour, Swatch::kLine},
      {"Z = 200 R^1.6 for comparison", kReferenceColour, Swatch::kDashed}};
  const double top = frame.y + 14.0;
  DrawLegendColumn(doc, {kLegendX, top}, entries, false, "zr-legend");

  // The summary starts below the legend box, whose height follows from the number of entries, so
  // another entry moves the text down with it.
  double y = top + LegendBoxHeight(entries.size()) + 12.0;
  doc.Text({kLegendX, y}, "Summary of the pass", R"(font-size="15" font-weight="bold")");
  const std::vector<std::string> lines{
      "Intervals with precipitation: " + std::to_string(s.interval_count),
      "Averaging length: " + std::to_string(day.minutes) + " min",
      "Precipitation sum: " + Fixed(s.precipitation_sum, 1) + " mm",
      "Maximum rain rate: " + Fixed(s.max_rain_rate, 1) + " mm/h",
      "Z-R relation: " + fit + " (" + std::to_string(s.fit_count) + " intervals)"};
  for (const std::string& line : lines) {
    y += 22.0;
    doc.Text({kLegendX, y}, line, "");
  }
}

void DrawZrPanel(SvgDocument& doc, const DayModel& day, const Frame& frame) {
  std::vector<double> rates;
  std::vector<double> dbz;
  for (const std::size_t i : IntervalsWithDrops(day)) {
    const double rate = day[Quantity::kRainRate][i];
    const double reflectivity = day[Quantity::kReflectivity][i];
    // The two vectors grow together, so one index means the same interval in both. NaN already
    // fails the comparison with 1.0; the finite test on the rate also drops infinity.
    if (rate >= 1.0 && std::isfinite(rate) && std::isfinite(reflectivity)) {
      rates.push_back(rate);
      dbz.push_back(reflectivity);
    }
  }
  const Summary summary = SummaryOf(day);
  const ZrRelation reference{200.0, 1.6};
  const ZrRelation fit{summary.coefficient, summary.exponent};
  // The axes are chosen from the points and from the relations that will be drawn. A fit that
  // cannot be drawn stays out, so its coefficients do not affect the range.
  std::vector<ZrRelation> relations{reference};
  if (FitDrawable(summary)) relations.push_back(fit);
  const ZrScales scales = ZrPanelScales(frame, ChooseZrAxes(rates, dbz, relations, 4));

  DrawHeading(doc, frame, "Z-R relation");
  DrawZrGrid(doc, frame, scales);
  DrawRelation(doc, frame, scales, reference, "zr-reference", kReferenceColour, true);
  if (FitDrawable(summary)) {
    DrawRelation(doc, frame, scales, fit, "zr-fit", kFitColour, false);
  }
  // The dots come after the lines and are partly transparent, so that dense clusters look darker
  // and the lines still show through.
  doc.BeginGroup(R"(id="zr-points" fill-opacity="0.6")");
  for (std::size_t i = 0; i < rates.size(); ++i) {
    doc.Circle({scales.rate.Map(rates[i]), scales.dbz.Map(dbz[i])}, 2.6, Attr("fill", kDropColour));
  }
  doc.EndGroup();
  DrawZrAxes(doc, frame, scales);
  if (WithoutDrops(day)) {
    DrawNote(doc, frame, kNoPrecipitation);
  } else if (rates.empty()) {
    DrawNote(doc, frame, "no interval with R \u2265 1 mm/h");
  }
  DrawZrLegend(doc, frame, day, static_cast<std::int32_t>(rates.size()));
}

// Uses the date of the records when there is one, otherwise the date in the file name, and says so
// in the text; if neither exists the title calls the date unknown.
std::string DateText(const DayModel& day) {
  if (!day.dated) {
    // The result files hold the date only in their records.
    const std::optional<dsdeval::CalendarDate> named = dsdeval::DateInName(day.file);
    if (named) return dsdeval::IsoDate(*named) + " (no records; the date from the file name)";
    return "of unknown date (no records)";
  }
  // A part the source could not give (an overflowed field) is 0.
  auto part = [](std::int32_t value, int digits) {
    if (value == 0) return std::string("??");
    char text[16];
    // The width comes from `digits` and pads with zeros. Sixteen characters hold any 32-bit number
    // with its sign and the terminator.
    std::snprintf(text, sizeof text, "%0*d", digits, static_cast<int>(value));
    return std::string(text);
  };
  return part(day.date.year, 4) + "-" + part(day.date.month, 2) + "-" + part(day.date.day, 2);
}

// Keeps the last part of the path, so the page does not show the directories the files were read
// from.
std::string BaseName(const std::string& file) {
  return std::filesystem::path(file).filename().string();
}

void DrawTitle(SvgDocument& doc, const DayModel& day) {
  const std::string title = "Disdrometer day " + DateText(day) + " \u00b7 " +
                            std::to_string(day.minutes) + "-minute averages";
  // A pass read from one netCDF file has no spectrum and summary files.
  std::string files = BaseName(day.file);
  for (const std::string& companion : day.companion_files) files += ", " + BaseName(companion);
  DrawPageTitle(doc, kLeft, title, files);
}

// The shade and legend text of each reason why minutes were not observed.
struct ReasonStyle {
  Unobserved reason;
  const char* id;  // the bands' groups are ID-rain, ID-reflectivity, ID-dsd
  std::string_view colour;
  const char* label;
};
// The order here is the order of the shades and of the legend. A reason without an entry would get
// neither.
constexpr ReasonStyle kReasonStyles[] = {
    {Unobserved::kNoLine, "missing", kMissingColour, "no data (no line)"},
    {Unobserved::kOmbrometerOnly, "ombrometer-only", kOmbrometerOnlyShade,
     "ombrometer only (no drops)"},
    {Unobserved::kTestSignal, "test-signal", kTestSignalShade, "test signal"},
};

// The panels over the time axis of the day, from the top.
struct TimePanel {
  // The part of a band below its frame holds the axes and the gap to the next panel: 285 - 230 =
  // 55 for the upper two, and 370 - 250 = 120 for the lowest, which carries the labelled time
  // axis.
  const char* id;  // of the shades behind it
  double band;
  double frame_height;
  void (*draw)(SvgDocument& doc, const DayModel& day, const Frame& frame);
};
// The position in this table is also the index into the frames given to DrawMissing(), so panels
// and shades stay matched when an entry is added or moved.
constexpr TimePanel kTimePanels[] = {
    {"rain", 285.0, 230.0, DrawRainPanel},
    {"reflectivity", 285.0, 230.0, DrawReflectivityPanel},
    {"dsd", 370.0, 250.0, DrawSpectrumPanel},
};
constexpr std::size_t kTimePanelCount = std::size(kTimePanels);

// Bands behind the time panels where the sensor observed nothing, shaded by
// the reason, and a legend of the reasons the day has beside the file names.
void DrawMissing(SvgDocument& doc, const DayCoverage& coverage,
                 const std::array<Frame, kTimePanelCount>& frames) {
  std::vector<LegendEntry> legend;
  for (const ReasonStyle& style : kReasonStyles) {
    // A reason that does not occur on this day gets no groups and no legend entry.
    const bool present = std::any_of(coverage.missing.begin(), coverage.missing.end(),
                                     [&](const MinuteSpan& s) { return s.reason == style.reason; });
    if (!present) continue;
    legend.push_back({style.label, style.colour, Swatch::kBox});
    // Every reason is shaded in all time panels over the full height of the frame. Each pair of
    // reason and panel has its own group, such as missing-rain, whose fill the rectangles inherit.
    for (std::size_t p = 0; p < kTimePanelCount; ++p) {
      const Frame& frame = frames[p];
      const Scale time = TimeScale(frame);
      doc.BeginGroup(Attr("id", std::string(style.id) + "-" + kTimePanels[p].id) + " " +
                     Attr("fill", style.colour));
      for (const MinuteSpan& span : coverage.missing) {
        if (span.reason != style.reason) continue;
        // The end minute is exclusive, so a span from 600 to 660 is shaded from 10 h to 11 h and
        // meets a span starting at 660 without a gap or an overlap.
        const double x0 = time.Map(Hours(span.start));
        doc.Rect(x0, frame.y, time.Map(Hours(span.end)) - x0, frame.height, "");
      }
      doc.EndGroup();
    }
  }
  // Without unobserved minutes nothing is added, not even an empty group.
  if (legend.empty()) return;
  // One row on the line of the file names, ending at the right of the panels.
  double width = 0.0;
  for (const LegendEntry& entry : legend) width += LegendEntryWidth(entry);
  // The total width is taken off the right edge at 1070. The loop below advances by the same
  // LegendEntryWidth(), which is what makes the last entry end there.
  double x = kLeft + kTimeWidth - width;
  const double y = 58.0;
  doc.BeginGroup(R"(id="legend-missing")");
  for (const LegendEntry& entry : legend) {
    DrawSwatch(doc, {x, y}, entry);
    doc.Text({x + kLegendLabelOffset, y}, entry.label, R"(dy="0.35em")");
    x += LegendEntryWidth(entry);
  }
  doc.EndGroup();
}

}  // namespace

// For a day whose source does not tell which minutes were unobserved: with an empty coverage the
// page has no shades and no legend for them.
std::string DrawPassPage(const DayModel& day) { return DrawPassPage(day, DayCoverage{}); }

// The callbacks keep references to both arguments. The list that holds them is local and is used
// up by DrawPanelPage() before this returns, so the references do not outlive the call.
std::string DrawPassPage(const DayModel& day, const DayCoverage& coverage) {
  // Reserves the height of the title band first. Its callback is still empty and has to be set
  // before the page is drawn.
  std::vector<Panel> panels{{kTitleBand, nullptr}};
  for (const TimePanel& time : kTimePanels) {
    // `time` refers to an element of the constant table, not to a copy made by the loop, so the
    // reference stays valid when the callback runs later.
    panels.push_back({time.band, [&day, &time](SvgDocument& doc, double top) {
                        time.draw(doc, day, TimeFrame(top, time.frame_height));
                      }});
  }
  panels.push_back({kZrBand, [&day](SvgDocument& doc, double top) {
                      DrawZrPanel(doc, day, {kLeft, top, kZrWidth, kZrHeight});
                    }});
  // The title's band also shades the minutes not observed behind the time
  // panels under it, before they are drawn.
  const std::vector<double> tops = PanelTops(panels);
  // The index is shifted by one because tops[0] belongs to the title. Counted from the top of that
  // band, the three frames start at 100, 385 and 670.
  std::array<Frame, kTimePanelCount> time_frames{};
  for (std::size_t p = 0; p < kTimePanelCount; ++p) {
    time_frames[p] = TimeFrame(tops[p + 1], kTimePanels[p].frame_height);
  }
  // The frames are copied into the callback. The top it is given goes unused, as the title and the
  // legend of the reasons stand at fixed places. The shades end up behind the panels only because
  // this callback belongs to the first band.
  panels.front().draw = [&day, &coverage, time_frames](SvgDocument& doc, double) {
    DrawTitle(doc, day);
    DrawMissing(doc, coverage, time_frames);
  };
  return DrawPanelPage(kPageWidth, panels);
}

}  // namespace dsdplot
