// Geometry of the disdrometer's 20 drop-size classes.
//
// BuildClassTables() fills every entry once at the start of a run; afterwards
// the tables are only read. All diameters are used 16% smaller than the
// nominal class boundaries (the first 20 of the 21 boundaries are reduced, the
// last keeps its nominal value). Classes are numbered 1..20 and boundaries
// 1..21, so element 0 of every table is unused.
#ifndef DSDEVAL_TABLES_CLASS_TABLES_H_
#define DSDEVAL_TABLES_CLASS_TABLES_H_

#include <array>

#include "base/instrument.h"

namespace dsdeval {

// A per-class table indexed 1..kSizeClasses.
using ClassArray = std::array<float, kSizeClasses + 1>;

struct ClassTables {
  float area = 0.0f;                         // sampling area of the sensor, m^2
  float tint = 0.0f;                         // sampling interval of one minute record, s
  std::array<float, kSizeClasses + 2> dg{};  // class boundaries in mm, 1..21
  ClassArray dm{};                           // mean diameter in mm
  ClassArray dm3{};                          // dm cubed
  ClassArray dm6{};                          // dm to the sixth power
  ClassArray dwidth{};                       // class width in mm
  ClassArray vel{};                          // fall speed of a drop of dm, m/s
  ClassArray rdwvel{};                       // count over one minute -> N(D), 1/(m^3 mm)
  // Dead-time weights: smk[i][j] weighs the drops of class j when the count
  // of class i is corrected. Zero where dm[j] < 0.85 * dm[i].
  std::array<ClassArray, kSizeClasses + 1> smk{};
};

// The nominal class boundaries in mm, before the 16% reduction.
const std::array<float, kSizeClasses + 2>& NominalBoundaries();

// Builds the tables, every step in single precision in a fixed order.
ClassTables BuildClassTables();

}  // namespace dsdeval

#endif  // DSDEVAL_TABLES_CLASS_TABLES_H_
