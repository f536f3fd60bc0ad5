// What the processor that runs the program can do, for the fast paths that
// are chosen at run time over their portable twins.
#ifndef DSDEVAL_BASE_PROCESSOR_H_
#define DSDEVAL_BASE_PROCESSOR_H_

namespace dsdeval {

// Whether the processor runs AVX2 code; false off x86-64, where no AVX2
// path is built.
inline bool ProcessorHasAvx2() {
#if defined(__x86_64__)
  __builtin_cpu_init();
  return static_cast<bool>(__builtin_cpu_supports("avx2"));
#else
  return false;
#endif
}

}  // namespace dsdeval

#endif  // DSDEVAL_BASE_PROCESSOR_H_
