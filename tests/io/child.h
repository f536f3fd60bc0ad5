// A forked child process for the tests of safe writing: signals, resource
// limits and closed descriptors belong to a process of their own, not to the
// test program. Kept minimal and local to these tests.
#ifndef DSDEVAL_TESTS_IO_CHILD_H_
#define DSDEVAL_TESTS_IO_CHILD_H_

#include <sys/types.h>

#include <functional>
#include <string>

namespace dsdtest {

// Ends of the two pipes as the child sees them.
struct ChildPipes {
  int to_parent;    // lines for ReadLine()
  int from_parent;  // lines from Send()
};

class Child {
 public:
  // Forks; the child runs `body` and exits with what it returns (99 when it
  // throws). A child still running after `timeout_seconds` ends by SIGALRM,
  // so a test that would hang fails instead.
  explicit Child(std::function<int(const ChildPipes&)> body, unsigned timeout_seconds = 30);
  ~Child();  // kills and reaps a child that is still running
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // The next line the child wrote (without its '\n'); empty at the end.
  std::string ReadLine();
  // Everything the child writes from now until it closes its end.
  std::string ReadAll();
  void Send(const std::string& line);
  void Signal(int signal_number);
  // Waits for the child and returns its raw wait status.
  int Wait();

 private:
  pid_t pid_ = -1;
  int from_child_ = -1;
  int to_child_ = -1;
};

// Helpers for the child's side.
void WriteLine(int fd, const std::string& line);
std::string ReadLineFrom(int fd);

// "exit 1", "signal 15 (Terminated)", for messages of failed expectations.
std::string DescribeWaitStatus(int status);

}  // namespace dsdtest

#endif  // DSDEVAL_TESTS_IO_CHILD_H_
