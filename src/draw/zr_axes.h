// The axes of a Z-R panel: rain rate (logarithmic) against reflectivity.
//
// Both axes follow what the panel shows. The rate axis spans the whole
// decades around the rates drawn (at least one decade, at most
// max_decades, counted down from the top; 1-100 mm/h without data). The
// reflectivity axis spans the values drawn and the relations at both ends
// of the rate axis, in round steps, and at least kMinDbzSpan dB: a day of a
// few similar intervals is not drawn as a scatter over the whole panel.
#ifndef DSDEVAL_DRAW_ZR_AXES_H_
#define DSDEVAL_DRAW_ZR_AXES_H_

#include <cstdint>
#include <vector>

#include "draw/scale.h"
#include "physics/zr_relation.h"

namespace dsdplot {

inline constexpr double kMinDbzSpan = 20.0;

struct ZrAxes {
  Range rate;  // mm/h
  Range dbz;
};

// rates and dbz hold the values drawn (the extent of the data); relations
// are the lines drawn across the whole rate axis.
ZrAxes ChooseZrAxes(const std::vector<double>& rates, const std::vector<double>& dbz,
                    const std::vector<dsdeval::physics::ZrRelation>& relations,
                    std::int32_t max_decades);

// The same over a rate axis chosen by the caller.
ZrAxes ZrAxesOver(Range rate, const std::vector<double>& dbz,
                  const std::vector<dsdeval::physics::ZrRelation>& relations);

}  // namespace dsdplot

#endif  // DSDEVAL_DRAW_ZR_AXES_H_
