// The fixed texts of the result files and of the console, written out as a
// user sees them, for tests that check whole files and dialogues.
#ifndef DSDEVAL_TESTS_SUPPORT_RESULT_TEXTS_H_
#define DSDEVAL_TESTS_SUPPORT_RESULT_TEXTS_H_

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dsdtest {

// The console's question for the raw minute file's name.
constexpr std::string_view kPrompt = " Eingabedatei ?\n";
constexpr std::string_view kNote = "Calculated with 16% diminished drop diameters\n";
constexpr std::string_view kColumnHeader =
    "   Date   Time Time (d) N_tot Nktot  Rainr  Refl    LWC    N_0    D_0 R_sum RR_Omb R_s_O\n";
constexpr std::string_view kSpectrumTitle = " Drop size distribution N(D) for mean diameters\n";
constexpr std::string_view kDiameterLine =
    "   Date   Time Time (d) 0.40 0.54 0.64 0.71 0.79 0.87 1.02 1.18 1.33 1.46 1.64 1.90 2.14 "
    "2.40 2.65 2.93 3.28 3.60 3.94 4.83\n";

// The summary of a pass of `nregen` rain intervals (0 to 9999) of `k`
// minutes whose rain rounds to zero: no sum, no maximum, and no fit of the
// Z-R relation (Z = 1 R^0 over 0 intervals).
inline std::string ZeroRainSummary(int nregen, int k) {
  const auto padded = [](int n, std::size_t width) {
    const std::string digits = std::to_string(n);
    return std::string(width - std::min(width, digits.size()), ' ') + digits;
  };
  return " Number of precip. intervalls:" + padded(nregen, 5) + " (" + padded(k, 2) +
         " min. interv.)\n"
         " Precipitation sum:    0.0 mm\n"
         " Maximum rain rate:    0.0 mm/h\n"
         " Z - R relation: Z =   1 R^ 0.0 (    0 interv.)\n";
}

// The six result files of a raw file with stem `stem`, in the order the
// program writes them: 1-minute intervals (parameters, spectrum, summary),
// then 5-minute intervals.
inline std::vector<std::string> ResultNames(const std::string& stem) {
  std::vector<std::string> names;
  for (const char* k : {"01", "05"}) {
    for (const char* kind : {"t", "d", "s"}) names.push_back(stem + "_c." + k + kind);
  }
  return names;
}

}  // namespace dsdtest

#endif  // DSDEVAL_TESTS_SUPPORT_RESULT_TEXTS_H_
