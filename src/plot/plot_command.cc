/*
 * Parses the dsdplot command line and draws either one day or a campaign. RunDsdplot answers help
 * and version requests first, checks the timeout, then branches on --campaign: with it the files
 * go to RunCampaign, without it exactly one file goes to DrawDay. DrawDay picks the netCDF or the
 * text path by the file's ending and prints the page's name only once the page is written. Misuse
 * is reported through FailUsage, failures of the work itself through Fail.
 */
#include "plot/plot_command.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <system_error>

#include "base/printable.h"
#include "base/status.h"
#include "base/version.h"
#include "command/exit_status.h"
#include "command/options.h"
#include "command/program_output.h"
#include "dayread/reading_process.h"
#include "io/whole_file.h"
#include "pages/campaign_page.h"
#include "pages/svg_page.h"
#include "plot/campaign_command.h"
#include "plot/page_name.h"
#include "resultread/result_reader.h"

namespace dsdplot {

namespace {

using dsdeval::Option;
using dsdeval::ProgramOutput;
using dsdeval::Status;

constexpr std::string_view kProgram = "dsdplot";
// These names serve both the option table and the lookups in RunDsdplot, so the two cannot drift
// apart.
constexpr std::string_view kOutput = "--output";
constexpr std::string_view kCampaign = "--campaign";
constexpr std::string_view kReadTimeout = "--read-timeout";
constexpr std::string_view kMinFitIntervals = "--min-fit-intervals";

// One table feeds both ParseArguments and OptionsHelp, so an option added here is parsed and
// listed in the help alike. The defaults and ranges in the help are plain text: they must be kept
// in step by hand with kReadingWallLimit, kDefaultMinFitIntervals and the checks in ReadTimeout
// and MinFitIntervals.
constexpr Option kOptions[] = {
    {.name = kOutput,
     .value = "FILE",
     .missing = "a page name must follow",
     .short_name = 'o',
     .help = "write the page of the day to FILE instead"},
    {.name = kCampaign,
     .value = "OUT.svg",
     .missing = "a page name must follow",
     .help = "draw the day files given as one campaign page OUT.svg"},
    {.name = kReadTimeout,
     .value = "SECONDS",
     .missing = "a number of seconds must follow",
     .help = "give up a netCDF day file not read within SECONDS (default 30)"},
    {.name = kMinFitIntervals,
     .value = "N",
     .missing = "a number of intervals must follow",
     .help = "draw a day's own Z-R fit on the campaign page only\nfrom N intervals, 2 to 1440 "
             "(default 10)"},
    {.name = "--help", .short_name = 'h', .help = "show this help and exit"},
    {.name = "--version", .help = "show the name and version and exit"},
};

// The help before and after the options.
constexpr std::string_view kUsageStart =
    "usage: dsdplot [--output FILE] NAME_c.01t        (or NAME_c.05t)\n"
    "       dsdplot [--output FILE] NAME_c.01.nc      (or NAME_c.05.nc)\n"
    "       dsdplot --campaign OUT.svg [--min-fit-intervals N] DAY_c.01.nc ...\n"
    "       dsdplot --help\n"
    "       dsdplot --version\n"
    "\n"
    "Draws one evaluation pass of dsdeval as one SVG page: rain rate and running\n"
    "sums, reflectivity and D_0, the drop size distribution over the day, and the\n"
    "Z-R scatter with the fitted relation. Reads the interval parameter file named\n"
    "and the spectrum and summary files of the same pass (the same name ending in\n"
    "'d' and 's'), writes NAME_c.01.svg (or NAME_c.05.svg) beside them and prints\n"
    "the name written. Given a day's netCDF file, draws the same page from it and\n"
    "shades the minutes without a line; writes NAME_c.01.svg beside it.\n"
    "\n"
    "--campaign draws many days of one station (all 1-minute or all 5-minute\n"
    "files) as one page OUT.svg and prints a tab-separated table of the days of\n"
    "the period, a day without a file as NaN.\n"
    "\n";

constexpr std::string_view kUsageEnd =
    "\n"
    "Exit status: 0 when the page was written, 1 when it could not be (or its\n"
    "name or table could not be shown), 2 for an unknown or misused option.\n";

// The longest wait for one day file that --read-timeout takes: a day.
constexpr double kMostReadSeconds = 86400.0;

// --read-timeout's value: seconds, with up to three decimals, 0.001 to a day.
dsdeval::Result<std::chrono::milliseconds> ReadTimeout(const std::optional<std::string>& text) {
  // Without the option the reader's own limit applies.
  if (!text) return kReadingWallLimit;
  double seconds = 0.0;
  const char* end = text->data() + text->size();
  const auto [ptr, error] = std::from_chars(text->data(), end, seconds);
  // Rounded to whole milliseconds before the range check, so that a tiny positive value cannot
  // become a timeout of zero: 0.0004 s is 0.4 ms, rounds to 0 and is refused, while 1.5 s gives
  // 1500.
  const double ms = std::round(seconds * 1000.0);
  // The ranges are written as negated comparisons because from_chars accepts "nan", and a NaN
  // fails every comparison: !(ms >= 1.0) is then true and the value is refused. The test of ptr
  // refuses trailing text such as "30s". The upper bound also keeps the cast below in range, at
  // most 86400000 ms.
  if (error != std::errc() || ptr != end || !(ms >= 1.0) || !(seconds <= kMostReadSeconds)) {
    return Status::Error(std::string(kReadTimeout) +
                         " takes a number of seconds from 0.001 to 86400, not '" +
                         dsdeval::Printable(*text) + "'");
  }
  return std::chrono::milliseconds(static_cast<std::int64_t>(ms));
}

// A fit needs two intervals; a day has at most 1440.
std::optional<std::int32_t> MinFitIntervals(std::string_view text) {
  std::int32_t n = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, n);
  // The whole text must be one number: "10x" stops before the end, and a number too large for 32
  // bits sets the error. The caller words the message, so only the absence of a value is returned.
  if (text.empty() || error != std::errc() || ptr != end || n < 2 || n > 1440) {
    return std::nullopt;
  }
  return n;
}

bool IsNcFile(const std::string& file) {
  // The size test comes first, as size() - 3 would wrap for a shorter name. It also asks for at
  // least one character before the ending, so a file named just ".nc" is not taken as netCDF. Case
  // counts: "DAY.NC" goes the way of the text files.
  return file.size() > 3 && file.compare(file.size() - 3, 3, ".nc") == 0;
}

// The page of one pass from its text result files.
Status DrawTextPass(const std::string& interval_file, const std::string& page_file) {
  const dsdeval::Result<PassResults> pass = ReadPass(interval_file);
  if (!pass.ok()) return pass.status();
  return dsdeval::WriteFileAtomically(page_file, DrawPassPage(ModelOfPass(pass.value())));
}

// The files the day page of `file` is drawn from: the day file, or the
// three result files of the pass.
std::vector<std::string> DayInputs(const std::string& file) {
  std::vector<std::string> inputs = {file};
  if (IsNcFile(file)) return inputs;
  // A sibling whose name cannot be formed is left out rather than reported: with no such name
  // there is nothing for the page to clash with.
  for (const auto& sibling : {SpectrumFileName(file), SummaryFileName(file)}) {
    if (sibling.ok()) inputs.push_back(sibling.value());
  }
  return inputs;
}

// The day page of one FILE, written to `page_file`.
int DrawDay(const std::string& file, const std::optional<std::string>& page_file,
            std::chrono::milliseconds read_timeout, const ProgramOutput& output) {
  const bool nc = IsNcFile(file);
  // A name is derived only when --output gave none; the ending has been tested by then, which
  // NcPageFileName relies on.
  const std::string page = page_file ? *page_file : nc ? NcPageFileName(file) : PageFileName(file);
  // A derived name passes the same check as a given one, and before any drawing starts.
  if (Status status = CheckPageName(page, "page", DayInputs(file)); !status.ok()) {
    return output.FailUsage(status);
  }
  if (Status status = nc ? DrawNcDayPage(file, page, read_timeout) : DrawTextPass(file, page);
      !status.ok()) {
    return output.Fail(status);
  }
  output.Say(page + "\n");
  // A console that cannot take the name turns the run into a failure, although the page is already
  // on disk and stays there.
  if (Status status = output.FlushConsole(); !status.ok()) return output.Fail(status);
  return dsdeval::kExitOk;
}

}  // namespace

std::string PageFileName(const std::string& interval_file) {
  // Drops the last character, whatever it is: X_c.01t gives X_c.01.svg.
  return interval_file.substr(0, interval_file.size() - 1) + ".svg";
}

int RunDsdplot(const std::vector<std::string_view>& args, std::FILE* out, std::FILE* err) {
  const ProgramOutput output(kProgram, out, err);
  const dsdeval::Result<dsdeval::Arguments> parsed = dsdeval::ParseArguments(kOptions, args);
  if (!parsed.ok()) return output.FailUsage(parsed.status());
  const dsdeval::Arguments& a = parsed.value();
  // Help wins over --version and over any bad value checked below, but not over a command line
  // that fails to parse.
  if (a.Has("--help")) {
    return output.Show(std::string(kUsageStart) + dsdeval::OptionsHelp(kOptions) +
                       std::string(kUsageEnd));
  }
  if (a.Has("--version")) {
    return output.Show("dsdplot " + std::string(dsdeval::ProjectVersion()) + "\n");
  }
  // Checked ahead of the branch, so a bad timeout is a usage error even for a text file, whose
  // reading does not use it.
  const dsdeval::Result<std::chrono::milliseconds> read_timeout =
      ReadTimeout(a.Value(kReadTimeout));
  if (!read_timeout.ok()) return output.FailUsage(read_timeout.status());
  const std::vector<std::string>& files = a.files();
  if (const std::optional<std::string> campaign = a.Value(kCampaign)) {
    if (a.Has(kOutput)) {
      return output.FailUsage(
          Status::Error("--output names the page of one day; --campaign "
                        "names its page itself"));
    }
    std::int32_t min_fit_intervals = kDefaultMinFitIntervals;
    if (const std::optional<std::string> text = a.Value(kMinFitIntervals)) {
      const std::optional<std::int32_t> n = MinFitIntervals(*text);
      if (!n) {
        return output.FailUsage(Status::Error("--min-fit-intervals '" + dsdeval::Printable(*text) +
                                              "' is not a number of intervals from 2 to 1440"));
      }
      min_fit_intervals = *n;
    }
    // An empty file list is passed on as it is; RunCampaign refuses it with its own message.
    return RunCampaign(*campaign, files, read_timeout.value(), min_fit_intervals, output);
  }
  // A day page has no use for this value, so it is refused rather than silently ignored.
  if (a.Has(kMinFitIntervals)) {
    return output.FailUsage(
        Status::Error("--min-fit-intervals is for the fits of a campaign's "
                      "days: give it with --campaign"));
  }
  if (files.empty()) return output.FailUsage(Status::Error("no FILE given"));
  if (files.size() > 1) {
    return output.FailUsage(Status::Error(std::to_string(files.size()) +
                                          " FILEs given: a page shows one day; many days are "
                                          "drawn with --campaign OUT.svg"));
  }
  return DrawDay(files.front(), a.Value(kOutput), read_timeout.value(), output);
}

}  // namespace dsdplot
