// The scattering of a dsdnc run: the Mie cross sections and the T-matrices
// with their orientation averages of the 20 classes in the six radar bands,
// as dsdnc computes them once per run at the default drop temperature; and
// what the variables of one interval then cost, the sphere variables
// against the polarimetric ones.
//
// Usage: scattering_timer [RUNS]   prints the median CPU time of RUNS
//                                  computations in milliseconds (default 11)
//        scattering_timer --per-interval [RUNS]
//                                  prints the median CPU time in nanoseconds
//                                  of one interval's variables in the six
//                                  bands, the sphere variables (reflectivity
//                                  and specific attenuation) and the eight
//                                  polarimetric ones, of RUNS batches
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "physics/polarimetry.h"
#include "physics/radar.h"
#include "tables/class_tables.h"

namespace {

using dsdeval::physics::ClassPolarimetry;
using dsdeval::physics::ClassScattering;
using dsdeval::physics::kRadarBands;
using dsdeval::physics::SizeClass;

// The processor time this process has used, in nanoseconds.
double CpuNanoseconds() {
  return static_cast<double>(std::clock()) * (1e9 / static_cast<double>(CLOCKS_PER_SEC));
}

double Median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

std::vector<SizeClass> FileClasses() {
  const dsdeval::ClassTables tables = dsdeval::BuildClassTables();
  std::vector<SizeClass> classes(dsdeval::kSizeClasses);
  for (std::size_t c = 0; c < classes.size(); ++c) {
    classes[c] = {static_cast<double>(tables.dg[c + 1]), static_cast<double>(tables.dg[c + 2]),
                  static_cast<double>(tables.dm[c + 1]), static_cast<double>(tables.dwidth[c + 1]),
                  static_cast<double>(tables.vel[c + 1])};
  }
  return classes;
}

int RunScattering(int runs, const std::vector<SizeClass>& classes) {
  std::vector<double> times;
  double check = 0.0;
  for (int r = 0; r < runs; ++r) {
    const double start = CpuNanoseconds();
    const ClassScattering spheres(classes, 10.0);
    const ClassPolarimetry drops(classes, 10.0);
    times.push_back((CpuNanoseconds() - start) * 1e-6);
    check += spheres.Backscatter(0, 0) + drops.Drop(5, classes.size() - 1).sigma_hh;
  }
  if (!(check > 0.0)) return 1;
  std::printf("%.3f\n", Median(times));
  return 0;
}

// Spectra of rain from drizzle to a downpour: exponential N(D) = N0
// exp(-Lambda D) with Lambda from 4 down to 1.5 mm-1, the classes beyond
// a largest drop empty, as in the intervals of a day.
std::vector<std::vector<double>> RainSpectra(const std::vector<SizeClass>& classes) {
  std::vector<std::vector<double>> spectra;
  for (int k = 0; k < 16; ++k) {
    const double lambda = 4.0 - 2.5 * k / 15.0;
    const double largest = 1.5 + 4.0 * k / 15.0;
    std::vector<double> n(classes.size(), 0.0);
    for (std::size_t c = 0; c < classes.size(); ++c) {
      if (classes[c].diameter_mm <= largest)
        n[c] = 8000.0 * std::exp(-lambda * classes[c].diameter_mm);
    }
    spectra.push_back(std::move(n));
  }
  return spectra;
}

int RunPerInterval(int runs, const std::vector<SizeClass>& classes) {
  const ClassScattering spheres(classes, 10.0);
  const ClassPolarimetry drops(classes, 10.0);
  const std::vector<std::vector<double>> spectra = RainSpectra(classes);
  constexpr int kRepeats = 2000;
  const double intervals = static_cast<double>(kRepeats) * static_cast<double>(spectra.size());
  std::vector<double> sphere_times;
  std::vector<double> polar_times;
  double check = 0.0;
  for (int r = 0; r < runs; ++r) {
    double start = CpuNanoseconds();
    for (int repeat = 0; repeat < kRepeats; ++repeat) {
      for (const std::vector<double>& n : spectra) {
        for (std::size_t b = 0; b < kRadarBands.size(); ++b) {
          check += spheres.Reflectivity(b, n).value_or(0.0) + spheres.SpecificAttenuation(b, n);
        }
      }
    }
    sphere_times.push_back((CpuNanoseconds() - start) / intervals);
    start = CpuNanoseconds();
    for (int repeat = 0; repeat < kRepeats; ++repeat) {
      for (const std::vector<double>& n : spectra) {
        // All bands at once, as dsdnc computes them.
        for (const dsdeval::physics::Polarimetry& p : drops.Compute(n)) {
          check +=
              p.reflectivity_h.value_or(0.0) + p.differential_reflectivity.value_or(0.0) +
              p.specific_differential_phase.value_or(0.0) + p.specific_attenuation_h.value_or(0.0) +
              p.specific_differential_attenuation.value_or(0.0) +
              p.copolar_correlation.value_or(0.0) + p.backscatter_differential_phase.value_or(0.0) +
              p.linear_depolarization_ratio.value_or(0.0);
        }
      }
    }
    polar_times.push_back((CpuNanoseconds() - start) / intervals);
  }
  if (!std::isfinite(check)) return 1;
  std::printf("%.1f %.1f\n", Median(sphere_times), Median(polar_times));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool per_interval = argc > 1 && std::strcmp(argv[1], "--per-interval") == 0;
  const int first = per_interval ? 2 : 1;
  const int runs = argc > first ? std::max(1, std::atoi(argv[first])) : 11;
  const std::vector<SizeClass> classes = FileClasses();
  return per_interval ? RunPerInterval(runs, classes) : RunScattering(runs, classes);
}
