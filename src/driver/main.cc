#include <cstdio>

#include "driver/run.h"
#include "io/guarded_run.h"
#include "io/interrupt_cleanup.h"
#include "io/standard_descriptors.h"

int main() {
  // Before anything is opened: no file of the run may take the number of a
  // closed standard stream.
  if (!dsdeval::KeepStandardDescriptorsOpen().ok()) return 1;
  dsdeval::InstallInterruptCleanup();
  return dsdeval::RunGuarded("dsdeval", [] { return dsdeval::RunDsdeval(stdin, stdout, stderr); });
}
