// Feeds arbitrary bytes to the reading and splitting of minute lines, and
// to the reference splitter of the tests, and compares each with a plain
// model of the rules:
//
// - the line reader yields every line of a stream, cut to its first 120
//   bytes, also when lines straddle the reader's block boundaries;
// - the cleaned line is the data part (up to the first carriage return, or
//   118 bytes), blank-filled, closed by a blank and a ';';
// - the splitters, on both of their paths, count the blank-separated fields
//   before the first ';' and store them only when every one is a 32-bit
//   decimal integer;
// - the date line and every line of the input, handed to the minute
//   processing with state carried from line to line, never fault.
// A difference aborts, so that the fuzzer keeps the input.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "grid/day_grid.h"
#include "input/line_splitter.h"
#include "input/raw_file.h"
#include "support/reference_splitter.h"
#include "tables/class_tables.h"

namespace {

using dsdeval::FieldBuffer;
using dsdeval::LineSplitter;

constexpr LineSplitter::Path kPaths[] = {LineSplitter::Path::kFastest,
                                         LineSplitter::Path::kPortable};

[[noreturn]] void Violation(const char* what) {
  std::fprintf(stderr, "property violated: %s\n", what);
  std::abort();
}

// A field as the rules read it: an optional sign, one or more digits, a
// value that fits 32 bits.
std::optional<std::int32_t> ModelField(std::string_view field) {
  bool negative = false;
  if (!field.empty() && (field[0] == '+' || field[0] == '-')) {
    negative = field[0] == '-';
    field.remove_prefix(1);
  }
  if (field.empty()) return std::nullopt;
  for (const char c : field) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  const std::size_t nonzero = field.find_first_not_of('0');
  if (nonzero == std::string_view::npos) return 0;
  field.remove_prefix(nonzero);
  if (field.size() > 10) return std::nullopt;
  std::int64_t magnitude = 0;
  for (const char c : field) magnitude = magnitude * 10 + (c - '0');
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

std::string ModelCleanLine(std::string_view text) {
  std::string line(text.substr(0, dsdeval::kTextLength));
  line.resize(dsdeval::kTextLength, ' ');
  const std::size_t cr = line.find('\r');
  const std::size_t kept = cr == std::string::npos ? dsdeval::kTextLength - 2 : cr;
  return line.substr(0, kept) + " ;";
}

// Checks a split of `line` (done by `split_with`, which must read it as
// Zsplit() reads a cleaned line) against the model; the text of a bad field
// must point into `source`.
template <typename Splitter>
void CheckSplit(std::string_view line, std::string_view source, Splitter split_with) {
  FieldBuffer values;
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<std::int32_t>(i * 7919);
  const FieldBuffer before = values;
  const dsdeval::SplitResult split = split_with(values);

  const std::string_view data = line.substr(0, line.find(';'));
  std::vector<std::string_view> fields;
  for (std::size_t pos = 0; pos < data.size();) {
    if (data[pos] == ' ') {
      ++pos;
      continue;
    }
    std::size_t end = pos;
    while (end < data.size() && data[end] != ' ') ++end;
    fields.push_back(data.substr(pos, end - pos));
    pos = end;
  }
  FieldBuffer expected = before;
  std::size_t bad = 0;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::optional<std::int32_t> value = ModelField(fields[i]);
    if (!value) {
      bad = i + 1;
      break;
    }
    if (i + 1 < expected.size()) expected[i + 1] = *value;
  }
  if (bad != 0) {
    if (split.bad_field != static_cast<std::int32_t>(bad)) Violation("wrong bad field");
    if (split.bad_text != fields[bad - 1]) Violation("wrong bad field text");
    if (split.bad_text.data() < source.data() ||
        split.bad_text.data() + split.bad_text.size() > source.data() + source.size()) {
      Violation("bad field text outside the line");
    }
    if (values != before) Violation("a line with a bad field changed the field buffer");
    return;
  }
  if (split.bad_field != 0) Violation("a good field reported bad");
  if (split.count != static_cast<std::int32_t>(fields.size())) Violation("wrong field count");
  if (values != expected) Violation("wrong field values");
}

void CheckZsplit(std::string_view line) {
  CheckSplit(line, line, [line](FieldBuffer& values) { return dsdtest::Zsplit(line, values); });
}

// Any text as one line, split by the reference and, copied into place, by
// the splitter of the input phase.
void CheckLineSplit(std::string_view text) {
  const std::string cleaned = ModelCleanLine(text);
  CheckSplit(cleaned, text.substr(0, dsdeval::kTextLength),
             [text](FieldBuffer& values) { return dsdtest::SplitMinuteLine(text, values); });
  const dsdeval::PlacedLine placed(text);
  for (const LineSplitter::Path path : kPaths) {
    CheckSplit(cleaned, placed.text(), [&placed, path](FieldBuffer& values) {
      return LineSplitter(path).Split(placed.text(), values);
    });
  }
}

// The same, split where it stands: a short line followed by a line feed and
// seven readable bytes, with the bytes before it and the span from its start
// that the splitter may read, and not one byte more, so that the sanitizer
// sees any read past them.
void CheckInPlaceSplit(std::string_view text) {
  const std::size_t room = dsdeval::kReadBefore + std::max(text.size() + 8, dsdeval::kReadSpan);
  const std::unique_ptr<char[]> buffer(new char[room]);
  std::memset(buffer.get(), '7', room);
  char* const line = buffer.get() + dsdeval::kReadBefore;
  std::memcpy(line, text.data(), text.size());
  line[text.size()] = '\n';
  const std::string_view placed(line, text.size());
  const std::string cleaned = ModelCleanLine(text);
  for (const LineSplitter::Path path : kPaths) {
    CheckSplit(cleaned, placed, [placed, path](FieldBuffer& values) {
      return LineSplitter(path).Split(placed, values);
    });
  }
}

// Lines of a stream as the reader must yield them.
std::vector<std::string> ModelLines(std::string_view stream) {
  std::vector<std::string> lines;
  while (!stream.empty()) {
    const std::size_t feed = stream.find('\n');
    lines.emplace_back(stream.substr(0, std::min(feed, dsdeval::kTextLength)));
    if (feed == std::string_view::npos) break;
    stream.remove_prefix(feed + 1);
  }
  return lines;
}

// Puts the input behind a long first line so that its lines fall across
// the end of the reader's first block.
void CheckReader(std::string_view input) {
  const std::size_t shift = input.empty() ? 0 : static_cast<unsigned char>(input[0]);
  static std::string stream;
  stream.assign((std::size_t{1} << 16) - 200 + shift, 'p');
  stream += '\n';
  stream += input;
  std::FILE* file = fmemopen(stream.data(), stream.size(), "rb");
  if (file == nullptr) Violation("fmemopen failed");
  dsdeval::LineReader reader(file);
  std::vector<std::string> expected = ModelLines(input);
  expected.insert(expected.begin(), std::string(dsdeval::kTextLength, 'p'));
  std::size_t n = 0;
  std::string_view text;
  // One splitter of each path for the stream, as the input phase uses it.
  LineSplitter fastest(LineSplitter::Path::kFastest);
  LineSplitter portable(LineSplitter::Path::kPortable);
  for (;;) {
    const dsdeval::LineReader::Outcome status = reader.Next(text);
    if (status == dsdeval::LineReader::Outcome::kError) Violation("read error from memory");
    if (status == dsdeval::LineReader::Outcome::kEnd) break;
    if (n >= expected.size() || text != expected[n]) Violation("reader yields another line");
    const std::string cleaned = ModelCleanLine(text);
    for (LineSplitter* splitter : {&fastest, &portable}) {
      CheckSplit(cleaned, text,
                 [text, splitter](FieldBuffer& values) { return splitter->Split(text, values); });
    }
    ++n;
  }
  if (n != expected.size()) Violation("reader lost lines");
  // The stream is never empty: its last byte tells whether its last line
  // ended in a line feed.
  if (reader.last_line_unended() != (stream.back() != '\n')) {
    Violation("reader misjudges the end of the last line");
  }
  std::fclose(file);
}

}  // namespace

// Checks what the input phase reports about each line: every minute line
// ends in exactly one event, and a minute event is one the grid can hold.
class EventChecker : public dsdeval::InputReporter {
 public:
  EventChecker() : InputReporter(true) {}
  void HeaderLine(std::int64_t, std::string_view) override {}
  void Date(const dsdeval::DayDate&) override {}
  void TestSignal(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
  void Warning(std::int64_t, std::string_view text) override {
    if (text.empty() || text.find('\n') != std::string_view::npos) Violation("warning text");
  }
  void MinuteLine(const dsdeval::MinuteLineEvent& event) override {
    if (!dsdeval::DayGrid::HasSlot(event.izeit)) Violation("minute event outside the day");
    if (event.nr < 1 || event.nr > dsdeval::kFieldSlots) Violation("field count");
  }
  void LineSkipped(std::int64_t, dsdeval::SkipReason) override {}
};

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  if (dsdeval::ParseField(input) != ModelField(input)) Violation("field read differs");

  dsdtest::CleanedLine zeile;
  const std::size_t length = dsdtest::CleanLine(input, zeile);
  const std::string_view cleaned(zeile.data(), length);
  if (cleaned != ModelCleanLine(input)) Violation("cleaned line differs");
  CheckZsplit(cleaned);
  CheckZsplit(input);
  CheckLineSplit(input);
  const std::string_view line = input.substr(0, input.find('\n'));
  CheckLineSplit(line);
  if (line.size() <= dsdeval::kTextLength - 2) CheckInPlaceSplit(line);

  CheckReader(input);

  static const dsdeval::ClassTables tables = dsdeval::BuildClassTables();
  static dsdeval::DayGrid grid;
  EventChecker checker;
  const dsdeval::DayDate date = dsdeval::ReadDate(input, checker);
  if (date.monat < 0 || date.monat > 12) Violation("month out of range");
  dsdeval::LineState state;
  std::int64_t number = 5;
  for (const std::string& each : ModelLines(input)) {
    dsdeval::ProcessMinuteLine(each, number++, tables, state, grid, checker);
  }
  return 0;
}
