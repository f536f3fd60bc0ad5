// dsdplot: draws one evaluation pass of dsdeval as one SVG page.
#include <iostream>
#include <string>
#include <vector>

#include "plot/plot_command.h"

int main(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return dsdplot::RunDsdplot(args, std::cout, std::cerr);
}
