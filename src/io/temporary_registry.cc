#include "io/temporary_registry.h"

#include <unistd.h>

#include <atomic>

namespace dsdeval {

namespace {

// A signal handler may only touch lock-free atomics.
static_assert(std::atomic<const char*>::is_always_lock_free);

constinit std::atomic<const char*> slots[kMaxTemporaries] = {};

}  // namespace

int RegisterTemporary(const char* path) {
  for (int slot = 0; slot < kMaxTemporaries; ++slot) {
    const char* expected = nullptr;
    if (slots[slot].compare_exchange_strong(expected, path)) return slot;
  }
  return -1;
}

void UnregisterTemporary(int slot) {
  if (slot >= 0 && slot < kMaxTemporaries) slots[slot].store(nullptr);
}

void RemoveRegisteredTemporaries() {
  for (std::atomic<const char*>& slot : slots) {
    const char* path = slot.load();
    if (path != nullptr) static_cast<void>(::unlink(path));
  }
}

}  // namespace dsdeval
