/*
 * Walks a grid of counts column by column and writes one filled rectangle per cell that holds
 * something, mapping the count to a fraction and the fraction to a colour.
 */
#include "draw/density.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "draw/colour_map.h"
#include "draw/page_parts.h"

namespace dsdplot {

void DrawDensityCells(SvgDocument& doc, std::string_view id, const std::vector<double>& x_edges,
                      const std::vector<double>& y_edges,
                      const std::function<std::int32_t(std::int32_t, std::int32_t)>& count,
                      const Scale& colour) {
  doc.BeginGroup(Attr("id", id) + R"( shape-rendering="crispEdges")");
  // The signed type makes an empty edge list give -1, so the loop does not run.
  const auto columns = static_cast<std::int32_t>(x_edges.size()) - 1;
  const auto rows = static_cast<std::int32_t>(y_edges.size()) - 1;
  for (std::int32_t i = 0; i < columns; ++i) {
    const double x0 = x_edges[static_cast<std::size_t>(i)];
    const double x1 = x_edges[static_cast<std::size_t>(i) + 1];
    for (std::int32_t j = 0; j < rows; ++j) {
      const std::int32_t n = count(i, j);
      if (n <= 0) continue;
      const double y0 = y_edges[static_cast<std::size_t>(j)];
      const double y1 = y_edges[static_cast<std::size_t>(j) + 1];
      // Edges may rise or fall along the page, but an SVG rectangle needs its top left corner and
      // sizes that are not negative.
      doc.Rect(std::min(x0, x1), std::min(y0, y1), std::fabs(x1 - x0), std::fabs(y1 - y0),
               Attr("fill", ImageColour(colour.Map(static_cast<double>(n)))));
    }
  }
  doc.EndGroup();
}

}  // namespace dsdplot
