// A page as a stack of panels.
//
// A panel is a band across the page: its height (the frames it draws and
// the room under them for their axes and titles) and the function that
// draws it, given the top of its band. The panels of a page stand one
// under the other in their order, each band right under the one before,
// the first at the top of the page; the page is as high as its bands
// together. A panel without a draw function leaves its band blank.
//
// PanelTops() gives the tops without drawing, for what a page draws across
// several panels (such as a shade behind every time panel).
#ifndef DSDEVAL_DRAW_PANEL_STACK_H_
#define DSDEVAL_DRAW_PANEL_STACK_H_

#include <functional>
#include <string>
#include <vector>

#include "draw/svg_document.h"

namespace dsdplot {

struct Panel {
  double height = 0.0;
  std::function<void(SvgDocument& doc, double top)> draw;
};

// The top of each panel's band, and after them the bottom of the last.
std::vector<double> PanelTops(const std::vector<Panel>& panels);

// The complete SVG document: `width` wide, as high as the panels together,
// on a white background, the panels drawn from the top down.
std::string DrawPanelPage(double width, const std::vector<Panel>& panels);

}  // namespace dsdplot

#endif  // DSDEVAL_DRAW_PANEL_STACK_H_
