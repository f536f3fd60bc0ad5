// A two-dimensional histogram drawn as coloured cells, as the density panels
// of the campaign page show their intervals.
//
// Column i spans the page coordinates x_edges[i] to x_edges[i + 1], row j
// y_edges[j] to y_edges[j + 1] (either may run downwards). A cell whose
// count is above zero is filled with ImageColour() at its count on `colour`
// (a scale of counts onto [0, 1]), the colour bar beside the panel; empty
// cells are left out, so the grid lines show through.
#ifndef DSDEVAL_DRAW_DENSITY_H_
#define DSDEVAL_DRAW_DENSITY_H_

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "draw/scale.h"
#include "draw/svg_document.h"

namespace dsdplot {

// count(i, j): the count of column i, row j.
void DrawDensityCells(SvgDocument& doc, std::string_view id, const std::vector<double>& x_edges,
                      const std::vector<double>& y_edges,
                      const std::function<std::int32_t(std::int32_t, std::int32_t)>& count,
                      const Scale& colour);

}  // namespace dsdplot

#endif  // DSDEVAL_DRAW_DENSITY_H_
