#include "io/output_file_set.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>

#include "base/printable.h"
#include "io/folder_lock.h"
#include "io/interrupt_cleanup.h"
#include "io/temporary_registry.h"

namespace dsdeval {

namespace {

// The longest own name (the part after the last '/') that common file
// systems take; a temporary's name is cut to fit.
constexpr std::size_t kMaxOwnName = 255;
constexpr std::string_view kTemporaryEnd = ".tmp";
constexpr int kRandomLetters = 6;
constexpr int kCreateAttempts = 100;
// How long a temporary rests untouched before it counts as one of a killed
// run: a live run writes a day's files within a second.
constexpr std::time_t kStaleAfterSeconds = 600;
constexpr std::string_view kLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

Status Failure(std::string_view action, std::string_view name, std::string_view reason) {
  std::string message = "cannot ";
  message += action;
  message += " '";
  message += Printable(name);
  message += "': ";
  message += reason;
  return Status::Error(std::move(message));
}

Status Failure(std::string_view action, std::string_view name, int error) {
  return Failure(action, name, std::strerror(error != 0 ? error : EIO));
}

// What a final name holds now.
struct FinalTarget {
  bool replaces_file = false;  // a regular file, whose permission bits are kept
  mode_t permissions = 0;
};

// Refuses a name that a rename cannot or must not replace. lstat() never
// opens anything, so a FIFO at the name cannot block the program.
Status CheckFinalName(const std::string& name, FinalTarget* target) {
  struct stat info;
  if (::lstat(name.c_str(), &info) != 0) {
    const int error = errno;
    if (error == ENOENT && !name.empty() && name.back() != '/') return Status::Ok();
    return Failure("create", name, error);
  }
  if (S_ISDIR(info.st_mode)) return Failure("create", name, EISDIR);
  if (S_ISLNK(info.st_mode)) return Status::Ok();
  if (!S_ISREG(info.st_mode)) return Failure("create", name, "not a regular file");
  if (target != nullptr) {
    target->replaces_file = true;
    target->permissions = info.st_mode & 0777;
  }
  return Status::Ok();
}

std::uint64_t Mix(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15u;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9u;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebu;
  return x ^ (x >> 31);
}

// Letters that make a temporary's name hard to guess and unlikely to be taken
// already; O_EXCL makes it unique. The process id comes in on every call, so
// processes forked from one parent draw different letters.
std::string RandomLetters() {
  static std::atomic<std::uint64_t> counter{0};
  const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
  std::uint64_t bits = Mix(++counter ^ (static_cast<std::uint64_t>(::getpid()) << 32) ^
                           static_cast<std::uint64_t>(nanoseconds));
  std::string letters;
  for (int i = 0; i < kRandomLetters; ++i) {
    letters += kLetters[bits % kLetters.size()];
    bits /= kLetters.size();
  }
  return letters;
}

// Where the own name of `final_name` starts: after its last '/'.
std::size_t OwnNameStart(std::string_view final_name) {
  const std::size_t slash = final_name.rfind('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}

// ".NAME." for the own name NAME, cut so that a temporary's whole own name
// stays within kMaxOwnName bytes.
std::string TemporaryStart(std::string_view own_name) {
  const std::size_t room = kMaxOwnName - 2 - kRandomLetters - kTemporaryEnd.size();
  return "." + std::string(own_name.substr(0, room)) + ".";
}

// "dir/.NAME.XXXXXX.tmp" for "dir/NAME".
std::string TemporaryName(std::string_view final_name) {
  const std::size_t own = OwnNameStart(final_name);
  return std::string(final_name.substr(0, own)) + TemporaryStart(final_name.substr(own)) +
         RandomLetters() + std::string(kTemporaryEnd);
}

// Whether `entry`, an own name, is one that TemporaryName() gives a
// temporary whose own name starts with `start`.
bool IsTemporaryName(std::string_view entry, std::string_view start) {
  if (entry.size() != start.size() + kRandomLetters + kTemporaryEnd.size()) return false;
  if (!entry.starts_with(start) || !entry.ends_with(kTemporaryEnd)) return false;
  const std::string_view letters = entry.substr(start.size(), kRandomLetters);
  return letters.find_first_not_of(kLetters) == std::string_view::npos;
}

// Holds back the signals that remove temporaries for the life of the object:
// while a new temporary is created and registered, so that none is left
// between the two, and while a set's temporaries take their final names.
class CleanupSignalsBlocked {
 public:
  CleanupSignalsBlocked() {
    sigset_t blocked;
    CleanupSignals(&blocked);
    ::pthread_sigmask(SIG_BLOCK, &blocked, &saved_);
  }
  ~CleanupSignalsBlocked() { ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
  CleanupSignalsBlocked(const CleanupSignalsBlocked&) = delete;
  CleanupSignalsBlocked& operator=(const CleanupSignalsBlocked&) = delete;

 private:
  sigset_t saved_;
};

}  // namespace

OutputFile::OutputFile(std::string name, std::string temporary, int fd, int slot)
    : name_(std::move(name)),
      temporary_(std::move(temporary)),
      fd_(fd),
      slot_(slot),
      buffer_(std::make_unique_for_overwrite<char[]>(kBufferSize)) {}

OutputFile::~OutputFile() { Discard(); }

Status OutputFile::Write(std::string_view bytes) {
  if (!error_.ok()) return error_;
  if (bytes.size() > kBufferSize - used_) {
    Status flushed = Flush();
    if (!flushed.ok()) return flushed;
    if (bytes.size() >= kBufferSize) return WriteOut(bytes.data(), bytes.size());
  }
  std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
  return Status::Ok();
}

Status OutputFile::Flush() {
  const std::size_t used = used_;
  used_ = 0;
  return WriteOut(buffer_.get(), used);
}

Status OutputFile::WriteOut(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd_, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return Fail(errno);
    }
    // A regular file that takes nothing would take nothing again.
    if (written == 0) return Fail(EIO);
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return Status::Ok();
}

Status OutputFile::WriteThrough(std::string_view bytes) {
  const CleanupSignalsBlocked blocked;
  if (Status written = Write(bytes); !written.ok()) return written;
  if (Status flushed = Flush(); !flushed.ok()) return flushed;
  return error_;
}

void OutputFile::KeepOnInterrupt() { KeepTemporaryOnInterrupt(slot_, name_.c_str()); }

Result<std::string> OutputFile::DescriptorPath() {
  if (!error_.ok()) return error_;
  std::string path = "/proc/self/fd/" + std::to_string(fd_);
  struct stat by_path;
  struct stat by_descriptor;
  if (::fstat(fd_, &by_descriptor) != 0 || ::stat(path.c_str(), &by_path) != 0 ||
      by_path.st_dev != by_descriptor.st_dev || by_path.st_ino != by_descriptor.st_ino) {
    return Failure("write", name_, "/proc/self/fd is not available");
  }
  // The library opens the path anew, for reading and writing.
  const mode_t permissions = by_descriptor.st_mode & 07777;
  if ((permissions & (S_IRUSR | S_IWUSR)) != (S_IRUSR | S_IWUSR) &&
      ::fchmod(fd_, permissions | S_IRUSR | S_IWUSR) == 0) {
    restore_permissions_ = static_cast<int>(permissions);
  }
  return path;
}

Status OutputFile::Fail(int error) {
  error_ = Failure("write", name_, error);
  return error_;
}

Status OutputFile::Finish() {
  if (error_.ok()) static_cast<void>(Flush());
  const int fd = std::exchange(fd_, -1);
  if (restore_permissions_ >= 0 && ::fchmod(fd, static_cast<mode_t>(restore_permissions_)) != 0 &&
      error_.ok()) {
    static_cast<void>(Fail(errno));
  }
  // A file system may report a failed write only at close(), so its result
  // counts as much as any write's.
  if (::close(fd) != 0 && error_.ok()) static_cast<void>(Fail(errno));
  return error_;
}

void OutputFile::Discard() {
  if (fd_ >= 0) {
    if (!renamed_) static_cast<void>(::ftruncate(fd_, 0));
    static_cast<void>(::close(std::exchange(fd_, -1)));
  }
  if (!renamed_ && !temporary_.empty()) static_cast<void>(::unlink(temporary_.c_str()));
  renamed_ = true;
  UnregisterTemporary(std::exchange(slot_, -1));
}

OutputFileSet::~OutputFileSet() { DiscardAll(); }

Result<OutputFile*> OutputFileSet::Add(std::string_view final_name) {
  std::string name(final_name);
  FinalTarget target;
  Status checked = CheckFinalName(name, &target);
  if (!checked.ok()) return checked;
  // Everything that allocates comes before the temporary exists: running out
  // of memory must not leave a file behind that nothing would remove.
  files_.reserve(files_.size() + 1);
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    auto created = std::unique_ptr<OutputFile>(new OutputFile(name, TemporaryName(name), -1, -1));
    CleanupSignalsBlocked blocked;
    const int fd = ::open(created->temporary_.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      const int error = errno;
      created->temporary_.clear();  // not this set's file: nothing to remove
      if (error == EEXIST || error == EINTR) continue;
      return Failure("create", name, error);
    }
    created->fd_ = fd;
    // The new file has 0666 less the umask; one that replaces a file keeps
    // that file's bits, also where the umask would take some away. A file
    // system without permission bits keeps its own.
    if (target.replaces_file) static_cast<void>(::fchmod(fd, target.permissions));
    created->slot_ = RegisterTemporary(created->temporary_.c_str());
    if (created->slot_ < 0) {
      return Failure("create", name, "too many output files open at once");
    }
    OutputFile* added = created.get();
    files_.push_back(std::move(created));  // room reserved above: no allocation
    return added;
  }
  return Failure("create", name, "no free temporary name");
}

Status OutputFileSet::Commit() {
  Status result;
  for (const std::unique_ptr<OutputFile>& file : files_) {
    Status finished = file->Finish();
    if (result.ok() && !finished.ok()) result = std::move(finished);
  }
  if (result.ok()) result = RenameAll();
  DiscardAll();
  return result;
}

namespace {

// Where the earlier file of a final name is kept while a set takes its names.
struct Earlier {
  enum class Held { kNone, kLinked, kMovedAside };
  std::string backup;  // a hidden name beside the final name
  Held held = Held::kNone;
};

// Gives the file at `name`, if any, the second name `earlier.backup`: a hard
// link, so that `name` never stands empty, or where the file system or the
// file's owner allows no link, a rename aside. 0, or the errno of a failure.
int KeepEarlier(const std::string& name, Earlier& earlier) {
  if (::link(name.c_str(), earlier.backup.c_str()) == 0) {
    earlier.held = Earlier::Held::kLinked;
    return 0;
  }
  if (errno == ENOENT) return 0;  // nothing there before
  if (::rename(name.c_str(), earlier.backup.c_str()) == 0) {
    earlier.held = Earlier::Held::kMovedAside;
    return 0;
  }
  return errno == ENOENT ? 0 : errno;
}

// Gives `name` back what it held before; `renamed` when the new file had
// taken the name. False when the earlier file stays under its hidden name.
bool PutBack(const std::string& name, const Earlier& earlier, bool renamed) {
  switch (earlier.held) {
    case Earlier::Held::kNone:
      return !renamed || ::unlink(name.c_str()) == 0 || errno == ENOENT;
    case Earlier::Held::kLinked:
      if (!renamed) return ::unlink(earlier.backup.c_str()) == 0 || errno == ENOENT;
      return ::rename(earlier.backup.c_str(), name.c_str()) == 0;
    case Earlier::Held::kMovedAside:
      return ::rename(earlier.backup.c_str(), name.c_str()) == 0;
  }
  return false;
}

}  // namespace

Status OutputFileSet::RenameAll() {
  // Everything that allocates comes first: once the first rename is done,
  // nothing may stop the set halfway.
  std::vector<std::string> names;
  std::vector<Earlier> earlier(files_.size());
  names.reserve(files_.size());
  for (std::size_t i = 0; i < files_.size(); ++i) {
    names.push_back(files_[i]->name_);
    earlier[i].backup = TemporaryName(files_[i]->name_);
  }
  // Another run committing into the same folder waits here, or this one
  // waits for it; a signal that ends the process meanwhile finds nothing
  // renamed yet.
  const FolderLocks locks(names);
  // A folder or FIFO put at a final name after Add() would make only some of
  // the renames fail; looking again first keeps the set whole.
  for (const std::string& name : names) {
    if (Status checked = CheckFinalName(name, nullptr); !checked.ok()) return checked;
  }
  std::size_t failed_at = files_.size();
  int error = 0;
  bool all_put_back = true;
  std::size_t kept_at = files_.size();  // the first earlier file left under its hidden name
  {
    // A signal that would end the process between two renames waits until
    // the last one is done (or all are undone): the final names then hold
    // all earlier files or all new ones, never a mix. The signal takes
    // effect when the mask is restored; every temporary is renamed and
    // unregistered by then, or still registered and removed by the cleanup.
    const CleanupSignalsBlocked blocked;
    for (std::size_t i = 0; i < files_.size(); ++i) {
      OutputFile& file = *files_[i];
      error = KeepEarlier(file.name_, earlier[i]);
      if (error == 0 && ::rename(file.temporary_.c_str(), file.name_.c_str()) != 0) error = errno;
      if (error != 0) {
        failed_at = i;
        break;
      }
      file.renamed_ = true;
      UnregisterTemporary(std::exchange(file.slot_, -1));
    }
    if (error == 0) {
      for (const Earlier& e : earlier) {
        if (e.held != Earlier::Held::kNone) static_cast<void>(::unlink(e.backup.c_str()));
      }
      return Status::Ok();
    }
    for (std::size_t i = failed_at + 1; i-- > 0;) {
      if (!PutBack(files_[i]->name_, earlier[i], i < failed_at)) {
        all_put_back = false;
        kept_at = i;
      }
    }
  }
  Status failure = Failure("create", files_[failed_at]->name_, error);
  if (all_put_back) return failure;
  return Status::Error(failure.message() + "; the earlier '" + Printable(files_[kept_at]->name_) +
                       "' could not be put back and is kept as '" +
                       Printable(earlier[kept_at].backup) + "'");
}

void OutputFileSet::DiscardAll() {
  for (const std::unique_ptr<OutputFile>& file : files_) file->Discard();
  files_.clear();
}

int RemoveStaleTemporaries(std::string_view final_name) {
  const std::size_t own = OwnNameStart(final_name);
  const std::string folder = own == 0 ? std::string(".") : std::string(final_name.substr(0, own));
  const std::string start = TemporaryStart(final_name.substr(own));
  // Under the folder's lock: the earlier files that another process's
  // Commit() keeps under temporary names while it renames are not stale.
  const FolderLocks locks({std::string(final_name)});
  const std::time_t now = std::time(nullptr);
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) return 0;
  int removed = 0;
  while (const dirent* entry = ::readdir(listing)) {
    if (!IsTemporaryName(entry->d_name, start)) continue;
    const std::string path = std::string(final_name.substr(0, own)) + entry->d_name;
    struct stat info;
    // lstat(): a link or a folder of that name is not a temporary. One
    // written to within kStaleAfterSeconds may belong to a live run.
    if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        info.st_mtime < now - kStaleAfterSeconds && ::unlink(path.c_str()) == 0) {
      ++removed;
    }
  }
  static_cast<void>(::closedir(listing));
  return removed;
}

}  // namespace dsdeval
