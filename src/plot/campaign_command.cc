#include "plot/campaign_command.h"

#include "base/printable.h"
#include "base/status.h"
#include "campaign/campaign.h"
#include "campaign/campaign_table.h"
#include "dayread/nc_day_stream.h"
#include "dayread/nc_reader.h"
#include "io/whole_file.h"
#include "pages/campaign_page.h"
#include "pages/nc_day_page.h"
#include "pages/svg_page.h"

namespace dsdplot {

using dsdeval::Status;

namespace {

constexpr const char* kNotBuiltIn =
    "netCDF input is not built into this dsdplot (configured with DSDEVAL_NETCDF=OFF)";

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

int Failed(const Status& status, std::ostream& err) {
  // The message may hold bytes of a file's name or contents.
  err << "dsdplot: error: " << dsdeval::Printable(status.message()) << "\n";
  return 1;
}

}  // namespace

std::string NcPageFileName(const std::string& nc_file) {
  return nc_file.substr(0, nc_file.size() - std::string(".nc").size()) + ".svg";
}

int RunCampaign(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() < 2) {
    return Failed(Status::Error("--campaign needs the page to write and at least one day file"),
                  err);
  }
  if (!NcInputBuiltIn()) {
    return Failed(Status::Error(std::string("--campaign: ") + kNotBuiltIn), err);
  }
  const std::string& page_file = args[0];
  if (!EndsWith(page_file, ".svg")) {
    return Failed(Status::Error(page_file + ": the campaign page's name must end in .svg"), err);
  }
  Campaign campaign;
  const std::vector<std::string> files(args.begin() + 1, args.end());
  if (Status s = ReadNcDays(files, NcContent::kCampaign, NcReadWorkers(files.size()),
                            [&campaign](const NcDay& day) { return campaign.Add(day); });
      !s.ok()) {
    return Failed(s, err);
  }
  if (Status s = campaign.Finish(); !s.ok()) return Failed(s, err);
  const std::string table = CampaignTable(campaign);
  if (Status s = dsdeval::WriteFileAtomically(page_file, DrawCampaignPage(campaign)); !s.ok()) {
    return Failed(s, err);
  }
  out << table;
  return 0;
}

int RunNcDayPage(const std::string& nc_file, std::ostream& out, std::ostream& err) {
  if (!NcInputBuiltIn()) return Failed(Status::Error(nc_file + ": " + kNotBuiltIn), err);
  NcDay day;
  if (Status s = ReadNcDay(nc_file, &day); !s.ok()) return Failed(s, err);
  const std::string name = NcPageFileName(nc_file);
  const std::string page = DrawPassPage(PassOfNcDay(day), MissingOfNcDay(day));
  if (Status s = dsdeval::WriteFileAtomically(name, page); !s.ok()) return Failed(s, err);
  out << name << "\n";
  return 0;
}

}  // namespace dsdplot
