// What a program shows on its two standard streams, in one place.
//
// Standard output carries only the console lines (and --help, --version);
// standard error carries the warnings and the error lines. An error line is
// "PROGRAM: error: MESSAGE": a message names files with their bytes already
// made printable (base/printable.h), so a name is escaped exactly once; any
// byte outside printable ASCII that reaches the line anyway is written as
// \xNN, so the line stays one line. Console lines written before an error
// are flushed first, so the two streams interleave in the order of events.
//
// The writes themselves are checked at the points where a program finishes a
// FILE: FlushConsole() and FlushWarnings() fail when anything written to
// their stream since the start could not be written (a full disk, a closed
// pipe), with the system's reason.
#ifndef DSDEVAL_COMMAND_PROGRAM_OUTPUT_H_
#define DSDEVAL_COMMAND_PROGRAM_OUTPUT_H_

#include <cstdio>
#include <string>
#include <string_view>

#include "base/status.h"

namespace dsdeval {

// `text` with every byte outside printable ASCII as \xNN; printable text,
// backslashes included, stays as it is.
std::string OneLine(std::string_view text);

// The line that names the FILE whose console lines follow, when a command
// is given several: "==> NAME <==".
std::string FileHeading(std::string_view name);

class ProgramOutput {
 public:
  ProgramOutput(std::string_view program, std::FILE* out, std::FILE* err)
      : program_(program), out_(out), err_(err) {}

  std::string_view program() const { return program_; }
  std::FILE* out() const { return out_; }
  std::FILE* err() const { return err_; }

  // Console text, written as it is.
  void Say(std::string_view text) const;
  // The heading of a FILE, flushed before the FILE's warnings can follow.
  void Heading(std::string_view name) const;

  // Writes the error line of `status`; returns kExitFailure.
  int Fail(const Status& status) const;
  // Writes "PROGRAM: error: MESSAGE; see 'PROGRAM --help'"; returns
  // kExitUsage.
  int FailUsage(const Status& status) const;
  // Shows --help or --version: kExitOk, or kExitFailure with the error line
  // when standard output cannot take it.
  int Show(std::string_view text) const;

  Status FlushConsole() const;
  Status FlushWarnings() const;

 private:
  void ErrorLine(std::string_view message, std::string_view tail) const;

  std::string_view program_;
  std::FILE* out_;
  std::FILE* err_;
};

}  // namespace dsdeval

#endif  // DSDEVAL_COMMAND_PROGRAM_OUTPUT_H_
