#include "input/line_splitter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/reference_splitter.h"

namespace dsdeval {
namespace {

// Both ways of splitting: the fastest this build and processor have, and
// the portable one, which the fastest falls back to and must agree with.
constexpr LineSplitter::Path kPaths[] = {LineSplitter::Path::kFastest,
                                         LineSplitter::Path::kPortable};

const char* PathName(LineSplitter::Path path) {
  return path == LineSplitter::Path::kFastest ? "fastest path" : "portable path";
}

// A line placed the way the line reader leaves it: digits right before it
// and after its line feed, so that a splitter that reads the wrong bytes
// takes them for digits, and nothing readable past what the splitter may
// read.
class GuardedLine {
 public:
  explicit GuardedLine(std::string_view text)
      : buffer_(kReadBefore + std::max(text.size() + 8, kReadSpan), '7') {
    std::memcpy(buffer_.data() + kReadBefore, text.data(), text.size());
    buffer_[kReadBefore + text.size()] = '\n';
    view_ = std::string_view(buffer_.data() + kReadBefore, text.size());
  }
  std::string_view view() const { return view_; }

 private:
  std::string buffer_;
  std::string_view view_;
};

FieldBuffer Prefilled() {
  FieldBuffer values{};
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<std::int32_t>(900 + i);
  return values;
}

// The buffer after a line whose fields are `fields` (all integers).
FieldBuffer After(const std::vector<std::int32_t>& fields) {
  FieldBuffer values = Prefilled();
  const std::size_t n = std::min<std::size_t>(fields.size(), kFieldSlots);
  std::copy(fields.begin(), fields.begin() + static_cast<std::ptrdiff_t>(n), values.begin() + 1);
  return values;
}

std::string Repeated(std::string_view field, int times) {
  std::string line;
  for (int i = 0; i < times; ++i) line += std::string(field) + " ";
  return line;
}

std::vector<std::int32_t> Ones(int n) { return std::vector<std::int32_t>(n, 1); }

// True when `part` lies within `whole`.
bool Within(std::string_view part, std::string_view whole) {
  return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

// Guards against the splitter taking fields otherwise than the portable rules,
// and against a bad field changing the buffer.
TEST(LineSplitterTest, SplitsLinesAsTheyAreRead) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::int32_t> fields;
    std::int32_t bad_field = 0;  // nonzero: the buffer stays as it was
    std::string bad_text;
  };
  const std::string blanks(116, ' ');
  const Case cases[] = {
      {"instrument line",
       " 0  0  35  117   0 -100  82  55\r",
       {0, 0, 35, 117, 0, -100, 82, 55},
       0,
       ""},
      {"fields end in columns 0 to 2", "1 2 3", {1, 2, 3}, 0, ""},
      {"field ends in column 2", "123 4", {123, 4}, 0, ""},
      {"four digits", "9999 1234 -999", {9999, 1234, -999}, 0, ""},
      {"minus sign and four digits", "-1234 5", {-1234, 5}, 0, ""},
      {"five digits", "12345 6", {12345, 6}, 0, ""},
      {"leading zeros", "0007 00012 -0", {7, 12, 0}, 0, ""},
      {"largest integers", "2147483647 -2147483648", {2147483647, -2147483647 - 1}, 0, ""},
      {"plus sign", "+5 6", {5, 6}, 0, ""},
      {"';' ends the data", "1 2;3 4", {1, 2}, 0, ""},
      {"CR ends the data", "1 2\r3 4", {1, 2}, 0, ""},
      {"no fields", "   \r", {}, 0, ""},
      {"empty", "", {}, 0, ""},
      {"30 fields", Repeated("1", 30), Ones(30), 0, ""},
      {"31 fields", Repeated("1", 31), Ones(31), 0, ""},
      {"59 fields", Repeated("1", 59), Ones(59), 0, ""},
      {"minus alone", "1 - 5", {}, 2, "-"},
      {"minus after a digit", "1 5-3", {}, 2, "5-3"},
      {"two minus signs", "--5 1", {}, 1, "--5"},
      {"minus at the end", "5 6-", {}, 2, "6-"},
      {"too large", "1 2147483648", {}, 2, "2147483648"},
      {"tab", "1\t2 3", {}, 1, "1\t2"},
      {"letter", "12 3x 4", {}, 2, "3x"},
      {"line feed inside a field", "1 2\n3 4", {}, 2, "2\n3"},
      {"line feed between blanks", "1 \n 2", {}, 2, "\n"},
      // Longer lines: only the first 118 columns count, unless a carriage
      // return in column 119 or 120 ends the data.
      {"cut after column 118", blanks + "12345", {12}, 0, ""},
      {"field cut after column 118", blanks.substr(1) + "1x234", {}, 1, "1x2"},
      {"CR in column 120", blanks + "777\r9", {777}, 0, ""},
      {"line of 150 bytes", Repeated("7", 75), std::vector<std::int32_t>(59, 7), 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::int32_t>& fields = c.fields;
    for (const LineSplitter::Path path : kPaths) {
      SCOPED_TRACE(PathName(path));
      const GuardedLine guarded(c.text);
      const PlacedLine placed(c.text);
      for (const std::string_view text : {guarded.view(), placed.text()}) {
        FieldBuffer values = Prefilled();
        LineSplitter splitter(path);
        const SplitResult result = splitter.Split(text, values);
        EXPECT_EQ(result.bad_field, c.bad_field);
        if (c.bad_field != 0) {
          EXPECT_EQ(result.bad_text, c.bad_text);
          EXPECT_TRUE(Within(result.bad_text, text));
          EXPECT_EQ(values, Prefilled());
          continue;
        }
        EXPECT_EQ(result.count, static_cast<std::int32_t>(fields.size()));
        EXPECT_EQ(values, After(fields));
      }
    }
    // The reference agrees on the same lines.
    FieldBuffer values = Prefilled();
    const SplitResult result = dsdtest::SplitMinuteLine(c.text, values);
    EXPECT_EQ(result.bad_field, c.bad_field);
    EXPECT_EQ(result.bad_text, c.bad_text);
    if (c.bad_field != 0) {
      EXPECT_TRUE(Within(result.bad_text, c.text));
      EXPECT_EQ(values, Prefilled());
    } else {
      EXPECT_EQ(result.count, static_cast<std::int32_t>(fields.size()));
      EXPECT_EQ(values, After(fields));
    }
  }
}

// Guards against a fast path that reuses the previous line's field layout
// without checking the new line's bytes.
TEST(LineSplitterTest, LinesThatEndTheirFieldsInTheSameColumns) {
  // Each line is split by the same splitter; fields past a line's count keep
  // what the lines before left.
  struct Step {
    std::string text;
    std::vector<std::int32_t> fields;
  };
  const Step steps[] = {
      {"  1  22 333 4444  -5", {1, 22, 333, 4444, -5}},
      {"  9  -8 -77 0666  55", {9, -8, -77, 666, 55}},  // same columns, other signs
      {" -1  22   3 4444 -55", {-1, 22, 3, 4444, -55}},
      {"  1 122 333 4444  -5", {1, 122, 333, 4444, -5}},  // a field grows to the left
      {"  1  22", {1, 22}},                               // fewer fields
      {"  4  33 333 4444  -5", {4, 33, 333, 4444, -5}},
      {"  1  2222", {1, 2222}},
      {"  1 22222", {1, 22222}},  // five digits ending in the columns of the last line
      {"  1 -2222", {1, -2222}},
      {"  1  2222", {1, 2222}},
  };
  for (const LineSplitter::Path path : kPaths) {
    SCOPED_TRACE(PathName(path));
    LineSplitter splitter(path);
    FieldBuffer values = Prefilled();
    FieldBuffer expected = Prefilled();
    for (const Step& step : steps) {
      SCOPED_TRACE(step.text);
      const GuardedLine line(step.text);
      const SplitResult result = splitter.Split(line.view(), values);
      EXPECT_EQ(result.bad_field, 0);
      EXPECT_EQ(result.count, static_cast<std::int32_t>(step.fields.size()));
      std::copy(step.fields.begin(), step.fields.end(), expected.begin() + 1);
      EXPECT_EQ(values, expected);
    }
  }
}

// Random lines, mostly of the kind an instrument writes, often sharing the
// columns of their fields with the line before, split by one splitter of
// each path and compared with the reference.
class RandomLines {
 public:
  explicit RandomLines(std::uint32_t seed) : rng_(seed) {}

  std::string Next() {
    if (Chance(0.6) && !widths_.empty()) return Render();  // the last layout again
    widths_.clear();
    const int fields = Chance(0.7) ? 26 : Uniform(0, 34);
    for (int i = 0; i < fields; ++i) widths_.push_back(Uniform(1, 6));
    return Render();
  }

 private:
  bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }
  int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }

  std::string Field() {
    static const char* const kOdd[] = {"-",          "+7",          "--1",     "1-2", "x",  "7\t",
                                       "2147483648", "-2147483648", "0000012", ";",   "\r", "12;4"};
    if (Chance(0.01)) return kOdd[Uniform(0, std::size(kOdd) - 1)];
    const int digits = Chance(0.9) ? Uniform(1, 4) : Uniform(5, 10);
    std::string field = Chance(0.1) ? "-" : "";
    for (int i = 0; i < digits; ++i) field += static_cast<char>('0' + Uniform(0, 9));
    return field;
  }

  // The fields right-aligned in the widths of the layout.
  std::string Render() {
    std::string line(static_cast<std::size_t>(Uniform(0, 2)), ' ');
    for (const int width : widths_) {
      const std::string field = Field();
      const int pad = std::max(1, width + 1 - static_cast<int>(field.size()));
      line += std::string(static_cast<std::size_t>(pad), ' ') + field;
    }
    if (Chance(0.5)) line += '\r';
    if (Chance(0.05)) line += " ; 1 2";
    // Mostly lines that the in-place split takes, some that are cut.
    return line.substr(0, Chance(0.9) ? kTextLength - 2 : kTextLength);
  }

  std::mt19937 rng_;
  std::vector<int> widths_;
};

// Guards against the fast and the portable path disagreeing with an
// independent reference splitter on any line.
TEST(LineSplitterTest, AgreesWithTheReferenceOnRandomLines) {
  RandomLines lines(20261218);
  LineSplitter fastest(LineSplitter::Path::kFastest);
  LineSplitter portable(LineSplitter::Path::kPortable);
  FieldBuffer fast_values = Prefilled();
  FieldBuffer portable_values = Prefilled();
  FieldBuffer reference = Prefilled();
  for (int n = 0; n < 50000; ++n) {
    const std::string text = lines.Next();
    SCOPED_TRACE(text);
    const GuardedLine line(text);
    const SplitResult expected = dsdtest::SplitMinuteLine(text, reference);
    for (auto [splitter, values] :
         {std::pair{&fastest, &fast_values}, std::pair{&portable, &portable_values}}) {
      const SplitResult result = splitter->Split(line.view(), *values);
      ASSERT_EQ(result.count, expected.count);
      ASSERT_EQ(result.bad_field, expected.bad_field);
      ASSERT_EQ(result.bad_text, expected.bad_text);
      ASSERT_EQ(*values, reference);
    }
  }
}

}  // namespace
}  // namespace dsdeval
