// Numbers as dsdplot's pages and its campaign table show them.
//
// A value that is not finite is written as the result files write it:
// "NaN", "Inf" or "-Inf", so that the page, the table and the file it came
// from say the same thing (a fit without spread is Inf, no fit is NaN).
#ifndef DSDEVAL_DRAW_FORMATTERS_H_
#define DSDEVAL_DRAW_FORMATTERS_H_

#include <cstdint>
#include <string>

namespace dsdplot {

// "NaN", "Inf" or "-Inf"; for a value that is not finite.
std::string NonFiniteText(double value);

// `value` with `decimals` decimals (printf's rounding), or NonFiniteText().
std::string Fixed(double value, std::int32_t decimals);

// `value` rounded to an integer, halves away from zero, or NonFiniteText().
std::string Rounded(double value);

}  // namespace dsdplot

#endif  // DSDEVAL_DRAW_FORMATTERS_H_
