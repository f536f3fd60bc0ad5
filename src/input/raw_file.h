// Reading the raw minute file: the header with the date of the day, then
// every minute line into the day grid.
//
// Lines are read in large blocks; of each line only its first kTextLength
// bytes are kept, so memory stays bounded whatever the file holds. What the
// phase finds (the date, test signals, lines skipped and why, warnings) goes
// to an InputReporter; only a read error reported by the system ends the
// input phase with a failure.
#ifndef DSDEVAL_INPUT_RAW_FILE_H_
#define DSDEVAL_INPUT_RAW_FILE_H_

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/status.h"
#include "grid/day_grid.h"
#include "input/day_date.h"
#include "input/input_report.h"
#include "input/line_splitter.h"
#include "tables/class_tables.h"

namespace dsdeval {

// Reads text lines from an open file in blocks.
class LineReader {
 public:
  // What Next() found: a line, the end of the file, or a read error.
  enum class Outcome { kLine, kEnd, kError };

  // For a regular file, the size it has now is kept: a file that holds
  // fewer bytes when its end is reached was cut while it was read.
  explicit LineReader(std::FILE* file);

  // Reads the next line: `text` gets its first kTextLength bytes (without the
  // line feed). The view stays valid until the next call. When the line has
  // at most kTextLength bytes, a line feed follows the view in memory, and
  // seven more bytes after it, kReadBefore bytes before it and kReadSpan
  // bytes from its start can be read, so that the line can be split where
  // it stands.
  Outcome Next(std::string_view& text) {
    // Most lines lie whole in the block.
    if (begin_ != end_) {
      const char* start = data_ + begin_;
      if (const void* feed = std::memchr(start, '\n', end_ - begin_)) {
        const auto length = static_cast<std::size_t>(static_cast<const char*>(feed) - start);
        begin_ += length + 1;
        text = std::string_view(start, std::min(length, kTextLength));
        return Outcome::kLine;
      }
    }
    return NextAcrossBlocks(text);
  }

  // The system's reason after kError.
  int error() const { return error_; }

  // Whether the file's last line, once read, ended at the end of the file
  // without a line feed (a file cut while it was written, or copied half).
  bool last_line_unended() const { return last_line_unended_; }

  // After kEnd: false when the file was a regular file and fewer bytes were
  // read than it held when the reader was made.
  bool read_whole() const { return size_at_start_ < 0 || bytes_read_ >= size_at_start_; }
  std::int64_t bytes_read() const { return bytes_read_; }
  std::int64_t size_at_start() const { return size_at_start_; }

  // Test seam: called after every block read from the file.
  void set_block_hook(std::function<void()> hook) { block_hook_ = std::move(hook); }

 private:
  // Next() for a line that is not whole in the rest of the block.
  Outcome NextAcrossBlocks(std::string_view& text);
  bool Refill();

  std::FILE* file_;
  std::int64_t size_at_start_ = -1;  // -1: not a regular file
  std::int64_t bytes_read_ = 0;
  std::function<void()> block_hook_;
  std::unique_ptr<char[]> block_;
  char* data_;  // where the block's bytes start; kReadBefore bytes before it are readable
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  // A line that does not lie whole in the block, from text_[kReadBefore].
  std::array<char, kReadBefore + std::max(kTextLength + 8, kReadSpan)> text_{};
  int error_ = 0;
  bool eof_ = false;
  bool last_line_unended_ = false;
};

// The persistent work state of the minute lines: it carries over from one
// line to the next.
struct LineState {
  FieldBuffer iread{};
  std::int32_t nr = 0;
  std::int32_t izeit = 0;
  std::int32_t istd = 0;
  std::int32_t imin = 0;
  // Whether any line reached the minute record correction.
  bool any_minute = false;
};

// The month number of a three-letter month name, 0 when none matches.
std::int32_t MonthNumber(std::string_view cmon);

// Reads the date from the third header line (its first kTextLength bytes).
// A day or year that is not an integer is warned about.
DayDate ReadDate(std::string_view text, InputReporter& reporter);

// Handles one minute line (number `line_number` in the file): cleans and
// splits it, settles its minute and hands it to the minute record correction.
void ProcessMinuteLine(std::string_view text, std::int64_t line_number, const ClassTables& tables,
                       LineState& state, DayGrid& grid, InputReporter& reporter);

// The whole input phase: `date` and `grid` are filled. A last line without
// a line feed is warned about, and so is a file of which no line reached the
// minute record correction (a file without data is not a dry day). A read
// error fails with the system's reason as the message.
Status ReadDay(LineReader& reader, const ClassTables& tables, DayGrid& grid, DayDate& date,
               InputReporter& reporter);

}  // namespace dsdeval

#endif  // DSDEVAL_INPUT_RAW_FILE_H_
