#include "io/temporary_registry.h"

#include <stdio.h>
#include <unistd.h>

#include <atomic>

namespace dsdeval {

namespace {

// A signal handler may only touch lock-free atomics.
static_assert(std::atomic<const char*>::is_always_lock_free);
static_assert(std::atomic<pid_t>::is_always_lock_free);

constinit std::atomic<const char*> slots[kMaxTemporaries] = {};
// The final name of a temporary that a signal keeps; nullptr for one it removes.
constinit std::atomic<const char*> kept_as[kMaxTemporaries] = {};
// The process that registered the names. A child forked from it inherits the
// table, but the files are not its own to remove.
constinit std::atomic<pid_t> owner{0};

}  // namespace

int RegisterTemporary(const char* path) {
  owner.store(::getpid());
  for (int slot = 0; slot < kMaxTemporaries; ++slot) {
    const char* expected = nullptr;
    if (slots[slot].compare_exchange_strong(expected, path)) return slot;
  }
  return -1;
}

void UnregisterTemporary(int slot) {
  if (slot < 0 || slot >= kMaxTemporaries) return;
  kept_as[slot].store(nullptr);
  slots[slot].store(nullptr);
}

void KeepTemporaryOnInterrupt(int slot, const char* final_name) {
  if (slot >= 0 && slot < kMaxTemporaries) kept_as[slot].store(final_name);
}

void RemoveRegisteredTemporaries() {
  if (owner.load() != ::getpid()) return;
  for (int slot = 0; slot < kMaxTemporaries; ++slot) {
    const char* path = slots[slot].load();
    if (path == nullptr) continue;
    const char* final_name = kept_as[slot].load();
    if (final_name != nullptr) {
      static_cast<void>(::rename(path, final_name));
    } else {
      static_cast<void>(::unlink(path));
    }
  }
}

}  // namespace dsdeval
