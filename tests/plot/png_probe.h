// Reading a PNG rendering back into pixels, for the tests.
//
// Decodes the non-interlaced 8-bit RGB and RGBA images that the SVG
// renderer writes, with its own inflate, so the tests need no image library.
#ifndef DSDEVAL_TESTS_PLOT_PNG_PROBE_H_
#define DSDEVAL_TESTS_PLOT_PNG_PROBE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dsdplot_test {

struct Pixels {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> rgba;  // 4 bytes per pixel, rows top to bottom
};

// The image, or nothing when the file is missing or not such a PNG.
std::optional<Pixels> ReadPng(const std::string& path);

// Pixels inside the rectangle [x0, x1) x [y0, y1) whose colour is clearly not
// a grey (white, black and the greys of text, frames and grid lines).
std::int32_t ColouredPixels(const Pixels& image, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                            std::int32_t y1);

}  // namespace dsdplot_test

#endif  // DSDEVAL_TESTS_PLOT_PNG_PROBE_H_
