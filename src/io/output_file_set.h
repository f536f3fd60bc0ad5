// A set of output files that take their names together.
//
// Each file of a set is written under a temporary name of its own beside its
// final name (".NAME.XXXXXX.tmp" in the same folder, created anew, never
// through a link), and Commit() gives every file its final name only once all
// of them are complete. So a run that fails, or is ended by a signal, leaves
// the final names holding what they held before, and a final name never holds
// partial data. A symbolic link at a final name is replaced by the new file,
// its target left untouched; a folder, FIFO, socket or device there is refused
// before anything is opened. A replaced regular file hands its permission
// bits to the new one; a new file gets 0666 less the umask.
//
// A set destroyed without a successful Commit() removes its temporaries; so
// does a signal that ends the process once InstallInterruptCleanup() has run
// (io/interrupt_cleanup.h), which also turns a file beyond the size limit into
// a write error. Commit() gives the names whole or not at all: it takes an
// exclusive lock on each folder of the set (io/folder_lock.h), so that two
// processes committing sets into one folder follow one another; it keeps
// every earlier file under a hidden name of its own (a temporary's name)
// until the last rename has succeeded, so that a rename failing midway puts
// the earlier files back; and it holds the cleanup signals from the first
// rename to the last: one arriving then ends the process once every file has
// its final name. So the final names hold all earlier files or all new ones.
// Only SIGKILL, a fault of the process itself during the renames, or a
// machine going down can leave a temporary behind, or some final names with
// new files and the others with earlier ones. Files are not synced to disk
// (fsync would cost more than the whole rest of a run): the promises hold
// against the program failing or being ended, not against the machine
// losing power.
//
// Errors name the final name, its bytes made printable (base/printable.h):
// "cannot create 'day_c.01t': Permission denied",
// "cannot write 'day_c.01t': File too large".
//
// A set is used by one thread at a time.
#ifndef DSDEVAL_IO_OUTPUT_FILE_SET_H_
#define DSDEVAL_IO_OUTPUT_FILE_SET_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "base/status.h"

namespace dsdeval {

// One file of an OutputFileSet, written through a buffer of kBufferSize bytes.
class OutputFile {
 public:
  static constexpr std::size_t kBufferSize = std::size_t{1} << 16;

  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  // Appends `bytes`. The first failure is kept: it comes back from every
  // later Write() and from the set's Commit().
  Status Write(std::string_view bytes);

  // Appends `bytes` and hands everything written so far to the system at
  // once, the cleanup signals held meanwhile, so that the temporary holds
  // whole writes only whenever a signal could find it.
  Status WriteThrough(std::string_view bytes);

  // Makes a signal that ends the process give the temporary its final name
  // instead of removing it (io/temporary_registry.h): for a file that is
  // whole after every WriteThrough(), such as a log of the work done. The
  // set's Commit() and its removal on failure are as for any file.
  void KeepOnInterrupt();

  // "/proc/self/fd/N", a path of the temporary's own descriptor, for a
  // library that writes a file only by name: the path reaches the temporary
  // and nothing else, not even after the temporary is renamed, and a
  // library that removes the path on failure fails harmlessly. The owner may
  // read and write the temporary meanwhile (its permission bits come back
  // when the set closes it). The library must have closed the file before
  // the set's Commit(), and nothing else is written to this file. An error
  // where the system has no /proc/self/fd that names the temporary; the file
  // is then as before the call.
  Result<std::string> DescriptorPath();

  // The final name, as given to OutputFileSet::Add().
  const std::string& name() const { return name_; }

 private:
  friend class OutputFileSet;

  OutputFile(std::string name, std::string temporary, int fd, int slot);

  Status Flush();
  Status WriteOut(const char* data, std::size_t size);
  Status Fail(int error);
  // Flushes and closes the temporary; the first failure of the file.
  Status Finish();
  // Closes what is still open and removes the temporary unless it has been
  // renamed. A temporary still open is emptied first, so that its space
  // comes back even where a library still holds the file open.
  void Discard();

  std::string name_;
  std::string temporary_;
  int fd_;
  int slot_;                      // in the temporary registry
  int restore_permissions_ = -1;  // the bits to give back at Finish(), if any
  bool renamed_ = false;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  Status error_;
};

class OutputFileSet {
 public:
  OutputFileSet() = default;
  OutputFileSet(const OutputFileSet&) = delete;
  OutputFileSet& operator=(const OutputFileSet&) = delete;
  // Removes the temporaries of a set that was not committed.
  ~OutputFileSet();

  // Checks `final_name` and creates its temporary: the new file, owned by
  // the set and valid until Commit() or the set's end. A set holds at most
  // kMaxTemporaries files (io/temporary_registry.h), fewer while other sets
  // are alive.
  Result<OutputFile*> Add(std::string_view final_name);

  // Flushes and closes every file and, if all of them are complete and every
  // final name still takes a file, renames each temporary over its final
  // name. On failure the temporaries are removed and the final names keep
  // what they held: a rename that fails after others succeeded puts back
  // the earlier files of those (and removes the new ones where there was
  // none). Should putting one back fail as well, the error says under which
  // hidden name the earlier file stays. The set is empty afterwards either
  // way.
  Status Commit();

 private:
  // Renames every temporary over its final name under the folders' locks,
  // the cleanup signals held meanwhile; at the first failure, puts the
  // earlier files back.
  Status RenameAll();
  void DiscardAll();

  std::vector<std::unique_ptr<OutputFile>> files_;
};

// Removes the temporaries that sets writing `final_name` left beside it when
// their process was killed without a chance to remove them (SIGKILL, the
// machine going down): the regular files named exactly as Add() names a
// temporary of `final_name`, not modified for ten minutes, and nothing else.
// A set of another process that is writing `final_name` now is left alone:
// its temporaries are younger, and the sweep waits for the folder's lock, so
// a Commit() midway keeps the earlier files it holds under temporary names.
// (A process stopped for longer than that with a set open finds its
// temporaries gone: its Commit() fails and the final names keep what they
// held.) Returns how many
// were removed; a folder that cannot be read has none to remove.
int RemoveStaleTemporaries(std::string_view final_name);

}  // namespace dsdeval

#endif  // DSDEVAL_IO_OUTPUT_FILE_SET_H_
