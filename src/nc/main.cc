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

// Whether the sanitizers check the process for leaks as it exits.
#if defined(__SANITIZE_ADDRESS__)
#define DSDNC_LEAK_CHECK_AT_EXIT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DSDNC_LEAK_CHECK_AT_EXIT 1
#endif
#endif

namespace {

#ifdef DSDNC_LEAK_CHECK_AT_EXIT
constexpr bool kLeakCheckAtExit = true;
#else
constexpr bool kLeakCheckAtExit = false;
#endif

}  // namespace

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
  // Every file is closed, and committed or removed, and every failure is
  // reported: the libraries' clean-up at exit has nothing left to keep. It
  // is skipped: it could crash on what a library failure left, and under a
  // memory limit HDF5 ends the process with status 255 when it cannot close
  // itself, which would turn a run whose files were written into a failed
  // one. Only the sanitizers' builds of a run without a library failure
  // exit normally, for their leak check.
  if (dsdeval::NetcdfLibraryFailed() || !kLeakCheckAtExit) {
    std::fflush(nullptr);
    std::_Exit(status);
  }
  return status;
}
