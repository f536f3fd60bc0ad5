// dsdnc: evaluates raw minute files into CF netCDF files.
#include <cstdio>
#include <string>
#include <vector>

#include "io/guarded_run.h"
#include "io/interrupt_cleanup.h"
#include "io/standard_descriptors.h"
#include "nc/nc_command.h"

int main(int argc, char** argv) {
  // Before anything is opened: no file may take the number of a closed
  // standard stream.
  if (!dsdeval::KeepStandardDescriptorsOpen().ok()) return 1;
  dsdeval::InstallInterruptCleanup();
  return dsdeval::RunGuarded("dsdnc", [argc, argv] {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return dsdeval::RunDsdnc(args, stdout, stderr);
  });
}
