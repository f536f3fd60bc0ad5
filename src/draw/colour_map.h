// The colour scale of the image panels (drop size distribution, Z-R
// density): perceptually even colours from dark violet at 0 to yellow at 1.
#ifndef DSDEVAL_DRAW_COLOUR_MAP_H_
#define DSDEVAL_DRAW_COLOUR_MAP_H_

#include <string>

namespace dsdplot {

// "#rrggbb" for fraction in [0, 1]; values outside are clamped, NaN is 0.
std::string ImageColour(double fraction);

}  // namespace dsdplot

#endif  // DSDEVAL_DRAW_COLOUR_MAP_H_
