// The name of the page dsdplot writes, checked before anything is read.
//
// A page is an SVG file: its name must end in ".svg", so that a slip of the
// arguments (the page named after a day file, a raw minute file or a result
// file) cannot replace that file with a drawing ("PAGE: the page's name
// must end in .svg"). Nor may it name one of the files the page is drawn
// from, by whatever spelling or link (command/run_inputs.h). Both are usage
// errors.
#ifndef DSDEVAL_PLOT_PAGE_NAME_H_
#define DSDEVAL_PLOT_PAGE_NAME_H_

#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace dsdplot {

// `kind` names the page in the message: "page" or "campaign page".
dsdeval::Status CheckPageName(const std::string& page_file, std::string_view kind,
                              const std::vector<std::string>& inputs);

}  // namespace dsdplot

#endif  // DSDEVAL_PLOT_PAGE_NAME_H_
