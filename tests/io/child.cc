/*
 * Runs a function in a forked process joined to the test by two pipes, one for each direction. The
 * parent reads lines or all remaining output from one, writes lines to the other and collects the
 * wait status. The line helpers take bare descriptors, so the child's function can use them too.
 */
#include "io/child.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace dsdtest {

namespace {

void MakePipe(int ends[2]) {
  if (::pipe(ends) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
}

}  // namespace

Child::Child(std::function<int(const ChildPipes&)> body, unsigned timeout_seconds) {
  int up[2];
  int down[2];
  MakePipe(up);
  MakePipe(down);
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  // Each side closes the ends it does not use. If the parent kept up[1], its reads would never see
  // the end of the pipe.
  if (pid_ == 0) {
    ::close(up[0]);
    ::close(down[1]);
    ::alarm(timeout_seconds);
    // Stays 99 when the body throws, because the assignment is then never reached.
    int code = 99;
    try {
      code = body(ChildPipes{up[1], down[0]});
    } catch (...) {
    }
    // No destructors or exit handlers of the test program run in the child.
    ::_exit(code);
  }
  ::close(up[1]);
  ::close(down[0]);
  from_child_ = up[0];
  to_child_ = down[1];
}

Child::~Child() {
  // Wait() resets pid_ to -1, so a child already reaped is not signalled here.
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    static_cast<void>(Wait());
  }
  ::close(from_child_);
  if (to_child_ >= 0) ::close(to_child_);
}

std::string Child::ReadLine() { return ReadLineFrom(from_child_); }

std::string Child::ReadAll() {
  std::string text;
  char block[4096];
  for (;;) {
    const ssize_t got = ::read(from_child_, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return text;
    text.append(block, static_cast<std::size_t>(got));
  }
}

void Child::Send(const std::string& line) { WriteLine(to_child_, line); }

void Child::Signal(int signal_number) { ::kill(pid_, signal_number); }

int Child::Wait() {
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  return status;
}

void WriteLine(int fd, const std::string& line) {
  const std::string text = line + '\n';
  std::size_t done = 0;
  while (done < text.size()) {
    // A pipe may take only part of the text, so each round goes on from `done`.
    const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    done += static_cast<std::size_t>(put);
  }
}

std::string ReadLineFrom(int fd) {
  std::string line;
  char c;
  for (;;) {
    // Reads single bytes so that nothing after the newline is taken from a later read.
    const ssize_t got = ::read(fd, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 || c == '\n') return line;
    line += c;
  }
}

std::string DescribeWaitStatus(int status) {
  if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    return "signal " + std::to_string(WTERMSIG(status)) + " (" + ::strsignal(WTERMSIG(status)) +
           ")";
  }
  return "status " + std::to_string(status);
}

}  // namespace dsdtest
