/*
 * Turns netCDF day files into pages: RunCampaign folds many days into one page and a table,
 * DrawNcDayPage draws a single day. Both ask whether netCDF input is built in before they read,
 * and write a page only from days that were read without error. In a campaign the reader hands
 * days to Campaign::Add through a callback, and Finish must succeed before the table and the page
 * are made.
 */
#include "plot/campaign_command.h"

#include "base/file_error.h"
#include "base/printable.h"
#include "base/status.h"
#include "campaign/campaign.h"
#include "campaign/campaign_table.h"
#include "command/exit_status.h"
#include "dayread/nc_day_stream.h"
#include "dayread/nc_reader.h"
#include "io/whole_file.h"
#include "pages/campaign_page.h"
#include "pages/nc_day_page.h"
#include "pages/svg_page.h"
#include "plot/page_name.h"

namespace dsdplot {

using dsdeval::Status;

namespace {

constexpr const char* kNotBuiltIn =
    "netCDF input is not built into this dsdplot (configured with DSDEVAL_NETCDF=OFF)";

}  // namespace

// Cuts the last three characters without looking at them, so the caller must pass a name ending in
// .nc: X_c.01.nc gives X_c.01.svg.
std::string NcPageFileName(const std::string& nc_file) {
  return nc_file.substr(0, nc_file.size() - std::string(".nc").size()) + ".svg";
}

int RunCampaign(const std::string& page_file, const std::vector<std::string>& files,
                std::chrono::milliseconds read_timeout, std::int32_t min_fit_intervals,
                const dsdeval::ProgramOutput& output) {
  if (files.empty()) {
    return output.FailUsage(
        Status::Error("--campaign needs the page to write and at least one day file"));
  }
  if (Status s = CheckPageName(page_file, "campaign page", files); !s.ok()) {
    return output.FailUsage(s);
  }
  if (!NcInputBuiltIn()) {
    return output.Fail(Status::Error(std::string("--campaign: ") + kNotBuiltIn));
  }
  Campaign campaign;
  if (Status s = ReadNcDays(
          files, NcContent::kCampaign, NcReadWorkers(files.size()),
          [&campaign](const NcDay& day) { return campaign.Add(day); },
          dsdeval::dayfile::DayFileSchema(), read_timeout);
      !s.ok()) {
    return output.Fail(s);
  }
  if (Status s = campaign.Finish(); !s.ok()) return output.Fail(s);
  // The table is made before the page is written but said only afterwards, so a failed write
  // returns with nothing printed.
  const std::string table = CampaignTable(campaign);
  if (Status s =
          dsdeval::WriteFileAtomically(page_file, DrawCampaignPage(campaign, min_fit_intervals));
      !s.ok()) {
    return output.Fail(s);
  }
  output.Say(table);
  if (Status s = output.FlushConsole(); !s.ok()) return output.Fail(s);
  return dsdeval::kExitOk;
}

Status DrawNcDayPage(const std::string& nc_file, const std::string& page_file,
                     std::chrono::milliseconds read_timeout) {
  if (!NcInputBuiltIn()) return dsdeval::FileError("read", nc_file, kNotBuiltIn);
  NcDay day;
  if (Status s = ReadNcDay(nc_file, &day, NcContent::kWholeDay, dsdeval::dayfile::DayFileSchema(),
                           read_timeout);
      !s.ok()) {
    return s;
  }
  return dsdeval::WriteFileAtomically(page_file, DrawPassPage(day, MissingOfNcDay(day)));
}

}  // namespace dsdplot
