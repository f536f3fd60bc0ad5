#include "physics/polarimetry.h"

#include <Eigen/Core>
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <tuple>

#include "physics/logarithm.h"
#include "physics/quadrature.h"
#include "physics/radar.h"
#include "physics/water_permittivity.h"

namespace dsdeval::physics {
namespace {

using Complex = std::complex<double>;
constexpr double kPi = std::numbers::pi;
constexpr double kDegree = kPi / 180.0;
// 10 log10(e): dB of a power that decays as exp(-sigma_ext N s).
constexpr double kDecibelsPerNeper = 10.0 * std::numbers::log10e;

// Gauss-Legendre points that represent the density of the polar angle
// for its Gauss rule.
constexpr int kDiscretisationPoints = 96;

// The orientations of the average and their weights (summing to 1).
struct Orientation {
  Vector3 axis;
  double weight;
};

std::vector<Orientation> Orientations(const Canting& canting) {
  std::vector<Orientation> out;
  if (!(canting.sigma_deg > 0.0) || canting.polar_points < 1 || canting.azimuth_points < 1) {
    out.push_back({{0.0, 0.0, 1.0}, 1.0});
    return out;
  }
  const double sigma = canting.sigma_deg * kDegree;
  // The Gauss rule of the density itself, from a fine Gauss-Legendre
  // discretisation of it.
  Quadrature fine = GaussLegendre(std::max(kDiscretisationPoints, 4 * canting.polar_points), 0.0,
                                  std::min(kPi, 8.0 * sigma));
  for (std::size_t j = 0; j < fine.nodes.size(); ++j) {
    const double beta = fine.nodes[j];
    fine.weights[j] *= std::exp(-beta * beta / (2.0 * sigma * sigma)) * std::sin(beta);
  }
  const Quadrature polar = GaussForWeight(canting.polar_points, fine);
  double total = 0.0;
  for (const double w : polar.weights) total += w;
  const std::vector<double>& density = polar.weights;
  // The averages do not change when the axis's azimuth alpha turns into
  // -alpha (the mirror image in the vertical plane of the beam) or into
  // 180 deg - alpha (the mirror image in the vertical plane across the
  // beam, followed by the inversion through the drop's centre, which
  // turns the beam round): points of the azimuth quadrature that are
  // images of each other are computed once, with their weights summed.
  const int azimuths = canting.azimuth_points;
  std::vector<std::pair<double, double>> images;  // alpha in [0, 90 deg], weight
  for (int k = 0; k < azimuths; ++k) {
    const double alpha = 2.0 * kPi * (k + canting.azimuth_offset) / azimuths;
    double folded = std::fabs(std::remainder(alpha, kPi));  // [0, 90 deg]
    folded = std::min(folded, kPi - folded);
    const auto same = std::ranges::find_if(
        images, [folded](const auto& image) { return std::fabs(image.first - folded) < 1e-12; });
    if (same != images.end()) {
      same->second += 1.0 / azimuths;
    } else {
      images.emplace_back(folded, 1.0 / azimuths);
    }
  }
  for (std::size_t j = 0; j < polar.nodes.size(); ++j) {
    const double beta = polar.nodes[j];
    for (const auto& [alpha, weight] : images) {
      out.push_back(
          {{std::sin(beta) * std::cos(alpha), std::sin(beta) * std::sin(alpha), std::cos(beta)},
           density[j] / total * weight});
    }
  }
  return out;
}

DropScattering Average(const TMatrix& t, std::span<const Orientation> orientations) {
  // The beam travels along x, horizontally; back to the radar is -x. On
  // both directions theta_hat is the downward vertical (v) and phi_hat
  // horizontal (h): along +y forward, along -y back, so that in the
  // backscatter alignment S_hh = -S_phi_phi and S_vh = S_theta_phi.
  const Vector3 incident = {1.0, 0.0, 0.0};
  const Vector3 back = {-1.0, 0.0, 0.0};
  DropScattering d;
  double hh = 0.0;
  double vv = 0.0;
  const std::array<Vector3, 2> scattered = {back, incident};
  std::array<AmplitudeMatrix, 2> s;
  for (const Orientation& o : orientations) {
    t.Oriented(o.axis, incident, scattered, s);
    const AmplitudeMatrix& b = s[0];
    const AmplitudeMatrix& f = s[1];
    const Complex s_hh = -b.s[1][1];
    const Complex s_vv = b.s[0][0];
    const Complex s_vh = b.s[0][1];
    hh += o.weight * std::norm(s_hh);
    vv += o.weight * std::norm(s_vv);
    d.hh_vv += o.weight * s_hh * std::conj(s_vv);
    d.vh += o.weight * std::norm(s_vh);
    d.forward_hh += o.weight * f.s[1][1];
    d.forward_vv += o.weight * f.s[0][0];
  }
  d.sigma_hh = 4.0 * kPi * hh;
  d.sigma_vv = 4.0 * kPi * vv;
  return d;
}

}  // namespace

double DropAxisRatio(double d) {
  if (d < 0.7) return 1.0;
  if (d < 1.5) {
    return 1.173 - 0.5165 * d + 0.4698 * d * d - 0.1317 * d * d * d - 8.5e-3 * d * d * d * d;
  }
  return 1.065 - 6.25e-2 * d - 3.99e-3 * d * d + 7.66e-4 * d * d * d - 4.095e-5 * d * d * d * d;
}

DropScattering AverageOverOrientations(const TMatrix& t, const Canting& canting) {
  return Average(t, Orientations(canting));
}

ClassPolarimetry::ClassPolarimetry(std::span<const SizeClass> classes, double temperature_c,
                                   const Canting& canting) {
  widths_.reserve(classes.size());
  for (const SizeClass& c : classes) widths_.push_back(c.width_mm);
  drops_.resize(kRadarBands.size() * classes.size());
  const std::vector<Orientation> orientations = Orientations(canting);
  for (std::size_t band = 0; band < kRadarBands.size(); ++band) {
    const double f = kRadarBands[band].frequency_ghz;
    const double wavelength = WavelengthMm(f);
    const Complex m = WaterRefractiveIndex(f, temperature_c);
    for (std::size_t i = 0; i < classes.size(); ++i) {
      const double diameter = classes[i].diameter_mm;
      const std::optional<TMatrix> t =
          TMatrix::Compute({diameter, DropAxisRatio(diameter)}, wavelength, m);
      if (t) drops_[Index(band, i)] = Average(*t, orientations);
    }
  }
  terms_.assign(classes.size(), Terms{});
  for (std::size_t i = 0; i < classes.size(); ++i) {
    for (std::size_t band = 0; band < kRadarBands.size(); ++band) {
      const DropScattering& d = drops_[Index(band, i)];
      const std::array<double, kTermCount> values = {
          d.sigma_hh,          d.sigma_vv,          d.vh,
          d.hh_vv.real(),      d.hh_vv.imag(),      d.forward_hh.real(),
          d.forward_hh.imag(), d.forward_vv.real(), d.forward_vv.imag()};
      std::ranges::copy(values, terms_[i].begin() + band * kTermCount);
    }
  }
  for (std::size_t band = 0; band < kRadarBands.size(); ++band) {
    const double wavelength = WavelengthMm(kRadarBands[band].frequency_ghz);
    wavelengths_[band] = wavelength;
    reflectivity_factors_[band] =
        std::pow(wavelength, 4) / (std::pow(kPi, 5) * kRadarBands[band].k_squared);
  }
}

std::array<Polarimetry, kRadarBandCount> ClassPolarimetry::Compute(
    std::span<const double> concentration) const {
  const std::size_t count = std::min(widths_.size(), concentration.size());
  // sum of each drop value times N dD, in the order of Terms: sigma in
  // mm2 m-3, <|S_vh|^2> and <S_hh S_vv*> in mm2 m-3, S(0) in mm m-3.
  // Each element on its own, as a scalar sum would add it, over the
  // classes in order; Eigen adds two at a time. Two bands at a time keep
  // their sums in registers, over a block of classes at a time.
  using Column = Eigen::Array<double, kTermCount, 1>;
  std::array<double, std::tuple_size_v<Terms>> sum{};
  bool drops = false;
  constexpr std::size_t kBlock = 32;
  static_assert(kRadarBandCount % 2 == 0);
  for (std::size_t start = 0; start < count; start += kBlock) {
    // N dD of the block's classes with drops, and which they are.
    std::array<double, kBlock> weights;
    std::array<std::size_t, kBlock> with_drops;
    std::size_t filled = 0;
    for (std::size_t i = start; i < std::min(count, start + kBlock); ++i) {
      const double n = concentration[i] * widths_[i];
      if (n == 0.0) continue;
      weights[filled] = n;
      with_drops[filled++] = i;
    }
    drops = drops || filled > 0;
    for (std::size_t band = 0; band < kRadarBands.size(); band += 2) {
      Eigen::Map<Column> first_sum(sum.data() + band * kTermCount);
      Eigen::Map<Column> second_sum(sum.data() + (band + 1) * kTermCount);
      Column first = first_sum;
      Column second = second_sum;
      for (std::size_t j = 0; j < filled; ++j) {
        const double* terms = terms_[with_drops[j]].data() + band * kTermCount;
        first += Eigen::Map<const Column>(terms) * weights[j];
        second += Eigen::Map<const Column>(terms + kTermCount) * weights[j];
      }
      first_sum = first;
      second_sum = second;
    }
  }
  std::array<Polarimetry, kRadarBandCount> out;
  if (!drops) return out;
  // The logarithms of the three powers' ratios of all bands at once; where
  // a variable is undefined its argument is 1.
  constexpr std::size_t kLogarithms = 3 * std::size_t{kRadarBandCount};
  std::array<double, kLogarithms> arguments;
  arguments.fill(1.0);
  for (std::size_t band = 0; band < kRadarBands.size(); ++band) {
    const double* s = sum.data() + band * kTermCount;
    const double hh = s[kHh];
    const double vv = s[kVv];
    const double vh = s[kVh];
    double* a = arguments.data() + 3 * band;
    if (hh > 0.0) a[0] = reflectivity_factors_[band] * hh;
    if (hh > 0.0 && vv > 0.0) a[1] = hh / vv;
    // <|S|^2> = sigma / (4 pi).
    if (vh > 0.0 && hh > 0.0) a[2] = vh / (hh / (4.0 * kPi));
  }
  std::array<double, kLogarithms> logarithms;
  NaturalLogarithms(arguments, logarithms);
  for (std::size_t band = 0; band < kRadarBands.size(); ++band) {
    out[band] = Variables(
        band, std::span<const double, kTermCount>(sum.data() + band * kTermCount, kTermCount),
        std::span<const double, 3>(logarithms.data() + 3 * band, 3));
  }
  return out;
}

Polarimetry ClassPolarimetry::Variables(std::size_t band, std::span<const double, kTermCount> sum,
                                        std::span<const double, 3> logarithms) const {
  const double hh = sum[kHh];
  const double vv = sum[kVv];
  const double vh = sum[kVh];
  const Complex hh_vv(sum[kHhVv], sum[kHhVv + 1]);
  const Complex forward_hh(sum[kForwardHh], sum[kForwardHh + 1]);
  const Complex forward_vv(sum[kForwardVv], sum[kForwardVv + 1]);
  const double wavelength = wavelengths_[band];
  Polarimetry p;
  if (hh > 0.0) p.reflectivity_h = kDecibelsPerNeper * logarithms[0];
  if (hh > 0.0 && vv > 0.0) {
    p.differential_reflectivity = kDecibelsPerNeper * logarithms[1];
    p.copolar_correlation = std::sqrt(std::norm(hh_vv) / (hh * vv / (16.0 * kPi * kPi)));
  }
  // mm * mm m-3 = 1e-6 m-1 = 1e-3 km-1.
  p.specific_differential_phase = 1e-3 / kDegree * wavelength * (forward_hh - forward_vv).real();
  p.specific_attenuation_h = kDecibelsPerNeper * 1e-3 * 2.0 * wavelength * forward_hh.imag();
  p.specific_differential_attenuation =
      kDecibelsPerNeper * 1e-3 * 2.0 * wavelength * (forward_hh - forward_vv).imag();
  if (hh_vv != Complex(0.0, 0.0)) p.backscatter_differential_phase = std::arg(hh_vv) / kDegree;
  if (vh > 0.0 && hh > 0.0) p.linear_depolarization_ratio = kDecibelsPerNeper * logarithms[2];
  return p;
}

}  // namespace dsdeval::physics
