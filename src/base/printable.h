// A byte string made fit for a one-line message.
//
// Printable(text) keeps the printable ASCII characters (0x20 to 0x7e) and
// writes every other byte as \xNN with two lower-case hex digits, so that a
// name holding a carriage return or bytes of another encoding can neither
// garble the terminal nor break the message into lines: "a\rb" shows as
// a\x0db. The backslash is written as \x5c too, so a shown text maps back to
// exactly one byte string ("a\x0db" typed literally shows as a\x5cx0db).
// Quote characters stay as they are: the caller puts the quotes around it.
#ifndef DSDEVAL_BASE_PRINTABLE_H_
#define DSDEVAL_BASE_PRINTABLE_H_

#include <string>
#include <string_view>

namespace dsdeval {

std::string Printable(std::string_view text);

// `text` as Printable() writes it, with '"' also written as \x22, in double
// quotes, so that a quoted text cannot seem to end early.
std::string Quoted(std::string_view text);

}  // namespace dsdeval

#endif  // DSDEVAL_BASE_PRINTABLE_H_
