// The input phase as a user sees it: the built program run on raw minute
// files, with its console, its warnings and the memory it takes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/process.h"
#include "support/programs.h"
#include "support/sanitizers.h"

namespace dsdeval {
namespace {

namespace fs = std::filesystem;
using dsdtest::ProcessResult;
using dsdtest::RunDsdevalIn;
using dsdtest::TempDir;
using dsdtest::WriteFile;

constexpr const char* kHeader =
    "Station 7\n"
    "Minutenwerte\n"
    "Beginn der Messung                    17  Jun  2024  0:00\n"
    "hh mm ww tt oo aa n1..n20\n";

// 8 of 10 drops in classes 6 to 8: the minute is reported as a test signal.
constexpr const char* kTestSignal = " 37 -45 50 -100 2 0 0 0 0 3 3 2 0 0 0 0 0 0 0 0 0 0 0 0";

// Guards against a line being held whole in memory: a 200 MB line must be
// read within a small fixed amount.
TEST(InputEndToEndTest, MinuteLineOf200MegabytesIsReadInBoundedMemory) {
  const TempDir dir;
  {
    std::FILE* file = std::fopen((dir.path() / "big.dsd").string().c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::string start = std::string(kHeader) + "10 15" + kTestSignal;
    start.resize(start.size() + 60, ' ');
    std::fputs(start.c_str(), file);
    // The rest of the line: 200 MB of digits, a field far too long if it
    // were ever seen.
    const std::string chunk(std::size_t{1} << 20, '9');
    for (int i = 0; i < 200; ++i) {
      ASSERT_EQ(std::fwrite(chunk.data(), 1, chunk.size(), file), chunk.size());
    }
    const std::string rest = std::string("\n10 16") + kTestSignal + "\n";
    std::fputs(rest.c_str(), file);
    ASSERT_EQ(std::fclose(file), 0);
  }

  const ProcessResult run = RunDsdevalIn(dir.path(), "big\n");
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // Both minutes were read from their first bytes, the long one included.
  EXPECT_NE(run.out.find("\n 10 15 test signal 8 10\n 10 16 test signal 8 10\n"), std::string::npos)
      << run.out;
  // The address sanitizer's shadow memory alone is larger than the bound.
  if (!dsdtest::kSanitized) {
    EXPECT_LT(run.max_rss_kb, 10 * 1024);
  }
}

// Guards against warnings reaching standard output, or naming the wrong file
// or line.
TEST(InputEndToEndTest, WarningsGoToStandardErrorWithFileAndLine) {
  const TempDir dir;
  WriteFile(dir.path() / "day.dsd", std::string(kHeader) +                // lines 1-4
                                        "10 15" + kTestSignal + "\r\n" +  // 5
                                        "10 16 37 -45 1.5\r\n" +          // 6
                                        "24 0 37 -45 50\r\n" +            // 7
                                        "0 0 50\r\n");                    // 8: 24:01
  const ProcessResult run = RunDsdevalIn(dir.path(), "day\n");
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_NE(run.out.find("\n Disdrometer data from 17 6 2024\n 10 15 test signal 8 10\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find("warning"), std::string::npos) << run.out;

  std::vector<std::string> lines;
  for (std::size_t begin = 0; begin < run.err.size();) {
    const std::size_t end = run.err.find('\n', begin);
    ASSERT_NE(end, std::string::npos) << run.err;
    lines.push_back(run.err.substr(begin, end - begin));
    begin = end + 1;
  }
  ASSERT_EQ(lines.size(), 3u) << run.err;
  const char* prefixes[] = {"day.dsd:6: warning: ", "day.dsd:7: warning: ", "day.dsd:8: warning: "};
  const char* mentions[] = {"field 5", "1440", "1441"};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].rfind(prefixes[i], 0), 0u) << lines[i];
    EXPECT_NE(lines[i].find(mentions[i]), std::string::npos) << lines[i];
  }
}

}  // namespace
}  // namespace dsdeval
