// dsdplot's command run in the test's own process, with what it printed.
#ifndef DSDEVAL_TESTS_PLOT_PLOT_RUN_H_
#define DSDEVAL_TESTS_PLOT_PLOT_RUN_H_

#include <sstream>
#include <string>
#include <vector>

#include "plot/plot_command.h"

namespace dsdplot_test {

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

inline Outcome RunDsdplot(const std::vector<std::string>& args) {
  std::ostringstream out;
  std::ostringstream err;
  const int status = dsdplot::RunDsdplot(args, out, err);
  return {status, out.str(), err.str()};
}

}  // namespace dsdplot_test

#endif  // DSDEVAL_TESTS_PLOT_PLOT_RUN_H_
