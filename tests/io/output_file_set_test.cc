// Output file sets: files appear under their final names only whole and all
// together, links and special files at a name are never written through, and
// every way of failing leaves the earlier files and no temporary behind.
#include "io/output_file_set.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "io/child.h"
#include "io/close_fault.h"
#include "io/folder.h"
#include "io/interrupt_cleanup.h"
#include "io/temporary_registry.h"
#include "support/files.h"
#include "support/result_texts.h"

namespace dsdeval {
namespace {

namespace fs = std::filesystem;
using dsdtest::Child;
using dsdtest::ChildPipes;
using dsdtest::DescribeWaitStatus;
using dsdtest::Entries;
using dsdtest::IsTemporaryOf;
using dsdtest::ReadFile;
using dsdtest::Sorted;
using dsdtest::TempDir;
using dsdtest::WriteFile;

const std::vector<std::string> kNames = dsdtest::ResultNames("day");

// Distinct text for file `index` of writer `writer`, some of it longer than a
// buffer, so that contents of two writers or two files cannot be confused.
std::string Content(int writer, int index) {
  std::string text = "writer " + std::to_string(writer) + " file " + std::to_string(index) + "\n";
  const std::size_t size = static_cast<std::size_t>(index) * 41000 + 300;
  for (std::size_t i = 0; text.size() < size; ++i) {
    text += static_cast<char>('a' + (i + static_cast<std::size_t>(writer)) % 26);
  }
  return text;
}

// Writes `text` in pieces of changing size: some fill the buffer exactly,
// some overflow it, some are larger than the whole buffer.
Status WriteInPieces(OutputFile* file, const std::string& text) {
  static constexpr std::array<std::size_t, 6> kPieces = {1, 183, 88, 65536 - 272, 70000, 5000};
  std::size_t done = 0;
  for (std::size_t i = 0; done < text.size(); ++i) {
    const std::size_t piece = std::min(kPieces[i % kPieces.size()], text.size() - done);
    Status status = file->Write(std::string_view(text).substr(done, piece));
    if (!status.ok()) return status;
    done += piece;
  }
  return Status::Ok();
}

// Writes contents[i] to names[i] as one set and commits it.
Status WriteSet(const std::vector<std::string>& names, const std::vector<std::string>& contents) {
  OutputFileSet set;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const Result<OutputFile*> file = set.Add(names[i]);
    if (!file.ok()) return file.status();
    if (Status status = WriteInPieces(file.value(), contents[i]); !status.ok()) return status;
  }
  return set.Commit();
}

std::size_t OpenDescriptors() {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

// How many of this process's descriptors open a file in `folder` and stay
// open in a program it starts.
int OpenAcrossExec(const fs::path& folder) {
  int count = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const std::string target = fs::read_symlink(entry.path(), error).string();
    if (error || !target.starts_with(folder.string() + "/")) continue;
    const int fd = std::stoi(entry.path().filename().string());
    if ((::fcntl(fd, F_GETFD) & FD_CLOEXEC) == 0) ++count;
  }
  return count;
}

mode_t Permissions(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

bool IsRegularFile(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

class OutputFileSetTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return (dir_.path() / name).string(); }

  std::vector<std::string> Paths() const {
    std::vector<std::string> paths;
    for (const std::string& name : kNames) paths.push_back(Path(name));
    return paths;
  }

  void WriteOldResults() const { dsdtest::WriteOldResults(dir_.path(), kNames); }
  void ExpectOldResultsOnly() const { dsdtest::ExpectOldResultsOnly(dir_.path(), kNames); }

  TempDir dir_;
};

// Guards against a final name holding partial data before the commit, an old
// file rewritten in place (its other links changing), or a descriptor leak.
TEST_F(OutputFileSetTest, FilesTakeTheirNamesWholeAndOnlyAtCommit) {
  // Half of the names hold earlier results; one of those is also linked
  // elsewhere, which must keep the old text (a new file, no rewrite in place).
  for (std::size_t i = 0; i < kNames.size(); i += 2) WriteFile(Path(kNames[i]), "old\n");
  ASSERT_EQ(::link(Path(kNames[0]).c_str(), Path("kept").c_str()), 0);
  const std::size_t descriptors = OpenDescriptors();
  {
    OutputFileSet set;
    for (std::size_t i = 0; i < kNames.size(); ++i) {
      const Result<OutputFile*> file = set.Add(Path(kNames[i]));
      ASSERT_TRUE(file.ok());
      EXPECT_EQ(file.value()->name(), Path(kNames[i]));
      ASSERT_TRUE(WriteInPieces(file.value(), Content(0, static_cast<int>(i))).ok());
    }
    // While writing: the old results as they were, each new file under a
    // temporary that carries its final name.
    const std::vector<std::string> entries = Entries(dir_.path());
    EXPECT_EQ(entries.size(), 3 + 1 + kNames.size());
    for (std::size_t i = 0; i < kNames.size(); ++i) {
      if (i % 2 == 0) {
        EXPECT_EQ(ReadFile(Path(kNames[i])), "old\n");
      } else {
        EXPECT_FALSE(fs::exists(fs::symlink_status(Path(kNames[i]))));
      }
      EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                              [&](const std::string& e) { return IsTemporaryOf(e, kNames[i]); }),
                1)
          << kNames[i];
    }
    // A program started meanwhile does not inherit the files.
    EXPECT_EQ(OpenAcrossExec(dir_.path()), 0);
    ASSERT_TRUE(set.Commit().ok());
  }
  std::vector<std::string> expected = kNames;
  expected.push_back("kept");
  EXPECT_EQ(Entries(dir_.path()), Sorted(expected));
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    EXPECT_TRUE(IsRegularFile(Path(kNames[i])));
    EXPECT_EQ(ReadFile(Path(kNames[i])), Content(0, static_cast<int>(i))) << kNames[i];
  }
  EXPECT_EQ(ReadFile(Path("kept")), "old\n");
  EXPECT_EQ(OpenDescriptors(), descriptors);
}

// Guards against a set dropped without commit leaving temporaries or changing
// the earlier results.
TEST_F(OutputFileSetTest, SetDroppedWithoutCommitLeavesTheFolderAsItWas) {
  WriteOldResults();
  const std::size_t descriptors = OpenDescriptors();
  {
    OutputFileSet set;
    for (std::size_t i = 0; i < kNames.size(); ++i) {
      const Result<OutputFile*> file = set.Add(Path(kNames[i]));
      ASSERT_TRUE(file.ok());
      ASSERT_TRUE(WriteInPieces(file.value(), Content(0, static_cast<int>(i))).ok());
    }
  }
  ExpectOldResultsOnly();
  EXPECT_EQ(OpenDescriptors(), descriptors);
}

// Guards against a link at a result name being followed, so that its target
// (a file, a FIFO, a folder) is written or opened.
TEST_F(OutputFileSetTest, LinkAtANameIsReplacedAndItsTargetLeftAlone) {
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  fs::create_directory(Path("folder"));
  WriteFile(Path("victim"), "precious\n");
  fs::permissions(Path("victim"), fs::perms(0600));
  for (const std::string target : {"victim", "absent", "fifo", "folder"}) {
    SCOPED_TRACE(target);
    const std::string name = Path("link_to_" + target);
    fs::create_symlink(Path(target), name);
    // In a child, so that opening the FIFO through the link would end by the
    // alarm instead of hanging the test.
    Child child(
        [&](const ChildPipes& pipes) {
          ::umask(022);
          Status status = WriteSet({name}, {"new\n"});
          dsdtest::WriteLine(pipes.to_parent, status.message());
          return status.ok() ? 0 : 1;
        },
        10);
    EXPECT_EQ(child.ReadLine(), "");
    EXPECT_EQ(DescribeWaitStatus(child.Wait()), "exit 0");
    // Read only once it is no link, so that a faulty run cannot make the
    // test itself open the FIFO.
    ASSERT_TRUE(IsRegularFile(name));
    EXPECT_EQ(ReadFile(name), "new\n");
    EXPECT_EQ(Permissions(name), 0644u);  // a new file's, not the target's
  }
  EXPECT_EQ(ReadFile(Path("victim")), "precious\n");
  EXPECT_EQ(Permissions(Path("victim")), 0600u);
  EXPECT_FALSE(fs::exists(fs::symlink_status(Path("absent"))));
  EXPECT_TRUE(fs::is_fifo(Path("fifo")));
  EXPECT_TRUE(fs::is_empty(Path("folder")));
  EXPECT_EQ(Entries(dir_.path()), Sorted({"fifo", "folder", "link_to_absent", "link_to_fifo",
                                          "link_to_folder", "link_to_victim", "victim"}));
}

// Guards against a FIFO, socket or folder at a result name being opened (a
// FIFO would block) instead of refused.
TEST_F(OutputFileSetTest, NameHoldingNoFileIsRefusedWithoutOpeningIt) {
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  fs::create_directory(Path("folder"));
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = Path("socket");
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(sock);
  const std::vector<std::string> before = Entries(dir_.path());

  const struct {
    std::string name;
    std::string message;
  } kCases[] = {
      {Path("fifo"), "cannot create '" + Path("fifo") + "': not a regular file"},
      {Path("socket"), "cannot create '" + Path("socket") + "': not a regular file"},
      {Path("folder"), "cannot create '" + Path("folder") + "': Is a directory"},
      {"/dev/null", "cannot create '/dev/null': not a regular file"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Child child(
        [&](const ChildPipes& pipes) {
          // A file added before the refused one has its temporary removed
          // when the set goes.
          OutputFileSet set;
          if (!set.Add(Path("day_c.01t")).ok()) return 2;
          const Result<OutputFile*> file = set.Add(c.name);
          dsdtest::WriteLine(pipes.to_parent, file.status().message());
          return file.ok() ? 0 : 1;
        },
        10);
    EXPECT_EQ(child.ReadLine(), c.message);
    EXPECT_EQ(DescribeWaitStatus(child.Wait()), "exit 1");
    EXPECT_EQ(Entries(dir_.path()), before);
  }
  EXPECT_TRUE(fs::is_fifo(Path("fifo")));
  EXPECT_TRUE(fs::is_empty(Path("folder")));
  for (const std::string& entry : Entries("/dev")) EXPECT_FALSE(IsTemporaryOf(entry, "null"));
}

// Guards against a creation error that names the temporary instead of the
// final name, or leaves an entry behind.
TEST_F(OutputFileSetTest, CreationErrorsNameTheFileAndTheReason) {
  WriteFile(Path("plain"), "");
  fs::create_directory(Path("sub"));
  const std::vector<std::string> before = Entries(dir_.path());
  const std::string too_long(300, 'n');
  const struct {
    std::string name;
    std::string message;
  } kCases[] = {
      {Path("missing/day_c.01t"),
       "cannot create '" + Path("missing/day_c.01t") + "': No such file or directory"},
      {Path("plain/day_c.01t"), "cannot create '" + Path("plain/day_c.01t") + "': Not a directory"},
      {Path("sub") + "/", "cannot create '" + Path("sub") + "/': Is a directory"},
      {"", "cannot create '': No such file or directory"},
      {Path(too_long), "cannot create '" + Path(too_long) + "': File name too long"},
      // A name's bytes outside printable ASCII, and the backslash, as \xNN.
      {Path("missing/d\r\xff\\x\x7f"),
       "cannot create '" + Path("missing/d\\x0d\\xff\\x5cx\\x7f") + "': No such file or directory"},
  };
  for (const auto& c : kCases) {
    OutputFileSet set;
    const Result<OutputFile*> file = set.Add(c.name);
    EXPECT_FALSE(file.ok()) << c.name;
    EXPECT_EQ(file.status().message(), c.message);
    EXPECT_EQ(Entries(dir_.path()), before);
  }
}

// Guards against a folder the user may not write into giving another error
// than the system's, or changing its earlier result.
TEST_F(OutputFileSetTest, FolderWithoutWritePermissionGivesPermissionDenied) {
  // Root may write everywhere, so as root the child gives up root first.
  fs::permissions(dir_.path(), fs::perms(0755));
  const std::string locked = Path("locked");
  fs::create_directory(locked);
  WriteFile(locked + "/day_c.01t", "old\n");
  fs::permissions(locked, fs::perms(0555));
  Child child([&](const ChildPipes& pipes) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 2;
    if (::chdir(locked.c_str()) != 0) return 3;
    Status status = WriteSet({"day_c.01t"}, {"new\n"});
    dsdtest::WriteLine(pipes.to_parent, status.message());
    return 0;
  });
  EXPECT_EQ(child.ReadLine(), "cannot create 'day_c.01t': Permission denied");
  EXPECT_EQ(DescribeWaitStatus(child.Wait()), "exit 0");
  fs::permissions(locked, fs::perms(0755));
  EXPECT_EQ(Entries(locked), std::vector<std::string>{"day_c.01t"});
  EXPECT_EQ(ReadFile(locked + "/day_c.01t"), "old\n");
}

// Guards against a replaced result losing its permission bits, or a new one
// ignoring the umask.
TEST_F(OutputFileSetTest, ReplacedFileKeepsItsPermissionsNewFileFollowsUmask) {
  const struct {
    int old_mode;  // -1: no file before
    mode_t umask;
    mode_t expected;
  } kCases[] = {
      {0600, 022, 0600}, {0664, 022, 0664}, {0640, 077, 0640},
      {0755, 022, 0755}, {-1, 022, 0644},   {-1, 027, 0640},
  };
  const mode_t saved = ::umask(022);
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.old_mode) + " " + std::to_string(c.umask));
    const std::string name = Path("day_c.01t");
    fs::remove(name);
    if (c.old_mode >= 0) {
      WriteFile(name, "old\n");
      ASSERT_EQ(::chmod(name.c_str(), static_cast<mode_t>(c.old_mode)), 0);
    }
    ::umask(c.umask);
    const Status status = WriteSet({name}, {"new\n"});
    ::umask(022);
    ASSERT_TRUE(status.ok()) << status.message();
    EXPECT_EQ(ReadFile(name), "new\n");
    EXPECT_EQ(Permissions(name), c.expected);
  }
  ::umask(saved);
}

// Guards against a long final name whose temporary name would be too long for
// a folder entry.
TEST_F(OutputFileSetTest, LongOwnNameGetsAShortenedTemporary) {
  // 250 bytes fit a folder entry; ".NAME.XXXXXX.tmp" would not.
  const std::string name(250, 'r');
  OutputFileSet set;
  const Result<OutputFile*> file = set.Add(Path(name));
  ASSERT_TRUE(file.ok()) << file.status().message();
  ASSERT_TRUE(file.value()->Write("new\n").ok());
  const std::vector<std::string> entries = Entries(dir_.path());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_LE(entries[0].size(), 255u);
  EXPECT_EQ(entries[0].substr(0, 101), "." + name.substr(0, 100));
  ASSERT_TRUE(set.Commit().ok());
  EXPECT_EQ(Entries(dir_.path()), std::vector<std::string>{name});
  EXPECT_EQ(ReadFile(Path(name)), "new\n");
}

// Guards against a file beyond the size limit being committed cut short,
// whether the limit is reached while writing or only at the commit.
TEST_F(OutputFileSetTest, FileSizeLimitIsAWriteErrorAndLeavesTheEarlierResults) {
  // Under a file size limit of 100000 bytes the second file grows beyond
  // it: in one case while it is written, in the other only when Commit()
  // writes out the last buffer.
  const struct {
    std::size_t size;
    std::string outcome;
  } kCases[] = {
      {200000, "write: cannot write 'day_c.01d': File too large"},
      {120000, "commit: cannot write 'day_c.01d': File too large"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.size);
    WriteOldResults();
    Child child([&](const ChildPipes& pipes) {
      InstallInterruptCleanup();
      if (::chdir(dir_.path().c_str()) != 0) return 2;
      rlimit limit{};
      if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
      limit.rlim_cur = 100000;
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
      OutputFileSet set;
      std::vector<OutputFile*> files(kNames.size());
      for (std::size_t i = 0; i < kNames.size(); ++i) {
        const Result<OutputFile*> file = set.Add(kNames[i]);
        if (!file.ok()) return 2;
        files[i] = file.value();
        if (i != 1 && !files[i]->Write("new\n").ok()) return 2;
      }
      const std::string piece(1000, 'x');
      for (std::size_t done = 0; done < c.size; done += piece.size()) {
        Status status = files[1]->Write(piece);
        if (!status.ok()) {
          dsdtest::WriteLine(pipes.to_parent, "write: " + status.message());
          return 1;
        }
      }
      Status status = set.Commit();
      dsdtest::WriteLine(pipes.to_parent, "commit: " + status.message());
      return status.ok() ? 0 : 1;
    });
    EXPECT_EQ(child.ReadLine(), c.outcome);
    EXPECT_EQ(DescribeWaitStatus(child.Wait()), "exit 1");
    ExpectOldResultsOnly();
  }
}

// Guards against a commit that renames some files and then fails on a folder
// put at a later name, leaving a mixed set.
TEST_F(OutputFileSetTest, CommitRefusesWhenAFolderTookANameMeanwhile) {
  WriteOldResults();
  OutputFileSet set;
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    const Result<OutputFile*> file = set.Add(Path(kNames[i]));
    ASSERT_TRUE(file.ok());
    ASSERT_TRUE(file.value()->Write("new\n").ok());
  }
  fs::remove(Path(kNames[3]));
  fs::create_directory(Path(kNames[3]));
  EXPECT_EQ(set.Commit().message(), "cannot create '" + Path(kNames[3]) + "': Is a directory");
  EXPECT_EQ(Entries(dir_.path()), Sorted(kNames));
  EXPECT_TRUE(fs::is_directory(Path(kNames[3])));
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (i != 3) {
      EXPECT_EQ(ReadFile(Path(kNames[i])), "old " + kNames[i] + "\n");
    }
  }
}

// Guards against a temporary outside the signal handler's table, which a
// signal would leave behind.
TEST_F(OutputFileSetTest, FileBeyondTheTableOfTemporariesIsRefused) {
  // A temporary that the signal handler could not find would be left behind
  // by a signal, so there is none outside the table.
  OutputFileSet set;
  for (int i = 0; i < kMaxTemporaries; ++i) {
    ASSERT_TRUE(set.Add(Path("f" + std::to_string(i))).ok()) << i;
  }
  EXPECT_EQ(set.Add(Path("extra")).status().message(),
            "cannot create '" + Path("extra") + "': too many output files open at once");
  EXPECT_EQ(Entries(dir_.path()).size(), static_cast<std::size_t>(kMaxTemporaries));
  ASSERT_TRUE(set.Commit().ok());
  EXPECT_FALSE(fs::exists(Path("extra")));
  EXPECT_EQ(Entries(dir_.path()).size(), static_cast<std::size_t>(kMaxTemporaries));
}

// Guards against a write error reported only by close() committing a file
// that may be short.
TEST_F(OutputFileSetTest, CloseThatFailsIsAWriteErrorAndLeavesTheEarlierResults) {
  // A file system that reports a failed write only when the file is closed
  // (NFS, a quota): the set must not commit a file that may be short.
  const struct {
    int error;
    std::size_t failing;  // index in kNames
  } kCases[] = {{EIO, 0}, {EDQUOT, 4}, {ENOSPC, 5}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(kNames[c.failing]);
    WriteOldResults();
    dsdtest::FailNextCloseOf("/." + kNames[c.failing] + ".", c.error);
    const Status status = WriteSet(Paths(), {"1\n", "2\n", "3\n", "4\n", "5\n", "6\n"});
    EXPECT_FALSE(dsdtest::CloseFailureArmed()) << "the temporary was never closed";
    EXPECT_EQ(status.message(),
              "cannot write '" + Path(kNames[c.failing]) + "': " + std::strerror(c.error));
    ExpectOldResultsOnly();
  }
}

// Guards against a discarded temporary keeping its slot, so that later sets
// run out of slots.
TEST_F(OutputFileSetTest, DiscardedTemporariesGiveTheirSlotsBack) {
  // More temporaries are discarded, in every way a set discards them, than
  // the table has slots; a leaked slot would make a later set fail to add.
  for (int round = 0; round < kMaxTemporaries + 1; ++round) {
    SCOPED_TRACE(round);
    {
      OutputFileSet dropped;  // never committed
      ASSERT_TRUE(dropped.Add(Path("dropped")).ok());
    }
    {
      OutputFileSet failed;  // its commit fails on a folder at the name
      ASSERT_TRUE(failed.Add(Path("kept")).ok());
      ASSERT_TRUE(failed.Add(Path("taken")).ok());
      fs::create_directory(Path("taken"));
      EXPECT_FALSE(failed.Commit().ok());
      fs::remove(Path("taken"));
    }
    {
      OutputFileSet refused;  // a file it could not add
      ASSERT_TRUE(refused.Add(Path("before")).ok());
      EXPECT_FALSE(refused.Add(Path("missing/x")).ok());
    }
  }
  EXPECT_EQ(Entries(dir_.path()), std::vector<std::string>{});
  OutputFileSet set;
  for (int i = 0; i < kMaxTemporaries; ++i) {
    ASSERT_TRUE(set.Add(Path("f" + std::to_string(i))).ok()) << i;
  }
  ASSERT_TRUE(set.Commit().ok());
  EXPECT_EQ(Entries(dir_.path()).size(), static_cast<std::size_t>(kMaxTemporaries));
}

// Guards against two writers of the same names leaving a file mixed of both,
// or a name without a whole file.
TEST_F(OutputFileSetTest, ConcurrentCommitsLeaveOneWritersWholeFileAtEachName) {
  const std::vector<std::string> paths = Paths();
  std::array<std::vector<std::string>, 2> contents;
  for (int w = 0; w < 2; ++w) {
    for (std::size_t i = 0; i < kNames.size(); ++i) {
      contents[w].push_back(Content(w, static_cast<int>(i)));
    }
  }
  for (int round = 0; round < 50; ++round) {
    SCOPED_TRACE(round);
    std::vector<std::unique_ptr<Child>> writers;
    for (int w = 0; w < 2; ++w) {
      writers.push_back(std::make_unique<Child>([&, w](const ChildPipes& pipes) {
        // Both start together.
        if (dsdtest::ReadLineFrom(pipes.from_parent) != "go") return 2;
        Status status = WriteSet(paths, contents[w]);
        dsdtest::WriteLine(pipes.to_parent, status.message());
        return status.ok() ? 0 : 1;
      }));
    }
    for (const auto& writer : writers) writer->Send("go");
    for (const auto& writer : writers) {
      EXPECT_EQ(writer->ReadLine(), "");
      EXPECT_EQ(DescribeWaitStatus(writer->Wait()), "exit 0");
    }
    ASSERT_EQ(Entries(dir_.path()), Sorted(kNames));
    for (std::size_t i = 0; i < kNames.size(); ++i) {
      const std::string text = ReadFile(paths[i]);
      EXPECT_TRUE(text == contents[0][i] || text == contents[1][i])
          << kNames[i] << " holds " << text.size() << " bytes of neither writer";
    }
  }
}

// Guards against a commit that renames without the output folder's lock
// (two runs of one day would then leave a mixed set) or that leaves a lock
// file behind: while another process holds flock() on the folder itself, the
// set waits with its temporaries complete and the earlier results in place;
// once the lock is given up, the set commits.
TEST_F(OutputFileSetTest, CommitWaitsForTheLockOnTheFolder) {
  WriteOldResults();
  const std::vector<std::string> paths = Paths();
  std::vector<std::string> contents;
  for (std::size_t i = 0; i < kNames.size(); ++i)
    contents.push_back(Content(0, static_cast<int>(i)));
  Child writer([&](const ChildPipes& pipes) {
    if (dsdtest::ReadLineFrom(pipes.from_parent) != "go") return 2;
    const Status status = WriteSet(paths, contents);
    dsdtest::WriteLine(pipes.to_parent, status.message());
    return status.ok() ? 0 : 1;
  });
  // Opened after the fork, so that the writer holds no copy of the lock.
  const int folder = ::open(dir_.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  ASSERT_EQ(::flock(folder, LOCK_EX), 0);
  writer.Send("go");
  // The writer has its six temporaries, then waits for the lock.
  for (int wait = 0; wait < 500 && Entries(dir_.path()).size() < 2 * kNames.size(); ++wait) {
    ::usleep(10000);
  }
  ::usleep(200000);
  EXPECT_EQ(Entries(dir_.path()).size(), 2 * kNames.size())
      << "renamed while the folder was locked";
  for (const std::string& name : kNames) EXPECT_EQ(ReadFile(Path(name)), "old " + name + "\n");
  ::close(folder);
  EXPECT_EQ(writer.ReadLine(), "");
  EXPECT_EQ(DescribeWaitStatus(writer.Wait()), "exit 0");
  EXPECT_EQ(Entries(dir_.path()), Sorted(kNames));
  for (std::size_t i = 0; i < kNames.size(); ++i) EXPECT_EQ(ReadFile(paths[i]), contents[i]);
}

// Guards against a process forked from a writer (dsdplot's reading
// processes) removing the writer's temporaries when a signal ends it: the
// table of temporaries is inherited, the files are not the child's.
TEST_F(OutputFileSetTest, ForkedChildEndedBySignalLeavesTheTemporariesOfItsParent) {
  const std::vector<std::string> paths = Paths();
  Child writer([&](const ChildPipes& /*pipes*/) {
    InstallInterruptCleanup();
    OutputFileSet set;
    for (const std::string& path : paths) {
      const Result<OutputFile*> file = set.Add(path);
      if (!file.ok() || !file.value()->Write("new\n").ok()) return 2;
    }
    const pid_t reader = ::fork();
    if (reader == 0) {
      ::raise(SIGTERM);
      ::_exit(3);
    }
    int status = 0;
    if (reader < 0 || ::waitpid(reader, &status, 0) != reader) return 4;
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGTERM) return 5;
    return set.Commit().ok() ? 0 : 1;
  });
  EXPECT_EQ(DescribeWaitStatus(writer.Wait()), "exit 0");
  EXPECT_EQ(Entries(dir_.path()), Sorted(kNames));
  for (const std::string& path : paths) EXPECT_EQ(ReadFile(path), "new\n");
}

}  // namespace
}  // namespace dsdeval
