// Numbers as text, as dsdplot's pages and its campaign table show them.
//
// A value that is not finite is written as the result files write it:
// "NaN", "Inf" or "-Inf", so that the page, the table and the file it came
// from say the same thing (a fit without spread is Inf, no fit is NaN).
#ifndef DSDEVAL_BASE_NUMBER_TEXT_H_
#define DSDEVAL_BASE_NUMBER_TEXT_H_

#include <cstdint>
#include <string>

namespace dsdeval {

// "NaN", "Inf" or "-Inf"; for a value that is not finite.
std::string NonFiniteText(double value);

// `value` with `decimals` decimals (printf's rounding), or NonFiniteText().
std::string Fixed(double value, std::int32_t decimals);

// `value` rounded to an integer, halves away from zero, or NonFiniteText().
std::string Rounded(double value);

}  // namespace dsdeval

#endif  // DSDEVAL_BASE_NUMBER_TEXT_H_
