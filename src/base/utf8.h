// Text that must be valid UTF-8, as every text in a netCDF file must be.
//
// Well-formed UTF-8 is what the Unicode Standard's table of well-formed byte
// sequences allows: no overlong form, no surrogate (U+D800..U+DFFF), nothing
// above U+10FFFF, no lone or missing continuation byte. Noncharacters such
// as U+FFFF and U+FDD0 are well-formed and kept: the standard allows them in
// text that is interchanged, and every UTF-8 decoder reads them.
//
// Utf8Problem() finds the first byte of a text given by a user that no day
// file may hold: the start of an ill-formed sequence, or a control
// character (U+0000..U+001F, U+007F..U+009F), which would break a line or
// a terminal where a reader shows the text. ValidUtf8() makes a text taken
// from a file or a file name fit to store: each maximal ill-formed subpart
// becomes one U+FFFD REPLACEMENT CHARACTER, the practice the standard
// recommends (and Python's "replace", ICU and browsers follow), so that the
// rest of the text stays as it was.
#ifndef DSDEVAL_BASE_UTF8_H_
#define DSDEVAL_BASE_UTF8_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace dsdeval {

struct Utf8Problem {
  enum class Kind { kIllFormed, kControl };
  Kind kind;
  std::size_t offset;  // of the first byte of the sequence, from 0
};

// The first problem of `text`; none when it is well-formed UTF-8 without a
// control character.
std::optional<Utf8Problem> FindUtf8Problem(std::string_view text);

// `text` with every maximal ill-formed subpart replaced by U+FFFD.
std::string ValidUtf8(std::string_view text);

}  // namespace dsdeval

#endif  // DSDEVAL_BASE_UTF8_H_
