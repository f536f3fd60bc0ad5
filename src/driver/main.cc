#include <cstdio>
#include <string_view>
#include <vector>

#include "driver/run.h"

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return dsdeval::RunDsdevalCommand(args, stdin, stdout, stderr);
}
