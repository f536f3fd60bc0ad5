// dsdplot's command run in the test's own process, with what it printed.
#ifndef DSDEVAL_TESTS_PLOT_PLOT_RUN_H_
#define DSDEVAL_TESTS_PLOT_PLOT_RUN_H_

#include <string>
#include <string_view>
#include <vector>

#include "plot/plot_command.h"
#include "support/captured.h"

namespace dsdplot_test {

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

inline Outcome RunDsdplot(const std::vector<std::string>& args) {
  dsdtest::Captured out;
  dsdtest::Captured err;
  const std::vector<std::string_view> views(args.begin(), args.end());
  const int status = dsdplot::RunDsdplot(views, out.get(), err.get());
  return {status, out.Text(), err.Text()};
}

}  // namespace dsdplot_test

#endif  // DSDEVAL_TESTS_PLOT_PLOT_RUN_H_
