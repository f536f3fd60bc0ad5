// The fixed header texts of the result files, written out as a user sees
// them, for tests that check whole files.
#ifndef DSDEVAL_TESTS_SUPPORT_RESULT_TEXTS_H_
#define DSDEVAL_TESTS_SUPPORT_RESULT_TEXTS_H_

#include <string>
#include <string_view>
#include <vector>

namespace dsdtest {

constexpr std::string_view kNote = "Calculated with 16% diminished drop diameters\n";
constexpr std::string_view kColumnHeader =
    "   Date   Time Time (d) N_tot Nktot  Rainr  Refl    LWC    N_0    D_0 R_sum RR_Omb R_s_O\n";
constexpr std::string_view kSpectrumTitle = " Drop size distribution N(D) for mean diameters\n";
constexpr std::string_view kDiameterLine =
    "   Date   Time Time (d) 0.40 0.54 0.64 0.71 0.79 0.87 1.02 1.18 1.33 1.46 1.64 1.90 2.14 "
    "2.40 2.65 2.93 3.28 3.60 3.94 4.83\n";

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
