// A value, or the Status that says why there is none.
//
// A Result<T> made from a value is ok and holds that value; one made from a
// failed Status holds no value and passes the status on unchanged. value()
// may be called only on an ok Result. Like Status it must not be ignored.
#ifndef DSDEVAL_BASE_RESULT_H_
#define DSDEVAL_BASE_RESULT_H_

#include <cassert>
#include <optional>
#include <utility>

#include "base/status.h"

namespace dsdeval {

template <typename T>
class [[nodiscard]] Result {
 public:
  // Both constructors are implicit, so that a function returns a value or a
  // status as it is.
  // cppcheck-suppress noExplicitConstructor
  Result(T value) : value_(std::move(value)) {}  // NOLINT: implicit, as a return value
  // Precondition: !status.ok().
  // cppcheck-suppress noExplicitConstructor
  Result(Status status) : status_(std::move(status)) {  // NOLINT: implicit, as a return value
    assert(!status_.ok());
  }

  bool ok() const { return value_.has_value(); }
  // Ok when the Result holds a value.
  const Status& status() const { return status_; }

  const T& value() const& { return *value_; }
  T& value() & { return *value_; }
  T&& value() && { return std::move(*value_); }

 private:
  Status status_;
  std::optional<T> value_;
};

}  // namespace dsdeval

#endif  // DSDEVAL_BASE_RESULT_H_
