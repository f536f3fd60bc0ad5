// The lane code that both polarimetry kernels (physics/polarimetry_kernel.h)
// are built from, in kWidth lanes of doubles, given the one operation whose
// fast form depends on the processor (Ops::Sqrt).
//
// Everything here is inlined into the kernel that uses it, so that each
// kernel is compiled for the processor it is meant for.
#ifndef DSDEVAL_PHYSICS_POLARIMETRY_LANES_H_
#define DSDEVAL_PHYSICS_POLARIMETRY_LANES_H_

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <numbers>
#include <optional>
#include <span>

#include "physics/lane_math.h"
#include "physics/polarimetry.h"
#include "physics/polarimetry_kernel.h"

namespace dsdeval::physics::polarimetry {

inline constexpr double kPi = std::numbers::pi;
inline constexpr double kDegree = kPi / 180.0;
// 10 log10(e): dB of a power that decays as exp(-sigma_ext N s).
inline constexpr double kDecibelsPerNeper = 10.0 * std::numbers::log10e;

// Classes whose weights are gathered before they are added.
inline constexpr std::size_t kBlock = 32;
// Runs of lanes whose sums stay in registers over a block of classes.
inline constexpr std::size_t kRunsAtOnce = 14;

// The sums of the values of the classes `with_drops` times their `weights`
// into sum (into zeros for the `first` block of classes), kRunsAtOnce runs
// of kWidth lanes at a time. Each lane adds the classes in their order, each
// product formed first: the sum a scalar loop over the classes would form.
template <int kWidth>
[[gnu::always_inline]] inline void AddClasses(const Tables& tables,
                                              std::span<const std::size_t> with_drops,
                                              std::span<const double> weights, bool first,
                                              double* sum) {
  using Doubles = typename lanes::LaneTypes<kWidth>::Doubles;
  constexpr std::size_t kRuns = kClassValues / kWidth;
  static_assert(kRuns % kRunsAtOnce == 0);
  for (std::size_t run = 0; run < kRuns; run += kRunsAtOnce) {
    double* part = sum + run * kWidth;
    std::array<Doubles, kRunsAtOnce> s;
    for (std::size_t r = 0; r < kRunsAtOnce; ++r) {
      if (first) {
        s[r] = Doubles{};
      } else {
        lanes::Load(part + r * kWidth, s[r]);
      }
    }
    for (std::size_t j = 0; j < with_drops.size(); ++j) {
      const double* values =
          std::assume_aligned<32>(tables.classes[with_drops[j]].value.data()) + run * kWidth;
      const double w = weights[j];
      for (std::size_t r = 0; r < kRunsAtOnce; ++r) {
        Doubles v;
        lanes::Load(values + r * kWidth, v);
        s[r] = s[r] + v * w;
      }
    }
    for (std::size_t r = 0; r < kRunsAtOnce; ++r) lanes::Store(s[r], part + r * kWidth);
  }
}

// The variables in lanes of bands, and in which lanes each is defined.
enum Variable : std::size_t {
  kReflectivityH,
  kDifferentialReflectivity,
  kSpecificDifferentialPhase,
  kSpecificAttenuationH,
  kSpecificDifferentialAttenuation,
  kCopolarCorrelation,
  kBackscatterDifferentialPhase,
  kLinearDepolarizationRatio,
  kVariableCount
};
struct BandValues {
  std::array<std::array<double, kBandLanes>, kVariableCount> value;
  std::array<std::array<std::uint64_t, kBandLanes>, kVariableCount> defined;
};

// 1 in the lanes of the bands, 0 in the padding.
inline constexpr std::array<double, kBandLanes> kBandLane = {1, 1, 1, 1, 1, 1, 0, 0};

// The variables of the kWidth bands from `band` on, from the sums.
template <int kWidth, typename Ops>
[[gnu::always_inline]] inline void Finish(const BandFactors& factors, const double* sum,
                                          std::size_t band, BandValues& out) {
  using Doubles = typename lanes::LaneTypes<kWidth>::Doubles;
  using Bits = typename lanes::LaneTypes<kWidth>::Bits;
  const auto term = [sum, band](Term t, Doubles& v) {
    lanes::Load(sum + t * kRadarBandCount + band, v);
  };
  Doubles hh;
  Doubles vv;
  Doubles vh;
  Doubles hh_vv_re;
  Doubles hh_vv_im;
  Doubles forward_hh_re;
  Doubles forward_hh_im;
  Doubles forward_vv_re;
  Doubles forward_vv_im;
  term(kHh, hh);
  term(kVv, vv);
  term(kVh, vh);
  term(kHhVvReal, hh_vv_re);
  term(kHhVvImaginary, hh_vv_im);
  term(kForwardHhReal, forward_hh_re);
  term(kForwardHhImaginary, forward_hh_im);
  term(kForwardVvReal, forward_vv_re);
  term(kForwardVvImaginary, forward_vv_im);
  Doubles is_band;
  Doubles reflectivity;
  Doubles differential_phase;
  Doubles attenuation;
  lanes::Load(kBandLane.data() + band, is_band);
  lanes::Load(factors.reflectivity.data() + band, reflectivity);
  lanes::Load(factors.differential_phase.data() + band, differential_phase);
  lanes::Load(factors.attenuation.data() + band, attenuation);
  const auto defined = [&out, band](Variable variable, const Bits& mask) {
    lanes::Store(mask, out.defined[variable].data() + band);
  };
  const auto value = [&out, band](Variable variable, const Doubles& v) {
    lanes::Store(v, out.value[variable].data() + band);
  };
  const Doubles zero{};
  const Doubles one = zero + 1.0;
  const auto bands = __builtin_bit_cast(Bits, is_band != 0.0);
  const auto hh_positive = __builtin_bit_cast(Bits, hh > 0.0) & bands;
  const auto vv_positive = __builtin_bit_cast(Bits, vv > 0.0);
  const Bits ratio = hh_positive & vv_positive;
  const Bits depolarization = __builtin_bit_cast(Bits, vh > 0.0) & hh_positive;
  const Bits hh_vv =
      (__builtin_bit_cast(Bits, hh_vv_re != 0.0) | __builtin_bit_cast(Bits, hh_vv_im != 0.0)) &
      bands;
  // The three logarithms, of 1 where a variable is undefined; <|S|^2> =
  // sigma / (4 pi).
  Doubles z_h;
  Doubles z_dr;
  Doubles ldr;
  lanes::Select(hh_positive, reflectivity * hh, one, z_h);
  lanes::Select(ratio, hh / vv, one, z_dr);
  lanes::Select(depolarization, vh / (hh / (4.0 * kPi)), one, ldr);
  lanes::Log<kWidth>(z_h, z_h);
  lanes::Log<kWidth>(z_dr, z_dr);
  lanes::Log<kWidth>(ldr, ldr);
  value(kReflectivityH, kDecibelsPerNeper * z_h);
  defined(kReflectivityH, hh_positive);
  value(kDifferentialReflectivity, kDecibelsPerNeper * z_dr);
  defined(kDifferentialReflectivity, ratio);
  value(kLinearDepolarizationRatio, kDecibelsPerNeper * ldr);
  defined(kLinearDepolarizationRatio, depolarization);
  // |sum <S_hh S_vv*>|^2 over sum <|S_hh|^2> sum <|S_vv|^2>.
  Doubles rho = (hh_vv_re * hh_vv_re + hh_vv_im * hh_vv_im) / (hh * vv / (16.0 * kPi * kPi));
  Ops::Sqrt(rho, rho);
  value(kCopolarCorrelation, rho);
  defined(kCopolarCorrelation, ratio);
  // mm * mm m-3 = 1e-6 m-1 = 1e-3 km-1.
  value(kSpecificDifferentialPhase, differential_phase * (forward_hh_re - forward_vv_re));
  defined(kSpecificDifferentialPhase, bands);
  value(kSpecificAttenuationH, attenuation * forward_hh_im);
  defined(kSpecificAttenuationH, bands);
  value(kSpecificDifferentialAttenuation, attenuation * (forward_hh_im - forward_vv_im));
  defined(kSpecificDifferentialAttenuation, bands);
  // The phase of the copolar product, of (1, 0) where it is zero.
  Doubles y;
  Doubles x;
  lanes::Select(hh_vv, hh_vv_im, zero, y);
  lanes::Select(hh_vv, hh_vv_re, one, x);
  Doubles delta;
  lanes::ArcTangent<kWidth>(y, x, delta);
  value(kBackscatterDifferentialPhase, delta / kDegree);
  defined(kBackscatterDifferentialPhase, hh_vv);
}

inline std::optional<double> Defined(const BandValues& v, Variable variable, std::size_t band) {
  if (v.defined[variable][band] == 0) return std::nullopt;
  return v.value[variable][band];
}

template <int kWidth, typename Ops>
[[gnu::always_inline]] inline void Compute(const Tables& tables,
                                           std::span<const double> concentration,
                                           Polarimetry* out) {
  const std::size_t count = std::min(tables.widths.size(), concentration.size());
  // sum of each drop value times N dD, in the order of ClassValues: sigma
  // in mm2 m-3, <|S_vh|^2> and <S_hh S_vv*> in mm2 m-3, S(0) in mm m-3.
  alignas(32) std::array<double, kClassValues> sum;
  bool drops = false;
  for (std::size_t start = 0; start < count; start += kBlock) {
    // N dD of the block's classes with drops, and which they are.
    std::array<double, kBlock> weights;
    std::array<std::size_t, kBlock> with_drops;
    std::size_t filled = 0;
    for (std::size_t i = start; i < std::min(count, start + kBlock); ++i) {
      const double n = concentration[i] * tables.widths[i];
      if (n == 0.0) continue;
      weights[filled] = n;
      with_drops[filled++] = i;
    }
    drops = drops || filled > 0;
    AddClasses<kWidth>(tables, std::span(with_drops).first(filled),
                       std::span(weights).first(filled), start == 0, sum.data());
  }
  if (!drops) {
    for (std::size_t band = 0; band < kRadarBandCount; ++band) out[band] = Polarimetry{};
    return;
  }
  BandValues v;
  for (std::size_t band = 0; band < kRadarBandCount; band += kWidth) {
    Finish<kWidth, Ops>(tables.bands, sum.data(), band, v);
  }
  for (std::size_t band = 0; band < kRadarBandCount; ++band) {
    out[band] = {Defined(v, kReflectivityH, band),
                 Defined(v, kDifferentialReflectivity, band),
                 Defined(v, kSpecificDifferentialPhase, band),
                 Defined(v, kSpecificAttenuationH, band),
                 Defined(v, kSpecificDifferentialAttenuation, band),
                 Defined(v, kCopolarCorrelation, band),
                 Defined(v, kBackscatterDifferentialPhase, band),
                 Defined(v, kLinearDepolarizationRatio, band)};
  }
}

}  // namespace dsdeval::physics::polarimetry

#endif  // DSDEVAL_PHYSICS_POLARIMETRY_LANES_H_
