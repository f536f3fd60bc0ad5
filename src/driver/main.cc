#include <cstdio>

#include "driver/run.h"

int main() { return dsdeval::RunDsdeval(stdin, stdout, stderr); }
