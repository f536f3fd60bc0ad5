// Whether this build runs under AddressSanitizer and
// UndefinedBehaviorSanitizer (the DSDEVAL_SANITIZE build). The sanitizers
// slow the programs down and inflate their memory, so tests of time and
// memory scale their inputs down or skip their memory bounds there.
#ifndef DSDEVAL_TESTS_SUPPORT_SANITIZERS_H_
#define DSDEVAL_TESTS_SUPPORT_SANITIZERS_H_

#ifndef DSDTEST_SANITIZED
#error "DSDTEST_SANITIZED is set by the build (tests/CMakeLists.txt)"
#endif

namespace dsdtest {

inline constexpr bool kSanitized = DSDTEST_SANITIZED != 0;

// While an object of this class lives, what the process allocates is not
// reported as leaked by the sanitizers' leak checker (nothing happens in
// other builds). For memory that the C library keeps on purpose until the
// process ends.
class LeakCheckPause {
 public:
  LeakCheckPause();
  ~LeakCheckPause();
  LeakCheckPause(const LeakCheckPause&) = delete;
  LeakCheckPause& operator=(const LeakCheckPause&) = delete;
};

}  // namespace dsdtest

#endif  // DSDEVAL_TESTS_SUPPORT_SANITIZERS_H_
