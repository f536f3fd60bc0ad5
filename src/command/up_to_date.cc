/*
 * Compares the modification time of a FILE with that of each result and stops at the first result
 * that fails.
 */
#include "command/up_to_date.h"

#include <sys/stat.h>

namespace dsdeval {

namespace {

// Whether `a` was last modified after `b`, to the nanosecond.
bool ModifiedLater(const struct stat& a, const struct stat& b) {
  // Nanoseconds count only within the same second; equal times are not later.
  return a.st_mtim.tv_sec > b.st_mtim.tv_sec ||
         (a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec > b.st_mtim.tv_nsec);
}

}  // namespace

bool ResultsUpToDate(const std::string& file, std::span<const std::string> results) {
  struct stat raw;
  if (::stat(file.c_str(), &raw) != 0 || !S_ISREG(raw.st_mode)) return false;
  for (const std::string& result : results) {
    struct stat made;
    if (::stat(result.c_str(), &made) != 0 || !S_ISREG(made.st_mode)) return false;
    if (!ModifiedLater(made, raw)) return false;
  }
  // Also reached with no results at all.
  return true;
}

}  // namespace dsdeval
