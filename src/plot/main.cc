// dsdplot: draws one evaluation pass of dsdeval as one SVG page.
#include <iostream>
#include <string>
#include <vector>

#include "base/program_name.h"
#include "io/guarded_run.h"
#include "io/interrupt_cleanup.h"
#include "io/standard_descriptors.h"
#include "plot/plot_command.h"

int main(int argc, char** argv) {
  dsdeval::SetProgramName("dsdplot");
  // Before anything is opened: no file may take the number of a closed
  // standard stream.
  if (!dsdeval::KeepStandardDescriptorsOpen().ok()) return 1;
  dsdeval::InstallInterruptCleanup();
  return dsdeval::RunGuarded("dsdplot", [argc, argv] {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return dsdplot::RunDsdplot(args, std::cout, std::cerr);
  });
}
