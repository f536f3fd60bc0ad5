// Synthetic minute lines for the micro-benchmarks: full-form lines of a
// rainy day, with the field widths and count spectra of real records, made
// by a fixed linear congruential generator so that every run sees the same
// bytes.
#ifndef DSDEVAL_BENCH_BENCH_LINES_H_
#define DSDEVAL_BENCH_BENCH_LINES_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace dsdeval::bench {

// `count` minute lines, the clock running from 00:00 and around the day,
// each ending in a carriage return (the line feed is the caller's).
inline std::vector<std::string> MinuteLines(int count) {
  std::uint32_t state = 12345;
  auto next = [&state](std::uint32_t range) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % range;
  };
  std::vector<std::string> lines;
  lines.reserve(static_cast<std::size_t>(count));
  for (int n = 0; n < count; ++n) {
    const int minute = n % 1440;
    char text[160];
    int used = std::snprintf(text, sizeof text, "%2d %2d %3u %4u %3u -100", minute / 60,
                             minute % 60, 20 + next(40), 100 + next(50), next(60));
    // Counts falling off towards the large classes, as in rain.
    std::uint32_t scale = 40 + next(80);
    for (int i = 0; i < 20; ++i) {
      const std::uint32_t drops = scale == 0 ? 0 : next(scale + 1);
      used +=
          std::snprintf(text + used, sizeof text - static_cast<std::size_t>(used), " %3u", drops);
      scale = scale * 3 / 4;
    }
    lines.emplace_back(text, static_cast<std::size_t>(used));
    lines.back() += '\r';
  }
  return lines;
}

}  // namespace dsdeval::bench

#endif  // DSDEVAL_BENCH_BENCH_LINES_H_
