#include "naming/file_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace dsdeval {
namespace {

using namespace std::string_literals;

// A name given on the command line: completed by the console's rules, but
// neither cut at 80 bytes nor bound to a stem of 74.
TEST(CompleteArgumentTest, SameRulesAsTypedNamesWithoutTheEightyBytes) {
  const std::string long_stem(200, 'x');
  const struct {
    std::string arg;
    std::string completed;
    std::string opened;
  } cases[] = {
      {"day1", "day1.dsd", "day1.dsd"},
      {"day1.dsd", "day1.dsd", "day1.dsd"},
      {"day1.dsd.bak", "day1.dsd.bak", "day1.dsd.bak"},
      {"day1.DSD", "day1.DSD.dsd", "day1.DSD.dsd"},
      {"my day", "my.dsd", "my.dsd"},
      {"a b.dsd", "a b.dsd", "a b.dsd"},
      {"day1.dsd  ", "day1.dsd  ", "day1.dsd"},
      {"", ".dsd", ".dsd"},
      {" day1", ".dsd", ".dsd"},
      {"sub/day", "sub/day.dsd", "sub/day.dsd"},
      // Only the file's own name is searched for the extension; its folders
      // are kept as given.
      {"campaign.dsd/day2", "campaign.dsd/day2.dsd", "campaign.dsd/day2.dsd"},
      {"campaign.dsd/day2.dsd", "campaign.dsd/day2.dsd", "campaign.dsd/day2.dsd"},
      {"x.dsd/", "x.dsd/.dsd", "x.dsd/.dsd"},
      {"day1\r", "day1\r.dsd", "day1\r.dsd"},  // an argument keeps its bytes
      {long_stem, long_stem + ".dsd", long_stem + ".dsd"},
      {"/data/" + long_stem + "/d", "/data/" + long_stem + "/d.dsd",
       "/data/" + long_stem + "/d.dsd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("argument \"" + c.arg + "\"");
    const Result<std::string> completed = CompleteArgument(c.arg);
    ASSERT_TRUE(completed.ok());
    EXPECT_EQ(completed.value(), c.completed);
    EXPECT_EQ(OpenName(completed.value()), c.opened);
    EXPECT_EQ(ArgumentOpenName(c.arg), c.opened);
  }
}

// Guards against a NUL byte cutting the name short, so that another file than
// the one named would be opened.
TEST(CompleteArgumentTest, ANulByteIsRefused) {
  const Result<std::string> completed = CompleteArgument("da\0y1"s);
  EXPECT_FALSE(completed.ok());
  EXPECT_EQ(completed.status().message(), "the file name holds a NUL character");
  // A heading still names such an argument, as it was given.
  EXPECT_EQ(ArgumentOpenName("da\0y1"s), "da\0y1"s);
}

// Guards against result names keeping the input's folders under --output-dir,
// or losing trailing blanks and later ".dsd" parts the wrong way.
TEST(ResultNameTest, ArgumentNamesAndTheOutputFolder) {
  const std::string long_stem(150, 'q');
  const struct {
    std::string completed;
    std::string output_dir;
    std::string name;  // of the 5-minute spectrum file
  } cases[] = {
      {"day.dsd", "", "day_c.05d"},
      {"campaign.dsd/day2.dsd", "", "campaign.dsd/day2_c.05d"},
      {"d1.dsd.bak", "", "d1_c.05d"},
      {long_stem + ".dsd", "", long_stem + "_c.05d"},
      {"my day.dsd  ", "", "my day_c.05d"},
      // Into the folder under the result's own name; the folders of the
      // input are not kept.
      {"day.dsd", "out", "out/day_c.05d"},
      {"day.dsd", "out/", "out/day_c.05d"},
      {"archive/2024/day.dsd", "/tmp/res", "/tmp/res/day_c.05d"},
      {"campaign.dsd/day2.dsd", "res", "res/day2_c.05d"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ResultName(c.completed, 5, 'd', c.output_dir), c.name)
        << c.completed << " into \"" << c.output_dir << "\"";
  }
}

// Guards against the console's 74-character stem limit cutting long argument
// names so that two result files share a name.
TEST(ResultNameTest, ALongArgumentStillGivesSixDistinctNames) {
  const std::string completed = std::string(300, 'n') + ".dsd";
  std::set<std::string> names;
  for (const std::int32_t k : {1, 5}) {
    for (const char suffix : {'t', 'd', 's'}) names.insert(ResultName(completed, k, suffix));
  }
  EXPECT_EQ(names.size(), 6u);
  for (const std::string& name : names) EXPECT_EQ(name.size(), 306u);
}

// Guards against the netCDF name losing a character of the stem or the
// folder: it is the text result name with ".nc" in place of the letter.
TEST(NcResultNameTest, TheTextNameWithNcForItsLetter) {
  const struct {
    std::string completed;
    std::int32_t k;
    std::string output_dir;
    std::string name;
  } cases[] = {
      {"day.dsd", 1, "", "day_c.01.nc"},
      {"my day.dsd  ", 5, "", "my day_c.05.nc"},
      {"archive/d1.dsd.bak", 5, "out", "out/d1_c.05.nc"},
  };
  for (const auto& c : cases) EXPECT_EQ(NcResultName(c.completed, c.k, c.output_dir), c.name);
}

// Guards against the extension being looked for in a folder of the path.
TEST(OwnNameTest, ThePartAfterTheLastSlash) {
  EXPECT_EQ(OwnName("day.dsd"), "day.dsd");
  EXPECT_EQ(OwnName("a/b.dsd/c"), "c");
  EXPECT_EQ(OwnName("/c"), "c");
  EXPECT_EQ(OwnName("dir/"), "");
  EXPECT_EQ(OwnName(""), "");
}

}  // namespace
}  // namespace dsdeval
