// Fixed-column fields: every value right-aligned in a field of fixed width.
//
// A value whose text needs more than the width shows as that many asterisks,
// so that no field ever widens a line. Fixed-point text is the exactly rounded
// decimal form of the single-precision value (ties to even), always with a
// digit before the point and a point even without decimals ("812."), and a
// minus sign whenever the sign bit is set; NaN shows as "NaN", infinities as
// "Inf" and "-Inf". The text does not depend on the locale.
//
// Each form comes twice: Put* writes the field into exactly `width` bytes at
// `out` and returns the byte after it (for records built in place), Append*
// adds the same bytes to a string.
#ifndef DSDEVAL_REPORT_FIXED_FIELDS_H_
#define DSDEVAL_REPORT_FIXED_FIELDS_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace dsdeval {

// Integer of width w.
char* PutInteger(char* out, std::int32_t value, int width);
void AppendInteger(std::string& out, std::int32_t value, int width);

// Integer of at least two digits (leading zero), width 2.
char* PutTwoDigit(char* out, std::int32_t value);
void AppendTwoDigit(std::string& out, std::int32_t value);

// Fixed-point number of width w with `decimals` digits after the point, in
// one of the layouts of the result files (w.decimals): 8.4, 8.1, 8.0, 7.2,
// 7.1, 6.2, 6.1, 5.2 or 4.1. Any other layout is a fault of the program,
// which it ends with a message.
char* PutFixed(char* out, float value, int width, int decimals);
void AppendFixed(std::string& out, float value, int width, int decimals);

// `count` fixed-point fields of one of those layouts side by side, values[0]
// first.
char* PutFixedFields(char* out, const float* values, int count, int width, int decimals);

// The Z-R coefficient 10^rega in its 4 columns: rounded half away from zero
// to an integer, or "NaN" / "Inf" when it is not finite.
void AppendCoefficient(std::string& out, float coefficient);

// `text` right-aligned in `width` columns, or asterisks when longer.
char* PutRightAligned(char* out, std::string_view text, int width);
void AppendRightAligned(std::string& out, std::string_view text, int width);

}  // namespace dsdeval

#endif  // DSDEVAL_REPORT_FIXED_FIELDS_H_
