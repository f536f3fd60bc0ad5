#include "nc/dsd_record.h"

#include <array>
#include <cmath>
#include <limits>
#include <optional>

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
  std::vector<physics::SizeClass> classes(kClasses);
  for (std::size_t c = 0; c < classes.size(); ++c) {
    classes[c].lower_mm = static_cast<double>(tables.dg[c + 1]);
    classes[c].upper_mm = static_cast<double>(tables.dg[c + 2]);
    classes[c].diameter_mm = static_cast<double>(tables.dm[c + 1]);
    classes[c].width_mm = static_cast<double>(tables.dwidth[c + 1]);
    classes[c].fall_speed_m_s = static_cast<double>(tables.vel[c + 1]);
  }
  return classes;
}

DsdRecord RecordDsd(const PassRecord& pass, const std::vector<physics::SizeClass>& classes,
                    const BandScattering& scattering) {
  const auto intervals = static_cast<std::size_t>(pass.intervals);
  const std::size_t width = classes.size();
  DsdRecord r;
  for (std::vector<float>* v : {&r.nt, &r.dm, &r.sigma_m, &r.nw, &r.mu, &r.lambda, &r.d50, &r.dmax,
                                &r.kinetic_energy_flux, &r.kinetic_energy_per_mm}) {
    v->assign(intervals, kUndefinedFloat);
  }
  for (std::vector<float>* v :
       {&r.reflectivity, &r.specific_attenuation, &r.reflectivity_h, &r.differential_reflectivity,
        &r.specific_differential_phase, &r.specific_attenuation_h,
        &r.specific_differential_attenuation, &r.copolar_correlation,
        &r.backscatter_differential_phase, &r.linear_depolarization_ratio}) {
    v->assign(intervals * kBands, kUndefinedFloat);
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
    // Most intervals of a day have no drops: what is 0 then is 0, and the
    // rest stays undefined.
    if (!drops) {
      r.nt[i] = 0.0f;
      r.kinetic_energy_flux[i] = 0.0f;
      for (std::size_t b = 0; b < kBands; ++b) r.specific_attenuation[i * kBands + b] = 0.0f;
      continue;
    }
    const physics::DsdParameters p = physics::ComputeDsdParameters(classes, n);
    r.nt[i] = Stored(p.nt);
    r.dm[i] = Stored(p.dm);
    r.sigma_m[i] = Stored(p.sigma_m);
    r.nw[i] = Stored(p.nw);
    r.mu[i] = Stored(p.mu);
    r.lambda[i] = Stored(p.lambda);
    r.d50[i] = Stored(p.d50);
    r.dmax[i] = Stored(p.dmax);
    r.kinetic_energy_flux[i] = Stored(p.kinetic_energy_flux);
    r.kinetic_energy_per_mm[i] = Stored(
        physics::KineticEnergyPerMm(p.kinetic_energy_flux, static_cast<double>(pass.rain_rate[i])));
    for (std::size_t b = 0; b < kBands; ++b) {
      const std::size_t at = i * kBands + b;
      r.reflectivity[at] = Stored(scattering.spheres.Reflectivity(b, n));
      r.specific_attenuation[at] = Stored(scattering.spheres.SpecificAttenuation(b, n));
      const physics::Polarimetry polar = scattering.drops.Compute(b, n);
      r.reflectivity_h[at] = Stored(polar.reflectivity_h);
      r.differential_reflectivity[at] = Stored(polar.differential_reflectivity);
      r.specific_differential_phase[at] = Stored(polar.specific_differential_phase);
      r.specific_attenuation_h[at] = Stored(polar.specific_attenuation_h);
      r.specific_differential_attenuation[at] = Stored(polar.specific_differential_attenuation);
      r.copolar_correlation[at] = Stored(polar.copolar_correlation);
      r.backscatter_differential_phase[at] = Stored(polar.backscatter_differential_phase);
      r.linear_depolarization_ratio[at] = Stored(polar.linear_depolarization_ratio);
    }
  }
  return r;
}

}  // namespace dsdeval
