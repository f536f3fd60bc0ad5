// The natural logarithm of many doubles at once.
//
// NaturalLogarithms() writes log(x) of each element, to within a few units
// in the last place of a double of the C library's log: far below the
// rounding of the float in which the radar variables are stored. Written
// for the compiler to vectorise (no call and no branch per element): the
// exponent and mantissa x = 2^e m with m in [sqrt(1/2), sqrt(2)) from the
// bits, then log m = 2 atanh(s), s = (m - 1) / (m + 1), by its series to
// s^23, whose first omitted term is below 1e-18 of log m. Elements that are
// not positive normal numbers (0, subnormals, infinities, NaN) take the
// C library's value.
#ifndef DSDEVAL_PHYSICS_LOGARITHM_H_
#define DSDEVAL_PHYSICS_LOGARITHM_H_

#include <span>

namespace dsdeval::physics {

// out[k] = log(x[k]) for k < x.size(); `out` at least as long as `x`.
void NaturalLogarithms(std::span<const double> x, std::span<double> out);

}  // namespace dsdeval::physics

#endif  // DSDEVAL_PHYSICS_LOGARITHM_H_
