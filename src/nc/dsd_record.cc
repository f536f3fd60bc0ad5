#include "nc/dsd_record.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

#include "nc/quantity_values.h"
#include "physics/moments.h"

namespace dsdeval {
namespace {

constexpr std::size_t kBands = physics::kRadarBands.size();

// A double as a float of the file; the fill value where it has none or it
// lies beyond the range of a float.
float Stored(std::optional<double> value) {
  if (!value || !std::isfinite(*value) ||
      std::fabs(*value) > static_cast<double>(std::numeric_limits<float>::max())) {
    return kUndefinedFloat;
  }
  return static_cast<float>(*value);
}

}  // namespace

std::vector<physics::SizeClass> FileClasses(const ClassTables& tables) {
  std::vector<physics::SizeClass> classes(kSizeClasses);
  for (std::size_t c = 0; c < classes.size(); ++c) {
    classes[c].lower_mm = static_cast<double>(tables.dg[c + 1]);
    classes[c].upper_mm = static_cast<double>(tables.dg[c + 2]);
    classes[c].diameter_mm = static_cast<double>(tables.dm[c + 1]);
    classes[c].width_mm = static_cast<double>(tables.dwidth[c + 1]);
    classes[c].fall_speed_m_s = static_cast<double>(tables.vel[c + 1]);
  }
  return classes;
}

namespace {

std::vector<float>& ValuesOf(DsdRecord& r, const QuantityValues& entry) {
  return r.values[static_cast<std::size_t>(entry.quantity)];
}

// An interval without drops: what is 0 then is 0, the rest stays undefined.
void RecordWithoutDrops(std::size_t i, DsdRecord& r) {
  for (const QuantityValues& entry : QuantityValueTable()) {
    if (entry.interval != nullptr) ValuesOf(r, entry)[i] = entry.without_drops;
    if (entry.band != nullptr) {
      std::fill_n(ValuesOf(r, entry).begin() + static_cast<std::ptrdiff_t>(i * kBands), kBands,
                  entry.without_drops);
    }
  }
}

// An interval with drops, its N(D) in `n`.
void RecordWithDrops(std::size_t i, const PassRecord& pass,
                     const std::vector<physics::SizeClass>& classes, const std::vector<double>& n,
                     const BandScattering& scattering, DsdRecord& r) {
  const physics::DsdParameters p = physics::ComputeDsdParameters(classes, n);
  const IntervalDsd interval{classes, n, p, static_cast<double>(pass.rain_rate[i])};
  for (const QuantityValues& entry : QuantityValueTable()) {
    if (entry.interval != nullptr) ValuesOf(r, entry)[i] = Stored(entry.interval(interval));
  }
  const std::array<physics::Polarimetry, kBands> polar = scattering.drops.Compute(n);
  for (std::size_t b = 0; b < kBands; ++b) {
    const BandDsd band{scattering.spheres.Reflectivity(b, n),
                       scattering.spheres.SpecificAttenuation(b, n), polar[b]};
    for (const QuantityValues& entry : QuantityValueTable()) {
      if (entry.band != nullptr) ValuesOf(r, entry)[i * kBands + b] = Stored(entry.band(band));
    }
  }
}

}  // namespace

DsdRecord RecordDsd(const PassRecord& pass, const std::vector<physics::SizeClass>& classes,
                    const BandScattering& scattering) {
  const auto intervals = static_cast<std::size_t>(pass.intervals);
  const std::size_t width = classes.size();
  DsdRecord r;
  for (const QuantityValues& entry : QuantityValueTable()) {
    if (entry.interval != nullptr) ValuesOf(r, entry).assign(intervals, kUndefinedFloat);
    if (entry.band != nullptr) ValuesOf(r, entry).assign(intervals * kBands, kUndefinedFloat);
  }
  std::vector<double> n(width);
  for (std::size_t i = 0; i < intervals; ++i) {
    bool usable = true;
    bool drops = false;
    for (std::size_t c = 0; c < width; ++c) {
      const float value = pass.nd[i * width + c];
      usable = usable && std::isfinite(value) && value >= 0.0f;
      drops = drops || value != 0.0f;
      n[c] = static_cast<double>(value);
    }
    // An N(D) that is not a distribution (a NaN the evaluation formed)
    // defines nothing, not even a concentration.
    if (!usable) continue;
    // Most intervals of a day have no drops.
    if (drops) {
      RecordWithDrops(i, pass, classes, n, scattering, r);
    } else {
      RecordWithoutDrops(i, r);
    }
  }
  return r;
}

}  // namespace dsdeval
