// The scattering of a dsdnc run: the Mie cross sections and the T-matrices
// with their orientation averages of the 20 classes in the six radar bands,
// as dsdnc computes them once per run at the default drop temperature.
//
// Usage: scattering_timer [RUNS]   prints the median CPU time of RUNS
// computations in milliseconds (default 11).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "physics/polarimetry.h"
#include "physics/radar.h"
#include "tables/class_tables.h"

namespace {

double CpuMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
  const dsdeval::ClassTables tables = dsdeval::BuildClassTables();
  std::vector<dsdeval::physics::SizeClass> classes(dsdeval::kClasses);
  for (std::size_t c = 0; c < classes.size(); ++c) {
    classes[c] = {static_cast<double>(tables.dg[c + 1]), static_cast<double>(tables.dg[c + 2]),
                  static_cast<double>(tables.dm[c + 1]), static_cast<double>(tables.dwidth[c + 1]),
                  static_cast<double>(tables.vel[c + 1])};
  }
  std::vector<double> times;
  double check = 0.0;
  for (int r = 0; r < runs; ++r) {
    const double start = CpuMilliseconds();
    const dsdeval::physics::ClassScattering spheres(classes, 10.0);
    const dsdeval::physics::ClassPolarimetry drops(classes, 10.0);
    times.push_back(CpuMilliseconds() - start);
    check += spheres.Backscatter(0, 0) + drops.Drop(5, classes.size() - 1).sigma_hh;
  }
  std::sort(times.begin(), times.end());
  if (!(check > 0.0)) return 1;
  std::printf("%.3f\n", times[times.size() / 2]);
  return 0;
}
