// A program started with standard descriptors closed gets /dev/null on them,
// so that the first file it opens cannot take number 0, 1 or 2.
#include "io/standard_descriptors.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>

#include "io/child.h"
#include "support/files.h"

namespace dsdeval {
namespace {

using dsdtest::Child;
using dsdtest::ChildPipes;
using dsdtest::DescribeWaitStatus;

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// What descriptor `fd` is: "null" (/dev/null, for reading and writing),
// "marker" or "other".
std::string Identify(int fd, const struct stat& null_device, const struct stat& marker) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return "closed";
  if (SameFile(info, marker)) return "marker";
  const bool read_write = (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDWR;
  if (SameFile(info, null_device) && read_write) return "null";
  return "other";
}

// Guards against a result file taking the number of a closed standard
// descriptor, so that console text lands in it.
TEST(StandardDescriptorsTest, ClosedOnesGetDevNullOpenOnesStay) {
  dsdtest::TempDir dir;
  const std::string marker_path = (dir.path() / "marker").string();
  dsdtest::WriteFile(marker_path, "");
  const struct {
    std::set<int> closed;
    std::string expected;
  } kCases[] = {
      {{}, "marker marker marker"}, {{0}, "null marker marker"},  {{1}, "marker null marker"},
      {{2}, "marker marker null"},  {{0, 2}, "null marker null"}, {{0, 1, 2}, "null null null"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.expected);
    Child child([&](const ChildPipes& pipes) {
      // The descriptors left open point at the marker file, so that it shows
      // whether they were left alone.
      const int marker_fd = ::open(marker_path.c_str(), O_RDONLY);
      for (int fd = 0; fd <= 2; ++fd) {
        if (c.closed.count(fd) != 0) {
          ::close(fd);
        } else {
          ::dup2(marker_fd, fd);
        }
      }
      ::close(marker_fd);
      Status status = KeepStandardDescriptorsOpen();
      if (!status.ok()) {
        dsdtest::WriteLine(pipes.to_parent, status.message());
        return 1;
      }
      struct stat null_device {};
      struct stat marker {};
      if (::stat("/dev/null", &null_device) != 0 || ::stat(marker_path.c_str(), &marker) != 0) {
        return 2;
      }
      std::string report = Identify(0, null_device, marker);
      for (int fd = 1; fd <= 2; ++fd) report += " " + Identify(fd, null_device, marker);
      dsdtest::WriteLine(pipes.to_parent, report);
      // The next file opened takes a number above the standard three.
      const int next = ::open(marker_path.c_str(), O_RDONLY);
      dsdtest::WriteLine(pipes.to_parent,
                         next > 2 ? "next above 2" : "next " + std::to_string(next));
      return 0;
    });
    EXPECT_EQ(child.ReadLine(), c.expected);
    EXPECT_EQ(child.ReadLine(), "next above 2");
    EXPECT_EQ(DescribeWaitStatus(child.Wait()), "exit 0");
  }
}

}  // namespace
}  // namespace dsdeval
