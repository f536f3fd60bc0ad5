// The result names that the earlier FILEs of one command took, so that a
// later FILE does not replace them.
//
// Before a FILE is evaluated its result names are checked against the
// claims; a clash refuses the FILE before anything of it is written. Once
// its raw minute file has been read, the FILE claims its names. Names are
// compared without their "." components and repeated '/', so that "./out/x"
// and "out//x" are seen to be "out/x"; ".." is left as it is, since the
// folder before it may be a link.
#ifndef DSDEVAL_COMMAND_RESULT_CLAIMS_H_
#define DSDEVAL_COMMAND_RESULT_CLAIMS_H_

#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "base/status.h"

namespace dsdeval {

class ResultClaims {
 public:
  // Fails when one of `results` was claimed by an earlier FILE: "'FILE' is
  // not evaluated: its result file 'R' would replace that of 'EARLIER'".
  Status Check(std::string_view file, std::span<const std::string> results) const;
  // `file` takes `results`; names claimed before keep their first owner.
  void Claim(std::string_view file, std::span<const std::string> results);

 private:
  static std::string Key(std::string_view name);

  std::map<std::string, std::string, std::less<>> owners_;
};

}  // namespace dsdeval

#endif  // DSDEVAL_COMMAND_RESULT_CLAIMS_H_
