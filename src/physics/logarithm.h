// The natural logarithm of many doubles at once.
//
// NaturalLogarithms() writes log(x) of each element: lanes::Log() of
// physics/lane_math.h two elements at a time, to within a few units in the
// last place of a double of the C library's log, far below the rounding of
// the float in which the radar variables are stored; elements that are not
// positive normal numbers take the C library's value.
#ifndef DSDEVAL_PHYSICS_LOGARITHM_H_
#define DSDEVAL_PHYSICS_LOGARITHM_H_

#include <span>

namespace dsdeval::physics {

// out[k] = log(x[k]) for k < x.size(); `out` at least as long as `x`.
void NaturalLogarithms(std::span<const double> x, std::span<double> out);

}  // namespace dsdeval::physics

#endif  // DSDEVAL_PHYSICS_LOGARITHM_H_
