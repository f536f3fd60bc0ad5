// Exclusive locks on the folders that a set of files takes its names in.
//
// FolderLocks locks(names) opens the folder of each name (the part before
// its last '/'; "." for a name without one) once, O_RDONLY | O_DIRECTORY,
// and takes an exclusive flock() on the folder itself, waiting while another
// process holds it; the locks go when the object goes. So two processes that
// give files their names in one folder do it one after the other. No file
// is created for the lock. Folders are locked in the order of their device
// and inode numbers, one lock per folder however it is spelt, so two sets
// over the same folders never wait for each other. A folder that cannot be
// opened for reading, or whose file system takes no flock(), is left
// unlocked: the names are then given as they would be without a second
// writer.
#ifndef DSDEVAL_IO_FOLDER_LOCK_H_
#define DSDEVAL_IO_FOLDER_LOCK_H_

#include <string>
#include <vector>

namespace dsdeval {

class FolderLocks {
 public:
  explicit FolderLocks(const std::vector<std::string>& names);
  ~FolderLocks();
  FolderLocks(const FolderLocks&) = delete;
  FolderLocks& operator=(const FolderLocks&) = delete;

 private:
  std::vector<int> fds_;
};

}  // namespace dsdeval

#endif  // DSDEVAL_IO_FOLDER_LOCK_H_
