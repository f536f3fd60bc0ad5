#include "command/result_claims.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dsdeval {
namespace {

// Guards against two spellings of one path escaping the clash check, and
// against ".." being folded away (the folder before it may be a link).
TEST(ResultClaimsTest, SpellingsOfOnePathClash) {
  ResultClaims claims;
  const std::vector<std::string> first = {"out/day_c.01.nc", "out/day_c.05.nc"};
  EXPECT_TRUE(claims.Check("a/day.dsd", first).ok());
  claims.Claim("a/day.dsd", first);
  const struct {
    std::string result;
    bool clash;
  } cases[] = {
      {"out/day_c.05.nc", true},   {"./out//day_c.05.nc", true},    {"out/./day_c.01.nc", true},
      {"/out/day_c.01.nc", false}, {"x/../out/day_c.01.nc", false}, {"out/day_c.01t", false},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> results = {"other", c.result};
    const Status status = claims.Check("b\r/day.dsd", results);
    EXPECT_EQ(!status.ok(), c.clash) << c.result;
    if (c.clash) {
      EXPECT_EQ(status.message(), "'b\\x0d/day.dsd' is not evaluated: its result file '" +
                                      c.result + "' would replace that of 'a/day.dsd'");
    }
  }
}

}  // namespace
}  // namespace dsdeval
