// A power law between radar reflectivity and rain rate, Z = a R^b.
//
// Z in mm^6 m^-3, R in mm/h. The default is Z = 200 R^1.6, the relation
// pages draw for comparison. A fit that failed holds NaN in a and b.
#ifndef DSDEVAL_PHYSICS_ZR_RELATION_H_
#define DSDEVAL_PHYSICS_ZR_RELATION_H_

#include <cmath>

namespace dsdeval::physics {

struct ZrRelation {
  double a = 200.0;
  double b = 1.6;
};

// The reflectivity of the relation at rain rate r (mm/h), in dBZ:
// 10 log10 a + 10 b log10 r.
inline double ZrDbz(const ZrRelation& relation, double r) {
  return 10.0 * std::log10(relation.a) + 10.0 * relation.b * std::log10(r);
}

}  // namespace dsdeval::physics

#endif  // DSDEVAL_PHYSICS_ZR_RELATION_H_
