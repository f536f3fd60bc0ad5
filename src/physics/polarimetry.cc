#include "physics/polarimetry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "base/processor.h"
#include "physics/polarimetry_lanes.h"
#include "physics/quadrature.h"
#include "physics/radar.h"
#include "physics/water_permittivity.h"

namespace dsdeval::physics {
namespace {

using Complex = std::complex<double>;
using polarimetry::kDecibelsPerNeper;
using polarimetry::kDegree;
using polarimetry::kPi;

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
                                   const Canting& canting)
    : fastest_(polarimetry::FastestKernel()) {
  tables_.widths.reserve(classes.size());
  for (const SizeClass& c : classes) tables_.widths.push_back(c.width_mm);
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
  tables_.classes.assign(classes.size(), polarimetry::ClassValues{});
  for (std::size_t i = 0; i < classes.size(); ++i) {
    for (std::size_t band = 0; band < kRadarBands.size(); ++band) {
      const DropScattering& d = drops_[Index(band, i)];
      const std::array<double, polarimetry::kTermCount> values = {
          d.sigma_hh,          d.sigma_vv,          d.vh,
          d.hh_vv.real(),      d.hh_vv.imag(),      d.forward_hh.real(),
          d.forward_hh.imag(), d.forward_vv.real(), d.forward_vv.imag()};
      for (std::size_t t = 0; t < values.size(); ++t) {
        tables_.classes[i].value[t * kRadarBandCount + band] = values[t];
      }
    }
  }
  for (std::size_t band = 0; band < kRadarBands.size(); ++band) {
    const double wavelength = WavelengthMm(kRadarBands[band].frequency_ghz);
    polarimetry::BandFactors& b = tables_.bands;
    b.reflectivity[band] =
        std::pow(wavelength, 4) / (std::pow(kPi, 5) * kRadarBands[band].k_squared);
    b.differential_phase[band] = 1e-3 / kDegree * wavelength;
    b.attenuation[band] = kDecibelsPerNeper * 1e-3 * 2.0 * wavelength;
  }
}

std::array<Polarimetry, kRadarBandCount> ClassPolarimetry::Compute(
    std::span<const double> concentration, Path path) const {
  std::array<Polarimetry, kRadarBandCount> out;
  const polarimetry::Kernel kernel =
      path == Path::kFastest ? fastest_ : &polarimetry::ComputePortably;
  kernel(tables_, concentration, out.data());
  return out;
}

bool ClassPolarimetry::FastestIsNotPortable() {
  return polarimetry::FastestKernel() != &polarimetry::ComputePortably;
}

namespace polarimetry {
namespace {

struct PortableOps {
  static void Sqrt(const lanes::LaneTypes<2>::Doubles& x, lanes::LaneTypes<2>::Doubles& out) {
    for (int k = 0; k < 2; ++k) out[k] = std::sqrt(x[k]);
  }
};

}  // namespace

void ComputePortably(const Tables& tables, std::span<const double> concentration,
                     Polarimetry* out) {
  Compute<2, PortableOps>(tables, concentration, out);
}

Kernel FastestKernel() {
#if defined(DSDEVAL_AVX2)
  if (ProcessorHasAvx2()) return &ComputeWithAvx2;
#endif
  return &ComputePortably;
}

}  // namespace polarimetry
}  // namespace dsdeval::physics
