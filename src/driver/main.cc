#include <cstdio>
#include <string_view>
#include <vector>

#include "base/program_name.h"
#include "driver/run.h"
#include "io/guarded_run.h"
#include "io/interrupt_cleanup.h"
#include "io/standard_descriptors.h"

int main(int argc, char** argv) {
  dsdeval::SetProgramName("dsdeval");
  // Before anything is opened: no file of the run may take the number of a
  // closed standard stream.
  if (!dsdeval::KeepStandardDescriptorsOpen().ok()) return 1;
  dsdeval::InstallInterruptCleanup();
  return dsdeval::RunGuarded("dsdeval", [argc, argv] {
    const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return dsdeval::RunDsdevalCommand(args, stdin, stdout, stderr);
  });
}
