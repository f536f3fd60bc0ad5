// The page as other programs see it: a well-formed XML document that an SVG
// renderer turns into a picture whose drop size image is not blank. Needs
// xmllint and rsvg-convert; skipped without them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "png_probe.h"
#include "svg_probe.h"
#include "test_files.h"

namespace {

using dsdplot_test::ScratchDir;

bool HaveTool(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

#define SKIP_WITHOUT_TOOLS()                                                           \
  do {                                                                                 \
    if (!HaveTool("xmllint") || !HaveTool("rsvg-convert")) {                           \
      GTEST_SKIP() << "needs xmllint (libxml2-utils) and rsvg-convert (librsvg2-bin)"; \
    }                                                                                  \
  } while (false)

// Coloured pixels inside a plot frame of the page, a few pixels in from its
// border; also returns the frame's area.
std::int32_t ColouredInFrame(const dsdplot_test::Pixels& image, const std::string& svg,
                             const std::string& frame_id, double* area) {
  const dsdplot_test::Box f = dsdplot_test::Frame(svg, frame_id);
  const auto x0 = static_cast<std::int32_t>(std::ceil(f.x)) + 2;
  const auto y0 = static_cast<std::int32_t>(std::ceil(f.y)) + 2;
  const auto x1 = static_cast<std::int32_t>(std::floor(f.x + f.width)) - 2;
  const auto y1 = static_cast<std::int32_t>(std::floor(f.y + f.height)) - 2;
  *area = static_cast<double>(x1 - x0) * static_cast<double>(y1 - y0);
  return dsdplot_test::ColouredPixels(image, x0, y0, x1, y1);
}

// Checks the page with the tools and returns its rendering.
dsdplot_test::Pixels CheckAndRender(const std::string& svg_file, const std::string& png_file) {
  EXPECT_EQ(Shell("xmllint --noout " + Quoted(svg_file)), 0) << "not well-formed";
  EXPECT_EQ(Shell("rsvg-convert -o " + Quoted(png_file) + " " + Quoted(svg_file)), 0);
  const std::optional<dsdplot_test::Pixels> image = dsdplot_test::ReadPng(png_file);
  EXPECT_TRUE(image.has_value()) << "no readable PNG";
  return image.value_or(dsdplot_test::Pixels{});
}

TEST(RenderTest, FixturePageRendersWithItsCellsAndLines) {
  SKIP_WITHOUT_TOOLS();
  ScratchDir dir;
  const std::string t = dir.CopyPass("fixture_c.01");
  ASSERT_EQ(Shell(Quoted(DSDPLOT_EXE) + " " + Quoted(t) + " >/dev/null"), 0);
  const std::string svg_file = dir.File("fixture_c.01.svg");
  const dsdplot_test::Pixels image = CheckAndRender(svg_file, dir.File("page.png"));
  ASSERT_GT(image.width, 0);
  EXPECT_EQ(image.width, 1200);
  EXPECT_EQ(image.height, 1530);
  const std::string svg = dsdplot_test::ReadText(svg_file);
  double area = 0.0;
  EXPECT_GT(ColouredInFrame(image, svg, "frame-dsd", &area), 0);
  EXPECT_GT(ColouredInFrame(image, svg, "frame-rain", &area), 0);
  EXPECT_GT(ColouredInFrame(image, svg, "frame-zr", &area), 0);
}

// The probe itself: an empty day has no colour in its image panel.
TEST(RenderTest, EmptyDayLeavesTheImagePanelBlank) {
  SKIP_WITHOUT_TOOLS();
  ScratchDir dir;
  const std::string t = dir.CopyPass("empty_c.05");
  ASSERT_EQ(Shell(Quoted(DSDPLOT_EXE) + " " + Quoted(t) + " >/dev/null"), 0);
  const std::string svg_file = dir.File("empty_c.05.svg");
  const dsdplot_test::Pixels image = CheckAndRender(svg_file, dir.File("page.png"));
  ASSERT_GT(image.width, 0);
  double area = 0.0;
  EXPECT_EQ(ColouredInFrame(image, dsdplot_test::ReadText(svg_file), "frame-dsd", &area), 0);
}

// File names are shown in the title: bytes that are no XML characters
// (U+FFFF, an overlong form, a control) must not break the document.
TEST(RenderTest, PageForOddFileNamesIsWellFormed) {
  SKIP_WITHOUT_TOOLS();
  ScratchDir dir;
  const std::string stem = "odd\xef\xbf\xbf\xe0\x80\x80\x01\xe2\x89\xa5_c.01";
  for (const char letter : std::string("tds")) {
    std::filesystem::copy_file(dsdplot_test::DataFile(std::string("fixture_c.01") + letter),
                               dir.File(stem + letter));
  }
  ASSERT_EQ(Shell(Quoted(DSDPLOT_EXE) + " " + Quoted(dir.File(stem + "t")) + " >/dev/null"), 0);
  EXPECT_EQ(Shell("xmllint --noout " + Quoted(dir.File(stem + ".svg"))), 0) << "not well-formed";
}

// The example day of the repository, evaluated by dsdeval and drawn.
TEST(RenderTest, ExampleDayPage) {
  if (!std::filesystem::exists(DSDPLOT_EXAMPLE_DAY)) {
    GTEST_SKIP() << "examples/day.dsd is not there yet";
  }
#ifndef DSDEVAL_EXE
  GTEST_SKIP() << "dsdeval is not part of this build";
#else
  SKIP_WITHOUT_TOOLS();
  ScratchDir dir;
  std::filesystem::copy_file(DSDPLOT_EXAMPLE_DAY, dir.path() / "day.dsd");
  ASSERT_EQ(Shell("cd " + Quoted(dir.path().string()) + " && echo day.dsd | " +
                  Quoted(DSDEVAL_EXE) + " >/dev/null"),
            0);
  ASSERT_TRUE(std::filesystem::exists(dir.File("day_c.01t")));
  const std::string out = dir.File("stdout.txt");
  ASSERT_EQ(Shell(Quoted(DSDPLOT_EXE) + " " + Quoted(dir.File("day_c.01t")) + " >" + Quoted(out)),
            0);
  EXPECT_EQ(dsdplot_test::ReadText(out), dir.File("day_c.01.svg") + "\n");
  const std::string svg_file = dir.File("day_c.01.svg");
  const dsdplot_test::Pixels image = CheckAndRender(svg_file, dir.File("day.png"));
  ASSERT_GT(image.width, 0);
  double area = 0.0;
  const std::int32_t coloured =
      ColouredInFrame(image, dsdplot_test::ReadText(svg_file), "frame-dsd", &area);
  EXPECT_GT(static_cast<double>(coloured), 0.005 * area) << coloured << " of " << area;
#endif
}

}  // namespace
