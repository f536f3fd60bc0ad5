#include "command/up_to_date.h"

#include <sys/stat.h>

namespace dsdeval {

namespace {

bool Later(const timespec& a, const timespec& b) {
  return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec > b.tv_nsec);
}

}  // namespace

bool ResultsUpToDate(const std::string& file, std::span<const std::string> results) {
  struct stat raw;
  if (::stat(file.c_str(), &raw) != 0 || !S_ISREG(raw.st_mode)) return false;
  for (const std::string& result : results) {
    struct stat made;
    if (::stat(result.c_str(), &made) != 0 || !S_ISREG(made.st_mode)) return false;
    if (!Later(made.st_mtim, raw.st_mtim)) return false;
  }
  return true;
}

}  // namespace dsdeval
