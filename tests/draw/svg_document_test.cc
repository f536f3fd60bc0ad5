#include "draw/svg_document.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace dsdplot {
namespace {

struct EscapeCase {
  const char* name;
  std::string text;
  std::string escaped;
};

// Text content must be well-formed UTF-8 holding only characters that XML
// allows; every byte of anything else becomes one '?'. The byte sequences
// follow the UTF-8 definition: no overlong forms, no surrogates, nothing
// beyond U+10FFFF. XML also excludes the controls below U+0020 (tab and line
// feed are left out too, as a label is one line) and U+FFFE, U+FFFF.
TEST(SvgDocumentTest, EscapeTextKeepsOnlyWellFormedXmlCharacters) {
  const std::vector<EscapeCase> cases{
      {"ascii", "R_s_O 0.5 mm ~", "R_s_O 0.5 mm ~"},
      {"markup", "a<b & c>d", "a&lt;b &amp; c&gt;d"},
      {"controls", "a\tb\nc\x7f\x01", "a?b?c??"},
      {"two_bytes", "\xc2\xb7 \xc3\xa9 \xc2\xb3", "\xc2\xb7 \xc3\xa9 \xc2\xb3"},
      {"three_bytes", "\xe2\x89\xa5 \xe2\x81\xbb", "\xe2\x89\xa5 \xe2\x81\xbb"},
      {"three_byte_limits", "\xe0\xa0\x80\xed\x9f\xbf\xee\x80\x80\xef\xbf\xbd",
       "\xe0\xa0\x80\xed\x9f\xbf\xee\x80\x80\xef\xbf\xbd"},
      {"four_byte_limits", "\xf0\x90\x80\x80\xf4\x8f\xbf\xbf", "\xf0\x90\x80\x80\xf4\x8f\xbf\xbf"},
      {"overlong_two_bytes", "\xc0\x80\xc1\xbf", "????"},
      {"overlong_three_bytes", "\xe0\x80\x80|\xe0\x9f\xbf", "???|???"},
      {"overlong_four_bytes", "\xf0\x80\x80\x80|\xf0\x8f\xbf\xbf", "????|????"},
      {"surrogates", "\xed\xa0\x80|\xed\xbf\xbf", "???|???"},
      {"beyond_u10ffff", "\xf4\x90\x80\x80|\xf5\x80\x80\x80|\xff", "????|????|?"},
      {"stray_continuation", "a\x80\xbf", "a??"},
      {"cut_sequence", "\xe2\x89|\xe2", "??|?"},
      {"interrupted_sequence", "\xe2\x41\xa5", "?A?"},
      {"no_xml_characters", "\xef\xbf\xbe|\xef\xbf\xbf", "???|???"},
      {"markup_after_bad_bytes", "\xe0\x80\x80<", "???&lt;"},
  };
  for (const EscapeCase& c : cases) {
    EXPECT_EQ(EscapeText(c.text), c.escaped) << c.name;
  }
}

// Guards against y1="-nan" in a page: an element a scale could not place
// is left out, and so is a polyline's point, never written as "nan".
TEST(SvgDocumentTest, NonFiniteCoordinatesAreLeftOut) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  SvgDocument doc(100.0, 50.0);
  doc.Line({1.0, nan}, {2.0, 3.0}, "");
  doc.Rect(1.0, 2.0, inf, 3.0, "");
  doc.Circle({nan, 1.0}, 2.0, "");
  doc.Text({1.0, -inf}, "label", "");
  doc.Polyline({{1.0, 2.0}, {nan, 3.0}}, "");
  doc.Polyline({{1.0, 2.0}, {2.0, nan}, {3.0, 4.0}}, R"(id="kept")");
  doc.Line({1.0, 2.0}, {3.0, 4.0}, R"(id="line")");
  const std::string svg = doc.Finish();
  EXPECT_EQ(svg.find("nan"), std::string::npos) << svg;
  EXPECT_EQ(svg.find("inf"), std::string::npos) << svg;
  EXPECT_EQ(svg.find("<rect"), std::string::npos) << svg;
  EXPECT_EQ(svg.find("<circle"), std::string::npos) << svg;
  EXPECT_EQ(svg.find("<text"), std::string::npos) << svg;
  EXPECT_NE(svg.find(R"(points="1.00,2.00 3.00,4.00" fill="none" id="kept")"), std::string::npos)
      << svg;
  EXPECT_NE(svg.find(R"(<line x1="1.00" y1="2.00" x2="3.00" y2="4.00" id="line")"),
            std::string::npos)
      << svg;
  EXPECT_EQ(svg.find("<line"), svg.rfind("<line")) << "only the finite line: " << svg;
  EXPECT_EQ(svg.find("<polyline"), svg.rfind("<polyline")) << svg;
}

}  // namespace
}  // namespace dsdplot
