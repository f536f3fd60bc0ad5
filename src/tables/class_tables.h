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

namespace dsdeval {

inline constexpr int kClasses = 20;

// The dead-time weights of a column are read in runs of this many rows.
inline constexpr int kDeadTimeLanes = 4;
inline constexpr int kDeadTimeRuns = kClasses / kDeadTimeLanes;

// The columns of the dead-time weights grouped by the leading runs of rows
// that hold their nonzero weights: columns 1..kDeadTimeLastColumn[1] need
// only the first run, the columns after them up to kDeadTimeLastColumn[2]
// the first two, and so on. Every row past a column's runs is zero; the
// build checks this.
inline constexpr std::array<int, kDeadTimeRuns + 1> kDeadTimeLastColumn = {0, 3, 7, 11, 15, 20};
static_assert(kDeadTimeLastColumn[kDeadTimeRuns] == kClasses);

// A per-class table indexed 1..kClasses.
using ClassArray = std::array<float, kClasses + 1>;

struct ClassTables {
  std::array<float, kClasses + 2> dg{};  // class boundaries in mm, 1..21
  ClassArray dm{};                       // mean diameter in mm
  ClassArray dm3{};                      // dm cubed
  ClassArray dm6{};                      // dm to the sixth power
  ClassArray dwidth{};                   // class width in mm
  ClassArray vel{};                      // fall speed of a drop of dm, m/s
  ClassArray rdwvel{};                   // count over one minute -> N(D), 1/(m^3 mm)
  // Dead-time weights: smk[i][j] weighs the drops of class j when the count
  // of class i is corrected. Zero where dm[j] < 0.85 * dm[i].
  std::array<ClassArray, kClasses + 1> smk{};
  // The same weights by column, so that the drops of one class can be
  // weighed into the sums of all classes at once: smkcol[j].weight[i - 1] ==
  // smk[i][j], the 20 classes in one aligned run.
  struct alignas(16) DeadTimeColumn {
    std::array<float, kClasses> weight{};
  };
  std::array<DeadTimeColumn, kClasses + 1> smkcol{};
  float area = 0.0f;  // sampling area of the sensor, m^2
  float tint = 0.0f;  // sampling interval of one minute record, s
};

// The nominal class boundaries in mm, before the 16% reduction.
const std::array<float, kClasses + 2>& NominalBoundaries();

// Builds the tables, every step in single precision in a fixed order.
ClassTables BuildClassTables();

}  // namespace dsdeval

#endif  // DSDEVAL_TABLES_CLASS_TABLES_H_
