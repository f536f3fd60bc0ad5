/*
 * Brackets a scope with LeakSanitizer's disable and enable calls; in other builds both bodies are
 * empty.
 */
#include "support/sanitizers.h"

#if DSDTEST_SANITIZED
#include <sanitizer/lsan_interface.h>
#endif

namespace dsdtest {

LeakCheckPause::LeakCheckPause() {
#if DSDTEST_SANITIZED
  __lsan_disable();
#endif
}

LeakCheckPause::~LeakCheckPause() {
#if DSDTEST_SANITIZED
  __lsan_enable();
#endif
}

}  // namespace dsdtest
