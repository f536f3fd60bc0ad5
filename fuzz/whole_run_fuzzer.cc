// Feeds arbitrary bytes as the raw minute file through a whole run: the
// console dialogue, the input phase and both evaluation passes, with the
// result files written to a private temporary directory and the console
// captured in memory.
//
// Whatever the bytes, the run must succeed and leave six well-formed result
// files: interval parameter lines of 88 columns, spectrum records of 183,
// the fixed header lines, records in ascending time with drops in every one,
// four summary lines per pass that match the console and count the records,
// and warnings only in the form FILE:LINE: warning: TEXT. Any violation
// aborts, so that the fuzzer keeps the input.
#include <unistd.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "driver/run.h"

namespace {

namespace fs = std::filesystem;

[[noreturn]] void Violation(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::fputs("property violated: ", stderr);
  std::vfprintf(stderr, format, args);
  std::fputc('\n', stderr);
  va_end(args);
  std::abort();
}

// The directory of the run, made once per fuzzing process and removed at
// its exit.
class Workspace {
 public:
  Workspace() {
    std::string pattern = (fs::temp_directory_path() / "dsdeval-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) Violation("cannot make a temporary directory");
    dir_ = pattern;
    if (dir_.string().size() + 4 > 74) Violation("temporary directory name too long");
  }
  ~Workspace() {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  static Workspace& Get() {
    static Workspace workspace;
    return workspace;
  }

  fs::path File(std::string_view name) const { return dir_ / name; }
  std::string Input() const { return File("day.dsd").string(); }

 private:
  fs::path dir_;
};

struct Captured {
  char* data = nullptr;
  std::size_t size = 0;
  std::FILE* stream = nullptr;

  Captured() : stream(open_memstream(&data, &size)) {
    if (stream == nullptr) Violation("open_memstream failed");
  }
  ~Captured() { std::free(data); }
  Captured(const Captured&) = delete;
  Captured& operator=(const Captured&) = delete;

  std::string Text() {
    std::fclose(stream);
    stream = nullptr;
    return std::string(data, size);
  }
};

std::string Slurp(const fs::path& file) {
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (in == nullptr) Violation("result file %s is missing", file.c_str());
  std::string text;
  char block[1 << 14];
  for (;;) {
    const std::size_t n = std::fread(block, 1, sizeof block, in);
    if (n == 0) break;
    text.append(block, n);
  }
  std::fclose(in);
  return text;
}

void SpillFile(const fs::path& file, const std::uint8_t* data, std::size_t size) {
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (out == nullptr || std::fwrite(data, 1, size, out) != size || std::fclose(out) != 0) {
    Violation("cannot write the input file");
  }
}

// Splits a text into its lines; every line must end in a line feed.
std::vector<std::string_view> Lines(std::string_view text, const char* what) {
  std::vector<std::string_view> lines;
  if (!text.empty() && text.back() != '\n') Violation("%s does not end in a line break", what);
  while (!text.empty()) {
    const std::size_t feed = text.find('\n');
    lines.push_back(text.substr(0, feed));
    text.remove_prefix(feed + 1);
  }
  return lines;
}

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool AllOf(std::string_view text, char c) {
  return text.find_first_not_of(c) == std::string_view::npos;
}

// The text of an integer right-aligned in a field, or asterisks.
std::string Field(long long value, std::size_t width, bool two_digit) {
  std::string text = std::to_string(value);
  if (two_digit && value >= 0 && value <= 9) text = "0" + text;
  if (two_digit && (value < 0 || value > 99)) return std::string(width, '*');
  if (text.size() > width) return std::string(width, '*');
  return std::string(width - text.size(), ' ') + text;
}

// A right-aligned integer field: blanks, an optional minus sign, digits; or
// asterisks across the field.
bool IsIntegerField(std::string_view field) {
  if (AllOf(field, '*')) return true;
  const std::size_t start = field.find_first_not_of(' ');
  if (start == std::string_view::npos) return false;
  std::string_view digits = field.substr(start);
  if (digits[0] == '-') digits.remove_prefix(1);
  return AllDigits(digits);
}

struct DateColumns {
  std::string text;  // columns 1-10 of every record: year, month, day, blank
};

constexpr std::string_view kNote = "Calculated with 16% diminished drop diameters";
constexpr std::string_view kParameterHeader =
    "   Date   Time Time (d) N_tot Nktot  Rainr  Refl    LWC    N_0    D_0 R_sum RR_Omb R_s_O";
constexpr std::string_view kSpectrumTitle = " Drop size distribution N(D) for mean diameters";

// Checks one record's time columns and returns its stamp in minutes.
int CheckTimeColumns(std::string_view record, const DateColumns& date, const char* file) {
  if (record.substr(0, 10) != date.text) {
    Violation("%s: date columns '%.*s' instead of '%s'", file, 10, record.data(),
              date.text.c_str());
  }
  const std::string_view hh = record.substr(10, 2);
  const std::string_view mm = record.substr(13, 2);
  if (!AllDigits(hh) || record[12] != ':' || !AllDigits(mm)) {
    Violation("%s: bad time '%.*s'", file, 5, record.data() + 10);
  }
  const int hour = (hh[0] - '0') * 10 + (hh[1] - '0');
  const int minute = (mm[0] - '0') * 10 + (mm[1] - '0');
  if (minute > 59 || hour > 24) Violation("%s: time out of range", file);
  // The decimal hour, four decimals, right-aligned in columns 16-23.
  const std::string decimal(record.substr(15, 8));
  char* end = nullptr;
  const double value = std::strtod(decimal.c_str(), &end);
  const double expected = hour + minute / 60.0;
  if (end != decimal.c_str() + decimal.size() || decimal[3] != '.' || value - expected > 0.00006 ||
      expected - value > 0.00006) {
    Violation("%s: decimal hour '%s' for %02d:%02d", file, decimal.c_str(), hour, minute);
  }
  return hour * 60 + minute;
}

// The records of a pass of k minutes stand in ascending time, on the
// interval stamps of that pass: the first minute of a 1-minute interval,
// the minute after the end of a longer one.
void CheckStamps(const std::vector<int>& stamps, int k, const char* file) {
  int previous = -1;
  for (const int stamp : stamps) {
    if (stamp <= previous) Violation("%s: records not in ascending time", file);
    const bool on_grid = k == 1 ? stamp <= 1439 : stamp >= k && stamp <= 1440 && stamp % k == 0;
    if (!on_grid) Violation("%s: stamp %d is no interval of %d minutes", file, stamp, k);
    previous = stamp;
  }
}

void CheckPrintable(std::string_view text, const char* file) {
  for (const char c : text) {
    if (c != '\n' && (c < 0x20 || c > 0x7e)) Violation("%s: byte %d in a result file", file, c);
  }
}

struct PassFiles {
  std::string parameters;
  std::string spectrum;
  std::string summary;
};

// Returns the summary block of the pass.
std::string CheckPass(const PassFiles& files, int k, const DateColumns& date) {
  const std::string t_name = "t file of pass " + std::to_string(k);
  const std::string d_name = "d file of pass " + std::to_string(k);
  const std::string s_name = "s file of pass " + std::to_string(k);
  CheckPrintable(files.parameters, t_name.c_str());
  CheckPrintable(files.spectrum, d_name.c_str());
  CheckPrintable(files.summary, s_name.c_str());

  const std::vector<std::string_view> t = Lines(files.parameters, t_name.c_str());
  if (t.size() < 2 || t[0] != kNote || t[1] != kParameterHeader) {
    Violation("%s: header lines differ", t_name.c_str());
  }
  std::vector<int> stamps;
  for (std::size_t i = 2; i < t.size(); ++i) {
    const std::string_view record = t[i];
    if (record.size() != 88) Violation("%s: record of %zu columns", t_name.c_str(), record.size());
    stamps.push_back(CheckTimeColumns(record, date, t_name.c_str()));
    const std::string_view ntot = record.substr(23, 6);
    if (!AllOf(ntot, '*') && (!IsIntegerField(ntot) || ntot.find('-') != std::string_view::npos ||
                              AllOf(ntot.substr(ntot.find_first_not_of(' ')), '0'))) {
      Violation("%s: N_tot '%.*s' is not a positive count", t_name.c_str(), 6, ntot.data());
    }
    if (!IsIntegerField(record.substr(29, 6))) Violation("%s: bad Nktot", t_name.c_str());
  }
  CheckStamps(stamps, k, t_name.c_str());

  const std::vector<std::string_view> d = Lines(files.spectrum, d_name.c_str());
  if (d.size() < 3 || d[0] != kSpectrumTitle || d[1].size() != 123 ||
      d[1].substr(0, 23) != kParameterHeader.substr(0, 23) || d[2] != kNote) {
    Violation("%s: header lines differ", d_name.c_str());
  }
  // The mean diameters of the 20 classes, each in 5 columns with 2 decimals.
  for (std::size_t i = 0; i < 20; ++i) {
    const std::string_view diameter = d[1].substr(23 + 5 * i, 5);
    if (diameter[0] != ' ' || !AllDigits(diameter.substr(1, 1)) || diameter[2] != '.' ||
        !AllDigits(diameter.substr(3))) {
      Violation("%s: diameter %zu '%.*s'", d_name.c_str(), i + 1, 5, diameter.data());
    }
  }
  if (d.size() - 3 != t.size() - 2) Violation("%s: not one record per interval", d_name.c_str());
  for (std::size_t i = 3; i < d.size(); ++i) {
    if (d[i].size() != 183) Violation("%s: record of %zu columns", d_name.c_str(), d[i].size());
    if (d[i].substr(0, 23) != t[i - 1].substr(0, 23)) {
      Violation("%s: record %zu stamped unlike its parameter record", d_name.c_str(), i);
    }
  }

  const std::vector<std::string_view> s = Lines(files.summary, s_name.c_str());
  if (s.size() != 5 || s[4] != kNote) Violation("%s: not four lines and the note", s_name.c_str());
  const std::string count = Field(static_cast<long long>(t.size() - 2), 5, false);
  const std::string first =
      " Number of precip. intervalls:" + count + " (" + Field(k, 2, false) + " min. interv.)";
  if (s[0] != first) {
    Violation("%s: first line '%.*s'", s_name.c_str(), int(s[0].size()), s[0].data());
  }
  if (s[1].size() != 29 || s[1].substr(0, 19) != " Precipitation sum:" ||
      s[1].substr(26) != " mm") {
    Violation("%s: second line", s_name.c_str());
  }
  if (s[2].size() != 31 || s[2].substr(0, 19) != " Maximum rain rate:" ||
      s[2].substr(26) != " mm/h") {
    Violation("%s: third line", s_name.c_str());
  }
  const std::string_view coefficient = s[3].substr(20, 4);
  const bool coefficient_ok =
      IsIntegerField(coefficient) || coefficient == " NaN" || coefficient == " Inf";
  if (s[3].size() != 47 || s[3].substr(0, 20) != " Z - R relation: Z =" || !coefficient_ok ||
      s[3].substr(24, 3) != " R^" || s[3].substr(31, 2) != " (" ||
      !IsIntegerField(s[3].substr(33, 5)) || s[3].substr(38) != " interv.)") {
    Violation("%s: fourth line '%.*s'", s_name.c_str(), int(s[3].size()), s[3].data());
  }
  std::string block;
  for (std::size_t i = 0; i < 4; ++i) {
    block += s[i];
    block += '\n';
  }
  return block;
}

// Number of lines the reader sees: a last line without line feed counts.
std::size_t CountLines(const std::uint8_t* data, std::size_t size) {
  std::size_t lines = 0;
  for (std::size_t i = 0; i < size; ++i) lines += data[i] == '\n' ? 1 : 0;
  if (size > 0 && data[size - 1] != '\n') ++lines;
  return lines;
}

// Parses the console date line " Disdrometer data from D M Y" into the
// date columns the records must carry.
DateColumns DateFromConsole(std::string_view line) {
  constexpr std::string_view kLead = " Disdrometer data from ";
  if (line.substr(0, kLead.size()) != kLead) Violation("no date line on the console");
  const std::string numbers(line.substr(kLead.size()));
  long long itag = 0;
  long long monat = 0;
  long long jahr = 0;
  int consumed = 0;
  if (std::sscanf(numbers.c_str(), "%lld %lld %lld%n", &itag, &monat, &jahr, &consumed) != 3 ||
      static_cast<std::size_t>(consumed) != numbers.size()) {
    Violation("date line '%s'", numbers.c_str());
  }
  if (monat < 0 || monat > 12) Violation("month %lld", monat);
  DateColumns date;
  date.text = Field(jahr, 5, false) + Field(monat, 2, true) + Field(itag, 2, true) + " ";
  return date;
}

// Every diagnostic is a warning about a line of the file (the date line
// from line 3 on, minute lines, or the last line when it has no line feed),
// or, last of all, the one warning about the whole file.
void CheckDiagnostics(std::string_view err, const std::string& name, std::size_t lines) {
  const std::string lead = name + ":";
  const std::vector<std::string_view> said = Lines(err, "the error stream");
  for (std::size_t i = 0; i < said.size(); ++i) {
    const std::string_view line = said[i];
    if (line.substr(0, lead.size()) != lead) {
      Violation("diagnostic '%.*s'", int(line.size()), line.data());
    }
    const std::string_view rest = line.substr(lead.size());
    if (rest.substr(0, 10) == " warning: ") {
      if (i + 1 != said.size()) Violation("a warning about the whole file before others");
      continue;
    }
    const std::size_t colon = rest.find(':');
    const std::string_view number = rest.substr(0, colon);
    if (!AllDigits(number) || rest.substr(colon, 11) != ": warning: ") {
      Violation("diagnostic '%.*s'", int(line.size()), line.data());
    }
    const unsigned long long at = std::strtoull(std::string(number).c_str(), nullptr, 10);
    const bool unended = rest.find(": warning: the last line has no line end") == colon;
    if (at < (unended ? 1 : 3) || at > lines || (unended && at != lines)) {
      Violation("warning for line %llu of %zu", at, lines);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Workspace& ws = Workspace::Get();
  const std::string input = ws.Input();
  const char* const kResults[2][3] = {{"day_c.01t", "day_c.01d", "day_c.01s"},
                                      {"day_c.05t", "day_c.05d", "day_c.05s"}};
  for (const auto& pass : kResults) {
    for (const char* name : pass) ::unlink(ws.File(name).c_str());
  }
  SpillFile(input, data, size);

  const std::string typed = input + "\n";
  std::FILE* in = fmemopen(const_cast<char*>(typed.data()), typed.size(), "r");
  if (in == nullptr) Violation("fmemopen failed");
  Captured out;
  Captured err;
  const int status = dsdeval::RunDsdeval(in, out.stream, err.stream);
  std::fclose(in);
  const std::string console = out.Text();
  const std::string diagnostics = err.Text();
  if (status != 0) Violation("exit status %d: %s", status, diagnostics.c_str());

  const std::size_t lines = CountLines(data, size);
  CheckDiagnostics(diagnostics, input, lines);

  const std::vector<std::string_view> said = Lines(console, "the console");
  if (said.size() < 2 || said[0] != " Eingabedatei ?" || said[1] != " " + input + " ") {
    Violation("console dialogue differs");
  }
  std::size_t at = 2;
  // Without a date line the records carry year, month and day 0.
  DateColumns date{Field(0, 5, false) + "0000 "};
  if (lines >= 3) date = DateFromConsole(said.size() > at ? said[at++] : std::string_view());
  while (at < said.size() && !said[at].empty()) {
    if (said[at].find(" test signal ") == std::string_view::npos) {
      Violation("unexpected console line '%.*s'", int(said[at].size()), said[at].data());
    }
    ++at;
  }
  std::string summaries;
  const int ks[2] = {1, 5};
  for (int p = 0; p < 2; ++p) {
    PassFiles files{Slurp(ws.File(kResults[p][0])), Slurp(ws.File(kResults[p][1])),
                    Slurp(ws.File(kResults[p][2]))};
    summaries += "\n" + CheckPass(files, ks[p], date);
  }
  std::string tail;
  for (std::size_t i = at; i < said.size(); ++i) {
    tail += said[i];
    tail += '\n';
  }
  if (tail != summaries) Violation("console summaries differ from the summary files");
  return 0;
}
