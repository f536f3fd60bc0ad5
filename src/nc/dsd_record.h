// The drop size distribution's bulk and radar parameters of every interval
// of a pass, for its netCDF file.
//
// RecordDsd() computes them in double precision from each interval's mean
// N(D) as the pass recorded it (the values of drop_number_concentration)
// and the class geometry as the file stores it (FileClasses()), and keeps
// them as floats. A value the interval's N(D) does not define (a diameter
// without drops, mu of a single class, dBZ of nothing, the energy per mm
// without rain) or one beyond the range of a float is kUndefinedFloat;
// what is truly 0 without drops (the concentration, the energy flux, the
// attenuation) is 0. The radar values are per interval and band, bands
// side by side in the order of physics::kRadarBands; the polarimetric ones
// (of oblate, canted drops) are undefined without drops.
#ifndef DSDEVAL_NC_DSD_RECORD_H_
#define DSDEVAL_NC_DSD_RECORD_H_

#include <vector>

#include "nc/pass_record.h"
#include "physics/polarimetry.h"
#include "physics/radar.h"
#include "physics/size_class.h"
#include "tables/class_tables.h"

namespace dsdeval {

struct DsdRecord {
  std::vector<float> nt;                     // m-3
  std::vector<float> dm;                     // mm
  std::vector<float> sigma_m;                // mm
  std::vector<float> nw;                     // m-3 mm-1
  std::vector<float> mu;                     // 1
  std::vector<float> lambda;                 // mm-1
  std::vector<float> d50;                    // mm
  std::vector<float> dmax;                   // mm
  std::vector<float> kinetic_energy_flux;    // J m-2 h-1
  std::vector<float> kinetic_energy_per_mm;  // J m-2 mm-1
  std::vector<float> reflectivity;           // dBZ, interval x band
  std::vector<float> specific_attenuation;   // dB km-1, interval x band
  // Interval x band, as physics::Polarimetry names them.
  std::vector<float> reflectivity_h;                     // dBZ
  std::vector<float> differential_reflectivity;          // dB
  std::vector<float> specific_differential_phase;        // deg km-1
  std::vector<float> specific_attenuation_h;             // dB km-1
  std::vector<float> specific_differential_attenuation;  // dB km-1
  std::vector<float> copolar_correlation;                // 1
  std::vector<float> backscatter_differential_phase;     // degree
  std::vector<float> linear_depolarization_ratio;        // dB
};

// The scattering of the file's classes in every radar band at one drop
// temperature, by spheres (Mie) and by oblate, canted drops (T-matrix),
// computed once for all the days of a run.
struct BandScattering {
  BandScattering(const std::vector<physics::SizeClass>& classes, double temperature_c)
      : spheres(classes, temperature_c), drops(classes, temperature_c) {}
  physics::ClassScattering spheres;
  physics::ClassPolarimetry drops;
};

// The 20 classes with the diameters, widths and fall speeds a day file
// stores for them.
std::vector<physics::SizeClass> FileClasses(const ClassTables& tables);

DsdRecord RecordDsd(const PassRecord& pass, const std::vector<physics::SizeClass>& classes,
                    const BandScattering& scattering);

}  // namespace dsdeval

#endif  // DSDEVAL_NC_DSD_RECORD_H_
