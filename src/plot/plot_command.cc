#include "plot/plot_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "base/status.h"
#include "plot/result_reader.h"
#include "plot/svg_page.h"

namespace dsdplot {

namespace {

constexpr const char* kUsage =
    "usage: dsdplot NAME_c.01t\n"
    "       dsdplot NAME_c.05t\n"
    "\n"
    "Draws one evaluation pass of dsdeval as one SVG page: rain rate and running\n"
    "sums, reflectivity and D_0, the drop size distribution over the day, and the\n"
    "Z-R scatter with the fitted relation. Reads the interval parameter file named\n"
    "and the spectrum and summary files of the same pass (the same name ending in\n"
    "'d' and 's'), writes NAME_c.01.svg (or NAME_c.05.svg) beside them and prints\n"
    "the name written.\n";

// Writes text to name through a temporary file, so that a failed write
// leaves neither the page nor the temporary file behind.
dsdeval::Status WritePage(const std::string& name, const std::string& text) {
  const auto cannot_write = [&name](const std::string& reason) {
    return dsdeval::Status::Error(name + ": cannot write: " + reason);
  };
  const std::string part = name + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    if (!out) return cannot_write(std::strerror(errno));
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out) {
      static_cast<void>(std::remove(part.c_str()));
      return cannot_write("write failed");
    }
  }
  if (std::rename(part.c_str(), name.c_str()) != 0) {
    const dsdeval::Status status = cannot_write(std::strerror(errno));
    static_cast<void>(std::remove(part.c_str()));
    return status;
  }
  return dsdeval::Status::Ok();
}

int Fail(const dsdeval::Status& status, std::ostream& err) {
  err << "dsdplot: error: " << status.message() << "\n";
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
  if (args.size() != 1) {
    err << kUsage;
    return 1;
  }
  const std::string& interval_file = args[0];
  const dsdeval::Result<PassResults> pass = ReadPass(interval_file);
  if (!pass.ok()) return Fail(pass.status(), err);
  const std::string name = PageFileName(interval_file);
  if (const dsdeval::Status status = WritePage(name, DrawPassPage(pass.value())); !status.ok()) {
    return Fail(status, err);
  }
  out << name << "\n";
  return 0;
}

}  // namespace dsdplot
