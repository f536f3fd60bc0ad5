#include "plot/plot_command.h"

#include "base/printable.h"
#include "base/status.h"
#include "io/whole_file.h"
#include "pages/svg_page.h"
#include "plot/campaign_command.h"
#include "resultread/result_reader.h"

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

int Fail(const dsdeval::Status& status, std::ostream& err) {
  // The message may hold bytes of a file's name or contents.
  err << "dsdplot: error: " << dsdeval::Printable(status.message()) << "\n";
  return 1;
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
  const dsdeval::Result<PassResults> pass = ReadPass(interval_file);
  if (!pass.ok()) return Fail(pass.status(), err);
  const std::string name = PageFileName(interval_file);
  if (const dsdeval::Status status = dsdeval::WriteFileAtomically(name, DrawPassPage(pass.value()));
      !status.ok()) {
    return Fail(status, err);
  }
  out << name << "\n";
  return 0;
}

}  // namespace dsdplot
