/*
 * Replaces close() so that one chosen call reports an error although the descriptor is really
 * closed. FailNextCloseOf() stores the path text and the error, then arms the fault. The first
 * close() whose path matches disarms it and returns the error.
 */
#include "io/close_fault.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace dsdtest {

namespace {

std::atomic<bool> armed{false};
char wanted[256];
int failure = 0;

// Whether `fd` opens a file whose path contains `wanted`.
bool Matches(int fd) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char path[4096];
  const ssize_t length = ::readlink(link, path, sizeof path - 1);
  if (length < 0) return false;
  path[length] = '\0';
  return std::strstr(path, wanted) != nullptr;
}

}  // namespace

void FailNextCloseOf(std::string_view path_part, int error) {
  const std::size_t length = std::min(path_part.size(), sizeof wanted - 1);
  std::memcpy(wanted, path_part.data(), length);
  wanted[length] = '\0';
  failure = error;
  // Set last, so that a close() that sees the flag also finds the text and error in place.
  armed = true;
}

bool CloseFailureArmed() { return armed; }

}  // namespace dsdtest

// Replaces the C library's close() for the whole test program.
extern "C" int close(int fd) {
  // The path is looked up before the system call, while the descriptor still has its /proc entry.
  const bool fail = dsdtest::armed && dsdtest::Matches(fd) && dsdtest::armed.exchange(false);
  const long closed = ::syscall(SYS_close, fd);
  if (fail) {
    errno = dsdtest::failure;
    return -1;
  }
  return static_cast<int>(closed);
}
