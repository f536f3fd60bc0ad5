/*
 * Picks both ranges of a Z-R panel, the rate first, because the relations are evaluated at its
 * ends to find the reflectivity to show.
 */
#include "draw/zr_axes.h"

#include <cmath>

namespace dsdplot {

using dsdeval::physics::ZrDbz;
using dsdeval::physics::ZrRelation;

ZrAxes ChooseZrAxes(const std::vector<double>& rates, const std::vector<double>& dbz,
                    const std::vector<ZrRelation>& relations, std::int32_t max_decades) {
  return ZrAxesOver(DecadeRange(rates, max_decades, {1.0, 100.0}), dbz, relations);
}

ZrAxes ZrAxesOver(Range rate, const std::vector<double>& dbz,
                  const std::vector<ZrRelation>& relations) {
  ZrAxes axes;
  axes.rate = rate;
  std::vector<double> shown = dbz;
  for (const ZrRelation& relation : relations) {
    // A relation is straight on these axes, so its ends bound it.
    shown.push_back(ZrDbz(relation, axes.rate.lo));
    shown.push_back(ZrDbz(relation, axes.rate.hi));
  }
  axes.dbz = NiceRange(shown, false, {0.0, 60.0});
  if (axes.dbz.hi - axes.dbz.lo < kMinDbzSpan) {
    const double centre = (axes.dbz.lo + axes.dbz.hi) / 2.0;
    // 30 to 40 has centre 35 and becomes 25 to 45.
    axes.dbz =
        NiceRange({centre - kMinDbzSpan / 2.0, centre + kMinDbzSpan / 2.0}, false, {0.0, 60.0});
  }
  return axes;
}

}  // namespace dsdplot
