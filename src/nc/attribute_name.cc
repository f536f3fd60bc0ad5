/*
 * Tests a proposed name for its form, then its length, then against the reserved list, and reports
 * the first rule it breaks.
 */
#include "nc/attribute_name.h"

#include <netcdf.h>

#include <algorithm>
#include <array>
#include <string>

namespace dsdeval {

namespace {

// Attributes of HDF5's dimension scales, which netCDF-4 writes itself and
// refuses to take from a user.
constexpr std::array<std::string_view, 4> kLibraryAttributes = {"NAME", "CLASS", "DIMENSION_LIST",
                                                                "REFERENCE_LIST"};

// Explicit ASCII ranges keep the answer independent of the locale, so an accented letter fails.
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

Status CheckAttributeName(std::string_view name) {
  // The empty test must come first, as name[0] needs a byte to read.
  if (name.empty() || !IsLetter(name[0]) ||
      !std::ranges::all_of(name, [](char c) { return IsLetter(c) || IsDigit(c) || c == '_'; })) {
    return Status::Error("needs a NAME of a letter followed by letters, digits and '_'");
  }
  if (name.size() > NC_MAX_NAME) {
    return Status::Error("needs a NAME of at most " + std::to_string(NC_MAX_NAME) + " bytes");
  }
  // Whole names are compared, case included: "CLASS" is refused, "Class" passes.
  if (std::ranges::find(kLibraryAttributes, name) != kLibraryAttributes.end()) {
    return Status::Error("uses a NAME that netCDF keeps for itself");
  }
  return Status::Ok();
}

}  // namespace dsdeval
