// The colours of dsdplot's pages, one per thing shown, so that a quantity
// looks the same on the day page, the netCDF day page and the campaign page.
#ifndef DSDEVAL_DRAW_PALETTE_H_
#define DSDEVAL_DRAW_PALETTE_H_

#include <array>
#include <cstddef>
#include <string_view>

namespace dsdplot {

inline constexpr std::string_view kDropColour = "#1f5fbf";        // rain from the drops
inline constexpr std::string_view kOmbrometerColour = "#e07b00";  // rain from the ombrometer
inline constexpr std::string_view kReflectivityColour = "#7b2d8e";
inline constexpr std::string_view kD0Colour = "#2a8a3a";
inline constexpr std::string_view kFitColour = "#d62728";        // the fitted Z-R relation
inline constexpr std::string_view kDayFitColour = kDropColour;   // fits of single days
inline constexpr std::string_view kReferenceColour = "#333333";  // Z = 200 R^1.6
inline constexpr std::string_view kMissingColour = "#c8c8c8";    // minutes without a line
// Minutes logged without drops: the ombrometer's fields only, or the test signal.
inline constexpr std::string_view kOmbrometerOnlyShade = "#ddd0ee";
inline constexpr std::string_view kTestSignalShade = "#f5c2c2";
inline constexpr std::string_view kGridColour = "#e4e4e4";
inline constexpr std::string_view kAxisColour = "#000000";
inline constexpr std::string_view kSubtitleColour = "#555555";

// The minute statuses of the availability bars.
inline constexpr std::string_view kAcceptedColour = "#2a8a3a";
inline constexpr std::string_view kDryColour = "#b9d7ee";
inline constexpr std::string_view kTooFewDropsColour = "#f2c14e";
inline constexpr std::string_view kTestSignalColour = "#d62728";
inline constexpr std::string_view kOmbrometerOnlyColour = "#9467bd";
inline constexpr std::string_view kNoLineColour = "#6e6e6e";
// The same in the order of the status enumeration: no line, ombrometer
// only, dry, too few drops, test signal, accepted.
inline constexpr std::array<std::string_view, 6> kStatusColours{
    kNoLineColour,      kOmbrometerOnlyColour, kDryColour,
    kTooFewDropsColour, kTestSignalColour,     kAcceptedColour};
// Days of a campaign without a file.
inline constexpr std::string_view kNoFileColour = "#ececec";

// The rain rate classes, light to heavy.
inline constexpr std::array<std::string_view, 4> kRateClassColours{"#4c9be8", "#2a8a3a", "#e07b00",
                                                                   "#b2182b"};

}  // namespace dsdplot

#endif  // DSDEVAL_DRAW_PALETTE_H_
