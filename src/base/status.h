// The outcome of an operation that can fail.
//
// A Status is either ok or holds a one-line message saying what failed and
// why ("cannot create 'day_c.01t': Permission denied"). The message is the
// whole text a user sees after the program's "NAME: error: " prefix. Every
// function of both programs that can fail returns a Status (or takes one
// back through a Result), so failures are never ignored by accident.
#ifndef DSDEVAL_BASE_STATUS_H_
#define DSDEVAL_BASE_STATUS_H_

#include <string>
#include <utility>

namespace dsdeval {

class [[nodiscard]] Status {
 public:
  // An ok status.
  Status() = default;
  static Status Ok() { return Status(); }
  static Status Error(std::string message) { return Status(std::move(message)); }

  bool ok() const { return !failed_; }
  // Empty for an ok status.
  const std::string& message() const { return message_; }

 private:
  explicit Status(std::string message) : message_(std::move(message)), failed_(true) {}

  std::string message_;
  bool failed_ = false;
};

}  // namespace dsdeval

#endif  // DSDEVAL_BASE_STATUS_H_
