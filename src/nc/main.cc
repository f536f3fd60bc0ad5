// dsdnc: evaluates raw minute files into CF netCDF files.
#include <cstdio>
#include <string>
#include <vector>

#include "nc/nc_command.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return dsdeval::RunDsdnc(args, stdout, stderr);
}
