/*
 * Adds up the panel heights into band tops, then draws each panel at its top into one document as
 * high as the last sum.
 */
#include "draw/panel_stack.h"

namespace dsdplot {

std::vector<double> PanelTops(const std::vector<Panel>& panels) {
  // Seeded with 0, so back() is valid even without panels.
  std::vector<double> tops{0.0};
  tops.reserve(panels.size() + 1);
  for (const Panel& panel : panels) tops.push_back(tops.back() + panel.height);
  return tops;
}

std::string DrawPanelPage(double width, const std::vector<Panel>& panels) {
  const std::vector<double> tops = PanelTops(panels);
  SvgDocument doc(width, tops.back());
  doc.Rect(0.0, 0.0, width, tops.back(), R"(fill="#ffffff")");
  for (std::size_t i = 0; i < panels.size(); ++i) {
    if (panels[i].draw) panels[i].draw(doc, tops[i]);
  }
  return doc.Finish();
}

}  // namespace dsdplot
