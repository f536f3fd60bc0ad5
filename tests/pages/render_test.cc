// The page as other programs see it: a well-formed XML document that an SVG
// renderer turns into a picture whose drop size image is not blank. Needs
// xmllint and rsvg-convert; skipped without them.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "png_probe.h"
#include "support/files.h"
#include "support/process.h"
#include "support/programs.h"
#include "svg_probe.h"
#include "test_files.h"

namespace {

using dsdtest::TempDir;

// The exit status of `program` run with `args`.
int ExitStatusOf(const std::string& program, const std::vector<std::string>& args) {
  dsdtest::Command command;
  command.program = program;
  command.args = args;
  return dsdtest::RunProcess(command).exit_status;
}

#define SKIP_WITHOUT_TOOLS()                             \
  do {                                                   \
    DSDTEST_NEED_CLIENT("xmllint", "libxml2-utils");     \
    DSDTEST_NEED_CLIENT("rsvg-convert", "librsvg2-bin"); \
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
  EXPECT_EQ(ExitStatusOf("xmllint", {"--noout", svg_file}), 0) << "not well-formed";
  EXPECT_EQ(ExitStatusOf("rsvg-convert", {"-o", png_file, svg_file}), 0);
  const std::optional<dsdplot_test::Pixels> image = dsdplot_test::ReadPng(png_file);
  EXPECT_TRUE(image.has_value()) << "no readable PNG";
  return image.value_or(dsdplot_test::Pixels{});
}

// Guards against a page that a real renderer draws empty or at another size.
TEST(RenderTest, FixturePageRendersWithItsCellsAndLines) {
  SKIP_WITHOUT_TOOLS();
  TempDir dir;
  const std::string t = dsdplot_test::CopyPass(dir, "fixture_c.01");
  ASSERT_EQ(ExitStatusOf(dsdtest::DsdplotPath(), {t}), 0);
  const std::string svg_file = dir.File("fixture_c.01.svg");
  const dsdplot_test::Pixels image = CheckAndRender(svg_file, dir.File("page.png"));
  ASSERT_GT(image.width, 0);
  EXPECT_EQ(image.width, 1200);
  EXPECT_EQ(image.height, 1530);
  const std::string svg = dsdtest::ReadFile(svg_file);
  double area = 0.0;
  EXPECT_GT(ColouredInFrame(image, svg, "frame-dsd", &area), 0);
  EXPECT_GT(ColouredInFrame(image, svg, "frame-rain", &area), 0);
  EXPECT_GT(ColouredInFrame(image, svg, "frame-zr", &area), 0);
}

// The probe itself: an empty day has no colour in its image panel.
TEST(RenderTest, EmptyDayLeavesTheImagePanelBlank) {
  SKIP_WITHOUT_TOOLS();
  TempDir dir;
  const std::string t = dsdplot_test::CopyPass(dir, "empty_c.05");
  ASSERT_EQ(ExitStatusOf(dsdtest::DsdplotPath(), {t}), 0);
  const std::string svg_file = dir.File("empty_c.05.svg");
  const dsdplot_test::Pixels image = CheckAndRender(svg_file, dir.File("page.png"));
  ASSERT_GT(image.width, 0);
  double area = 0.0;
  EXPECT_EQ(ColouredInFrame(image, dsdtest::ReadFile(svg_file), "frame-dsd", &area), 0);
}

// File names are shown in the title: bytes that are no XML characters
// (U+FFFF, an overlong form, a control) must not break the document.
TEST(RenderTest, PageForOddFileNamesIsWellFormed) {
  SKIP_WITHOUT_TOOLS();
  TempDir dir;
  const std::string stem = "odd\xef\xbf\xbf\xe0\x80\x80\x01\xe2\x89\xa5_c.01";
  for (const char letter : std::string("tds")) {
    std::filesystem::copy_file(dsdplot_test::DataFile(std::string("fixture_c.01") + letter),
                               dir.File(stem + letter));
  }
  ASSERT_EQ(ExitStatusOf(dsdtest::DsdplotPath(), {dir.File(stem + "t")}), 0);
  EXPECT_EQ(ExitStatusOf("xmllint", {"--noout", dir.File(stem + ".svg")}), 0) << "not well-formed";
}

// Guards against a Latin-1 file name copied into the page as if it were
// UTF-8: its bytes above 0x7f are no UTF-8 there, so the page would not be
// well-formed XML. Each such byte is shown as '?'.
TEST(RenderTest, LatinOneFileNameGivesAWellFormedPage) {
  DSDTEST_NEED_CLIENT("xmllint", "libxml2-utils");
  TempDir dir;
  const std::string stem = "M\xfcnchen-S\xe9vres_c.01";  // "München-Sèvres" in Latin-1
  for (const char letter : std::string("tds")) {
    std::filesystem::copy_file(dsdplot_test::DataFile(std::string("fixture_c.01") + letter),
                               dir.File(stem + letter));
  }
  ASSERT_EQ(ExitStatusOf(dsdtest::DsdplotPath(), {dir.File(stem + "t")}), 0);
  const std::string page = dir.File(stem + ".svg");
  EXPECT_EQ(ExitStatusOf("xmllint", {"--noout", page}), 0) << "not well-formed";
  EXPECT_NE(dsdtest::ReadFile(page).find("M?nchen-S?vres_c.01t"), std::string::npos);
}

// The example day of the repository, evaluated by dsdeval and drawn.
TEST(RenderTest, ExampleDayPage) {
  if (!std::filesystem::exists(DSDPLOT_EXAMPLE_DAY)) {
    GTEST_SKIP() << "examples/day.dsd is not there yet";
  }
  SKIP_WITHOUT_TOOLS();
  TempDir dir;
  std::filesystem::copy_file(DSDPLOT_EXAMPLE_DAY, dir.path() / "day.dsd");
  ASSERT_EQ(dsdtest::RunDsdevalIn(dir.path(), "day.dsd\n").exit_status, 0);
  ASSERT_TRUE(std::filesystem::exists(dir.File("day_c.01t")));
  dsdtest::Command plot;
  plot.program = dsdtest::DsdplotPath();
  plot.args = {dir.File("day_c.01t")};
  const dsdtest::ProcessResult drawn = dsdtest::RunProcess(plot);
  ASSERT_EQ(drawn.exit_status, 0) << drawn.err;
  EXPECT_EQ(drawn.out, dir.File("day_c.01.svg") + "\n");
  const std::string svg_file = dir.File("day_c.01.svg");
  const dsdplot_test::Pixels image = CheckAndRender(svg_file, dir.File("day.png"));
  ASSERT_GT(image.width, 0);
  double area = 0.0;
  const std::int32_t coloured =
      ColouredInFrame(image, dsdtest::ReadFile(svg_file), "frame-dsd", &area);
  EXPECT_GT(static_cast<double>(coloured), 0.005 * area) << coloured << " of " << area;
}

}  // namespace
