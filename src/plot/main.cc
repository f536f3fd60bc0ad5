// dsdplot: draws one evaluation pass of dsdeval as one SVG page.
#include <cstdio>
#include <string_view>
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
    const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return dsdplot::RunDsdplot(args, stdout, stderr);
  });
}
