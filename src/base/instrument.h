// The facts of the instrument and of its day that every module counts with:
// the impact disdrometer sorts drops into 20 size classes, writes one record
// per minute, a day has 1440 minutes, every program evaluates the day in
// passes of 1 and of 5 minutes, and the day files give the scattering in six
// radar bands. Each is defined here and nowhere else, and every module uses
// these names.
#ifndef DSDEVAL_BASE_INSTRUMENT_H_
#define DSDEVAL_BASE_INSTRUMENT_H_

#include <array>
#include <cstdint>

namespace dsdeval {

// Drop size classes of the instrument, numbered 1..kSizeClasses.
inline constexpr int kSizeClasses = 20;

// Minutes of a day, each with at most one record.
inline constexpr std::int32_t kMinutesPerDay = 1440;

// The averaging lengths of the passes, in minutes, in the order run; each
// divides the day.
inline constexpr std::array<std::int32_t, 2> kAveragingLengths = {1, 5};

// Radar bands of the scattering in the day files.
inline constexpr int kRadarBandCount = 6;

}  // namespace dsdeval

#endif  // DSDEVAL_BASE_INSTRUMENT_H_
