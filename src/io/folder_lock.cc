/*
 * Opens the folder of each name, drops repeats, sorts the rest and only then locks them one by
 * one, so construction can block. Descriptors move from a local list to fds_, which the destructor
 * closes. Failures are not reported to the caller.
 */
#include "io/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <tuple>

namespace dsdeval {

namespace {

std::string FolderOf(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  // For "/x" the substr() below would give an empty path, which open() refuses.
  if (slash == 0) return "/";
  return name.substr(0, slash);
}

struct OpenFolder {
  int fd;
  dev_t device;
  ino_t inode;
};

}  // namespace

FolderLocks::FolderLocks(const std::vector<std::string>& names) {
  std::vector<OpenFolder> folders;
  folders.reserve(names.size());
  fds_.reserve(names.size());
  for (const std::string& name : names) {
    const int fd = ::open(FolderOf(name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat info;
    // flock() treats separately opened descriptors as rivals, so locking one folder through two
    // would wait forever. A failed fstat() also counts as seen, before the unset info is read.
    const bool seen = ::fstat(fd, &info) != 0 || std::ranges::any_of(folders, [&](const auto& f) {
                        return f.device == info.st_dev && f.inode == info.st_ino;
                      });
    if (seen) {
      ::close(fd);
      continue;
    }
    folders.push_back({fd, info.st_dev, info.st_ino});
  }
  std::ranges::sort(folders, [](const OpenFolder& a, const OpenFolder& b) {
    return std::tie(a.device, a.inode) < std::tie(b.device, b.inode);
  });
  for (const OpenFolder& folder : folders) {
    int locked;
    do {
      // A wait interrupted by a signal is resumed; after any other error the descriptor is kept
      // without a lock.
      locked = ::flock(folder.fd, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    fds_.push_back(folder.fd);
  }
}

FolderLocks::~FolderLocks() {
  // Closing the only descriptor of each folder releases its lock.
  for (const int fd : fds_) ::close(fd);
}

}  // namespace dsdeval
