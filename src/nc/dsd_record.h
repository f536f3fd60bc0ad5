// The drop size distribution's bulk and radar parameters of every interval
// of a pass, for its netCDF file.
//
// RecordDsd() computes, for every quantity whose entry in the value table
// (nc/quantity_values.h) is a function of an interval's N(D), its values in double precision from
// each interval's mean N(D) as the pass recorded it (the values of drop_number_concentration) and
// the class geometry as the file stores it (FileClasses()), and keeps them as floats. A value the
// interval's N(D) does not define (a diameter without drops, mu of a single class, dBZ of nothing,
// the energy per mm without rain) or one beyond the range of a float is kUndefinedFloat; what is
// truly 0 without drops (the concentration, the energy flux, the attenuation) is 0. The radar
// values are per interval and band, bands side by side in the order of physics::kRadarBands; the
// polarimetric ones (of oblate, canted drops) are undefined without drops.
#ifndef DSDEVAL_NC_DSD_RECORD_H_
#define DSDEVAL_NC_DSD_RECORD_H_

#include <array>
#include <cstddef>
#include <vector>

#include "dayfile/day_file_schema.h"
#include "nc/pass_record.h"
#include "physics/polarimetry.h"
#include "physics/radar.h"
#include "physics/size_class.h"
#include "tables/class_tables.h"

namespace dsdeval {

// The values of each quantity of an interval's N(D), per interval (and
// band, bands side by side), indexed by Quantity; a quantity that is not of
// N(D) holds none.
struct DsdRecord {
  std::array<std::vector<float>, dayfile::kQuantities> values;
  const std::vector<float>& Of(dayfile::Quantity quantity) const {
    return values[static_cast<std::size_t>(quantity)];
  }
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
