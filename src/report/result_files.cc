#include "report/result_files.h"

#include <cerrno>
#include <cstring>

#include "driver/console.h"
#include "report/fixed_fields.h"

namespace dsdeval {

namespace {

constexpr std::array<char, 3> kSuffixes = {'t', 'd', 's'};
constexpr std::size_t kStreamBuffer = std::size_t{1} << 16;

std::string Failure(std::string_view action, std::string_view name, int error) {
  std::string reason = "cannot ";
  reason += action;
  reason += " '";
  reason += name;
  reason += "': ";
  reason += std::strerror(error != 0 ? error : EIO);
  return reason;
}

void AppendTimeColumns(std::string& out, const DayDate& date, const IntervalValues& v) {
  AppendInteger(out, date.jahr, 5);
  AppendTwoDigit(out, date.monat);
  AppendTwoDigit(out, date.itag);
  out += ' ';
  AppendTwoDigit(out, v.istd);
  out += ':';
  AppendTwoDigit(out, v.imin);
  AppendFixed(out, v.tzeit, 8, 4);
}

}  // namespace

std::string ResultName(std::string_view indsn, std::int32_t k, char suffix) {
  std::string name(indsn.substr(0, indsn.find(kExtension)));
  name += "_c.";
  AppendTwoDigit(name, k);
  name += suffix;
  name.resize(std::min(name.size(), kNameLength));
  return std::string(OpenName(name));
}

std::string ParameterHeader() {
  // Each label stands over the columns of its value.
  static constexpr std::array<std::string_view, 13> kLabels = {
      "   Date  ", " Time ",   "Time (d)", " N_tot", " Nktot",  "  Rainr", "  Refl",
      "    LWC",   "    N_0 ", "   D_0",   " R_sum", " RR_Omb", " R_s_O"};
  std::string text(kDiameterNote);
  text += '\n';
  for (const std::string_view label : kLabels) text += label;
  text += '\n';
  return text;
}

std::string SpectrumHeader(const ClassTables& tables) {
  std::string text = " Drop size distribution N(D) for mean diameters\n   Date   Time Time (d)";
  for (int i = 1; i <= kClasses; ++i) AppendFixed(text, tables.dm[i], 5, 2);
  text += '\n';
  text += kDiameterNote;
  text += '\n';
  return text;
}

void AppendParameterRecord(std::string& out, const DayDate& date, const IntervalValues& v,
                           const PassTotals& p) {
  AppendTimeColumns(out, date, v);
  AppendInteger(out, v.ntropfj, 6);
  AppendInteger(out, v.nktropfj, 6);
  AppendFixed(out, v.rera, 7, 2);
  AppendFixed(out, v.refdbz, 6, 1);
  AppendFixed(out, v.rlwc, 7, 1);
  AppendFixed(out, v.rnnull, 8, 0);
  AppendFixed(out, v.dnull, 6, 2);
  AppendFixed(out, p.reratag, 6, 1);
  AppendFixed(out, v.rromb, 7, 2);
  AppendFixed(out, p.rsumomb, 6, 1);
  out += '\n';
}

void AppendSpectrumRecord(std::string& out, const DayDate& date, const IntervalValues& v) {
  AppendTimeColumns(out, date, v);
  for (int i = 1; i <= kClasses; ++i) AppendFixed(out, v.spektj[i], 8, 1);
  out += '\n';
}

std::string SummaryBlock(std::int32_t k, const PassTotals& p) {
  std::string text = " Number of precip. intervalls:";
  AppendInteger(text, p.nregen, 5);
  text += " (";
  AppendInteger(text, k, 2);
  text += " min. interv.)\n Precipitation sum:";
  AppendFixed(text, p.reratag, 7, 1);
  text += " mm\n Maximum rain rate:";
  AppendFixed(text, p.reramax, 7, 1);
  text += " mm/h\n Z - R relation: Z =";
  AppendCoefficient(text, ZrCoefficient(p));
  text += " R^";
  AppendFixed(text, p.regb, 4, 1);
  text += " (";
  AppendInteger(text, p.nreg, 5);
  text += " interv.)\n";
  return text;
}

ResultFiles::~ResultFiles() {
  for (File& file : files_) {
    if (file.stream != nullptr) std::fclose(file.stream);
  }
}

std::string ResultFiles::Open(std::string_view indsn, std::int32_t k, const ClassTables& tables) {
  for (std::size_t f = 0; f < files_.size(); ++f) {
    File& file = files_[f];
    file.name = ResultName(indsn, k, kSuffixes[f]);
    errno = 0;
    file.stream = std::fopen(file.name.c_str(), "wb");
    if (file.stream == nullptr) return Failure("create", file.name, errno);
    std::setvbuf(file.stream, nullptr, _IOFBF, kStreamBuffer);
    std::string error;
    if (f == kParameters) error = Write(file, ParameterHeader());
    if (f == kSpectrum) error = Write(file, SpectrumHeader(tables));
    if (!error.empty()) return error;
  }
  return {};
}

std::string ResultFiles::Write(File& file, std::string_view text) {
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), file.stream) != text.size()) {
    return Failure("write", file.name, errno);
  }
  return {};
}

std::string ResultFiles::WriteRecords(const DayDate& date, const IntervalValues& values,
                                      const PassTotals& totals) {
  line_.clear();
  AppendParameterRecord(line_, date, values, totals);
  std::string error = Write(files_[kParameters], line_);
  if (!error.empty()) return error;
  line_.clear();
  AppendSpectrumRecord(line_, date, values);
  return Write(files_[kSpectrum], line_);
}

std::string ResultFiles::WriteSummary(std::string_view block) {
  std::string text(block);
  text += kDiameterNote;
  text += '\n';
  return Write(files_[kSummary], text);
}

std::string ResultFiles::Close() {
  std::string error;
  for (File& file : files_) {
    if (file.stream == nullptr) continue;
    errno = 0;
    const bool flushed = std::fflush(file.stream) == 0;
    const int flush_error = errno;
    errno = 0;
    const bool closed = std::fclose(file.stream) == 0;
    file.stream = nullptr;
    if (error.empty() && !flushed) error = Failure("write", file.name, flush_error);
    if (error.empty() && !closed) error = Failure("write", file.name, errno);
  }
  return error;
}

}  // namespace dsdeval
