// dsdnc: evaluates raw minute files into CF netCDF files.
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "base/program_name.h"
#include "io/guarded_run.h"
#include "io/interrupt_cleanup.h"
#include "io/standard_descriptors.h"
#include "nc/nc_command.h"
#include "nc/nc_file.h"

int main(int argc, char** argv) {
  dsdeval::SetProgramName("dsdnc");
  // Before anything is opened: no file may take the number of a closed
  // standard stream.
  if (!dsdeval::KeepStandardDescriptorsOpen().ok()) return 1;
  dsdeval::InstallInterruptCleanup();
  const int status = dsdeval::RunGuarded("dsdnc", [argc, argv] {
    const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return dsdeval::RunDsdnc(args, stdout, stderr);
  });
  if (dsdeval::NetcdfLibraryFailed()) {
    // The files are complete or removed and the failure is reported; the
    // libraries' clean-up at exit could still crash on what the failure
    // left, so it is skipped.
    std::fflush(nullptr);
    std::_Exit(status);
  }
  return status;
}
