#include "svg_probe.h"

#include <cmath>
#include <regex>

namespace dsdplot_test {

namespace {

double Attribute(const std::string& element, const std::string& name) {
  const std::regex pattern("\\s" + name + "=\"([-0-9.eE+]+)\"");
  std::smatch match;
  if (!std::regex_search(element, match, pattern)) return std::nan("");
  return std::stod(match[1].str());
}

std::string TextAttribute(const std::string& element, const std::string& name) {
  const std::regex pattern("\\s" + name + "=\"([^\"]*)\"");
  std::smatch match;
  return std::regex_search(element, match, pattern) ? match[1].str() : std::string();
}

// Every element <tag .../> or <tag ...>text</tag> of one line each.
std::vector<std::string> Elements(const std::string& markup, const std::string& tag) {
  std::vector<std::string> found;
  const std::regex pattern("<" + tag + "\\s[^\\n]*");
  for (auto it = std::sregex_iterator(markup.begin(), markup.end(), pattern);
       it != std::sregex_iterator(); ++it) {
    found.push_back(it->str());
  }
  return found;
}

}  // namespace

std::string Group(const std::string& svg, std::string_view id) {
  const std::string open = "<g id=\"" + std::string(id) + "\"";
  const std::size_t start = svg.find(open);
  if (start == std::string::npos) return {};
  const std::size_t body = svg.find('>', start) + 1;
  const std::size_t end = svg.find("</g>", body);
  return svg.substr(body, end - body);
}

bool HasGroup(const std::string& svg, std::string_view id) {
  return svg.find("<g id=\"" + std::string(id) + "\"") != std::string::npos;
}

std::vector<XY> Points(const std::string& markup) {
  std::vector<XY> points;
  const std::regex element("<(polyline|circle)\\s[^\\n]*");
  const std::regex pair("(-?[0-9.]+),(-?[0-9.]+)");
  for (auto it = std::sregex_iterator(markup.begin(), markup.end(), element);
       it != std::sregex_iterator(); ++it) {
    const std::string text = it->str();
    if ((*it)[1] == "circle") {
      points.push_back({Attribute(text, "cx"), Attribute(text, "cy")});
      continue;
    }
    const std::string list = TextAttribute(text, "points");
    for (auto p = std::sregex_iterator(list.begin(), list.end(), pair); p != std::sregex_iterator();
         ++p) {
      points.push_back({std::stod((*p)[1].str()), std::stod((*p)[2].str())});
    }
  }
  return points;
}

std::vector<Box> Rects(const std::string& markup) {
  std::vector<Box> boxes;
  for (const std::string& e : Elements(markup, "rect")) {
    boxes.push_back({Attribute(e, "x"), Attribute(e, "y"), Attribute(e, "width"),
                     Attribute(e, "height"), TextAttribute(e, "fill")});
  }
  return boxes;
}

std::vector<Label> Labels(const std::string& markup) {
  std::vector<Label> labels;
  const std::regex content(">([^<]*)</text>");
  for (const std::string& e : Elements(markup, "text")) {
    std::smatch match;
    std::regex_search(e, match, content);
    labels.push_back({Attribute(e, "x"), Attribute(e, "y"), match[1].str()});
  }
  return labels;
}

std::vector<Segment> Lines(const std::string& markup) {
  std::vector<Segment> lines;
  for (const std::string& e : Elements(markup, "line")) {
    lines.push_back(
        {{Attribute(e, "x1"), Attribute(e, "y1")}, {Attribute(e, "x2"), Attribute(e, "y2")}});
  }
  return lines;
}

Box Frame(const std::string& svg, std::string_view id) {
  const std::string key = "id=\"" + std::string(id) + "\"";
  for (const std::string& e : Elements(svg, "rect")) {
    if (e.find(key) != std::string::npos) {
      return {Attribute(e, "x"), Attribute(e, "y"), Attribute(e, "width"), Attribute(e, "height"),
              TextAttribute(e, "fill")};
    }
  }
  return {std::nan(""), std::nan(""), std::nan(""), std::nan(""), ""};
}

std::int32_t Count(const std::string& svg, std::string_view text) {
  std::int32_t n = 0;
  for (std::size_t at = svg.find(text); at != std::string::npos; at = svg.find(text, at + 1)) {
    ++n;
  }
  return n;
}

AxisProbe::AxisProbe(const std::string& svg, std::string_view axis_id, bool vertical, bool log)
    : log_(log) {
  std::vector<std::pair<double, double>> ticks;
  for (const Label& label : Labels(Group(svg, axis_id))) {
    ticks.push_back({std::stod(label.text), vertical ? label.y : label.x});
  }
  if (ticks.size() < 2) return;
  v1_ = ticks.front().first;
  p1_ = ticks.front().second;
  v2_ = ticks.back().first;
  p2_ = ticks.back().second;
  if (log_) {
    v1_ = std::log10(v1_);
    v2_ = std::log10(v2_);
  }
  valid_ = v2_ != v1_;
}

double AxisProbe::Position(double value) const {
  const double v = log_ ? std::log10(value) : value;
  return p1_ + (p2_ - p1_) * (v - v1_) / (v2_ - v1_);
}

}  // namespace dsdplot_test
