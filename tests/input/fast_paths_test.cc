// Whether the AVX2 fast paths of the input phase were exercised on this
// machine. The tests of the line splitter and of the dead-time correction
// compare the fastest path with the portable one; where the fastest path is
// the portable one (a portable build, a processor without AVX2), they pass
// without having tested the AVX2 code. This test says so with a skip and
// its reason instead of passing silently.
#include <gtest/gtest.h>

#include "input/dead_time_correction.h"
#include "input/line_splitter.h"

namespace dsdeval {
namespace {

bool ProcessorHasAvx2() {
#if defined(__x86_64__)
  __builtin_cpu_init();
  return static_cast<bool>(__builtin_cpu_supports("avx2"));
#else
  return false;
#endif
}

// Guards against the comparisons of the fastest and the portable paths
// passing on a machine where no AVX2 code ran, and against a build with the
// AVX2 paths on an AVX2 processor not choosing them.
TEST(FastPathsTest, TheAvx2PathsRunWhereTheProcessorHasAvx2) {
  if (!Avx2PathsBuilt()) {
    GTEST_SKIP() << "this build has no AVX2 paths (DSDEVAL_PORTABLE or not x86-64): "
                    "only the portable code was tested";
  }
  if (!ProcessorHasAvx2()) {
    GTEST_SKIP() << "this processor has no AVX2: the AVX2 paths were built but not tested";
  }
  EXPECT_NE(FastestDeadTimeKernel(), &CorrectDeadTimePortably);
  EXPECT_TRUE(LineSplitter(LineSplitter::Path::kFastest).splits_plain_lines_fast());
  EXPECT_FALSE(LineSplitter(LineSplitter::Path::kPortable).splits_plain_lines_fast());
}

}  // namespace
}  // namespace dsdeval
