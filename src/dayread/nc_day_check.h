// What a day read from a netCDF file must satisfy before it is drawn.
//
// CheckNcDay() holds a day to what the pages rely on: a valid date, an
// averaging length of 1 or 5 minutes, every quantity the content holds
// with as many values as the schema's dimensions give it (and none that it
// does not hold), diameter classes with finite, increasing bounds, and minutes
// of each status that are counts of the interval's minutes and add up to
// its length. Series values are numbers or NaN (not known): the reader
// turns fill values and infinities into NaN. The reading process checks the day
// before handing it on and the drawing process checks it again on receipt,
// so neither trusts bytes the other could not vouch for.
#ifndef DSDEVAL_DAYREAD_NC_DAY_CHECK_H_
#define DSDEVAL_DAYREAD_NC_DAY_CHECK_H_

#include <cstddef>
#include <string>

#include "base/status.h"
#include "dayfile/day_file_schema.h"
#include "dayread/nc_reader.h"

namespace dsdplot {

// The longest station text a day may carry: the longest name a file may
// hold and the three coordinates, each ", ", a variable name and a number
// of at most 64 characters.
inline constexpr std::size_t kMostStationBytes =
    dsdeval::dayfile::kMostTextBytes + std::size_t{3} * 128;

// "cannot read 'FILE': reason", the one failure of reading a day file; FILE
// with its bytes made printable.
dsdeval::Status NcReadError(const std::string& file, const std::string& reason);

// The number of values a variable holds in a day of `intervals` intervals.
std::size_t ValueCount(const dsdeval::dayfile::Variable& variable, std::size_t intervals);

dsdeval::Status CheckNcDay(
    const NcDay& day, NcContent content,
    const dsdeval::dayfile::Schema& schema = dsdeval::dayfile::DayFileSchema());

}  // namespace dsdplot

#endif  // DSDEVAL_DAYREAD_NC_DAY_CHECK_H_
