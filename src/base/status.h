// The outcome of an operation that can fail.
//
// A Status is either ok or holds a one-line message saying what failed and
// why ("cannot create 'day_c.01t': Permission denied"). The message is the
// whole text a user sees after the program's "NAME: error: " prefix. Every
// function of both programs that can fail returns a Status, so failures are
// never ignored by accident. An ok status is a single null pointer: cheap to
// make, pass and test on paths that run once per line or per interval.
#ifndef DSDEVAL_BASE_STATUS_H_
#define DSDEVAL_BASE_STATUS_H_

#include <memory>
#include <string>
#include <utility>

namespace dsdeval {

class [[nodiscard]] Status {
 public:
  // An ok status.
  Status() = default;
  Status(const Status& other)
      : message_(other.message_ ? std::make_unique<std::string>(*other.message_) : nullptr) {}
  Status& operator=(const Status& other) {
    if (this != &other) *this = Status(other);
    return *this;
  }
  Status(Status&&) noexcept = default;
  Status& operator=(Status&&) noexcept = default;

  static Status Ok() { return Status(); }
  static Status Error(std::string message) {
    Status status;
    status.message_ = std::make_unique<std::string>(std::move(message));
    return status;
  }

  bool ok() const { return message_ == nullptr; }
  // Empty for an ok status.
  const std::string& message() const { return message_ ? *message_ : Empty(); }

 private:
  static const std::string& Empty() {
    static const std::string empty;
    return empty;
  }

  std::unique_ptr<std::string> message_;
};

}  // namespace dsdeval

#endif  // DSDEVAL_BASE_STATUS_H_
