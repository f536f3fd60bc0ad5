#include "plot/plot_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "plot/campaign_command.h"
#include "plot/result_reader.h"
#include "plot/svg_page.h"

namespace dsdplot {

namespace {

constexpr const char* kUsage =
    "usage: dsdplot NAME_c.01t\n"
    "       dsdplot NAME_c.05t\n"
    "       dsdplot NAME_c.01.nc        (or NAME_c.05.nc)\n"
    "       dsdplot --campaign OUT.svg DAY_c.01.nc ...\n"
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
    "files) as one page OUT.svg and prints a tab-separated table of the days.\n";

// Writes text to name through a temporary file; false with *reason on failure.
bool WriteFile(const std::string& name, const std::string& text, std::string* reason) {
  const std::string part = name + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    if (!out) {
      *reason = std::strerror(errno);
      return false;
    }
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out) {
      *reason = "write failed";
      static_cast<void>(std::remove(part.c_str()));
      return false;
    }
  }
  if (std::rename(part.c_str(), name.c_str()) != 0) {
    *reason = std::strerror(errno);
    static_cast<void>(std::remove(part.c_str()));
    return false;
  }
  return true;
}

}  // namespace

std::string PageFileName(const std::string& interval_file) {
  return interval_file.substr(0, interval_file.size() - 1) + ".svg";
}

int RunDsdplot(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    out << kUsage;
    return 0;
  }
  if (!args.empty() && args[0] == "--campaign") {
    return RunCampaign(std::vector<std::string>(args.begin() + 1, args.end()), out, err);
  }
  if (args.size() != 1) {
    err << kUsage;
    return 1;
  }
  if (const std::string& file = args[0];
      file.size() > 3 && file.compare(file.size() - 3, 3, ".nc") == 0) {
    return RunNcDayPage(file, out, err);
  }
  const std::string& interval_file = args[0];
  std::string page;
  try {
    page = DrawPassPage(ReadPass(interval_file));
  } catch (const ResultFileError& error) {
    err << "dsdplot: error: " << error.what() << "\n";
    return 1;
  }
  const std::string name = PageFileName(interval_file);
  std::string reason;
  if (!WriteFile(name, page, &reason)) {
    err << "dsdplot: error: " << name << ": cannot write: " << reason << "\n";
    return 1;
  }
  out << name << "\n";
  return 0;
}

}  // namespace dsdplot
