/*
 * Formats the records, headers and summary of one evaluation pass as fixed-column text and writes
 * them to three output files. Open registers the files with the set and writes two headers; each
 * Interval call with drops then adds one line to the parameter file and one to the spectrum file,
 * and PassEnd writes the summary. Open must have succeeded first, because the file pointers it
 * stores start as null. The Put functions build a record in the caller's buffer, and the Append
 * functions wrap them for strings.
 */
#include "report/result_files.h"

#include "report/fixed_fields.h"

namespace dsdeval {

namespace {

// Fills the 23 columns that begin both record types: 5+2+2 for the date, a space, 2+1+2 for the
// clock time and 8 for tzeit.
char* PutTimeColumns(char* out, const DayDate& date, const IntervalValues& v) {
  out = PutInteger(out, date.jahr, 5);
  out = PutTwoDigit(out, date.monat);
  out = PutTwoDigit(out, date.itag);
  *out++ = ' ';
  out = PutTwoDigit(out, v.istd);
  *out++ = ':';
  out = PutTwoDigit(out, v.imin);
  return PutFixed(out, v.tzeit, 8, 4);
}

}  // namespace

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
  // Classes count from 1, so element 0 of tables.dm is not printed.
  for (int i = 1; i <= kSizeClasses; ++i) AppendFixed(text, tables.dm[i], 5, 2);
  text += '\n';
  text += kDiameterNote;
  text += '\n';
  return text;
}

// The fields after the 23 time columns add up to 65, which gives the 88 of kParameterRecordLength.
// A changed width must change that constant too, since the line buffer below is sized from it.
char* PutParameterRecord(char* out, const DayDate& date, const IntervalValues& v,
                         const PassTotals& p) {
  out = PutTimeColumns(out, date, v);
  out = PutInteger(out, v.ntropfj, 6);
  out = PutInteger(out, v.nktropfj, 6);
  out = PutFixed(out, v.rera, 7, 2);
  out = PutFixed(out, v.refdbz, 6, 1);
  out = PutFixed(out, v.rlwc, 7, 1);
  out = PutFixed(out, v.rnnull, 8, 0);
  out = PutFixed(out, v.dnull, 6, 2);
  out = PutFixed(out, p.reratag, 6, 1);
  out = PutFixed(out, v.rromb, 7, 2);
  out = PutFixed(out, p.rsumomb, 6, 1);
  *out++ = '\n';
  return out;
}

char* PutSpectrumRecord(char* out, const DayDate& date, const IntervalValues& v) {
  out = PutTimeColumns(out, date, v);
  // Starts at element 1 like the diameters in the header; 20 fields of 8 after 23 time columns
  // make 183.
  out = PutFixedFields(out, &v.spektj[1], kSizeClasses, 8, 1);
  *out++ = '\n';
  return out;
}

void AppendParameterRecord(std::string& out, const DayDate& date, const IntervalValues& v,
                           const PassTotals& p) {
  // The extra byte holds the line break.
  char line[kParameterRecordLength + 1];
  out.append(line, PutParameterRecord(line, date, v, p));
}

void AppendSpectrumRecord(std::string& out, const DayDate& date, const IntervalValues& v) {
  char line[kSpectrumRecordLength + 1];
  out.append(line, PutSpectrumRecord(line, date, v));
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

Status ResultFiles::Open(const Names& names, const DayDate& date, const ClassTables& tables,
                         OutputFileSet& set) {
  date_ = date;
  for (std::size_t f = 0; f < files_.size(); ++f) {
    Result<OutputFile*> file = set.Add(names[f]);
    if (!file.ok()) return file.status();
    files_[f] = file.value();
  }
  if (Status status = files_[kParameters]->Write(ParameterHeader()); !status.ok()) return status;
  return files_[kSpectrum]->Write(SpectrumHeader(tables));
}

Status ResultFiles::Interval(std::int32_t /*index*/, bool has_drops, const IntervalValues& values,
                             const PassTotals& totals) {
  if (!has_drops) return Status::Ok();
  // Sized for the longer spectrum record, so one buffer holds either line in turn.
  char line[kSpectrumRecordLength + 1];
  const char* end = PutParameterRecord(line, date_, values, totals);
  if (Status status = files_[kParameters]->Write(std::string_view(line, end)); !status.ok()) {
    return status;
  }
  end = PutSpectrumRecord(line, date_, values);
  return files_[kSpectrum]->Write(std::string_view(line, end));
}

Status ResultFiles::PassEnd(std::int32_t k, const PassTotals& totals) {
  std::string text = SummaryBlock(k, totals);
  text += kDiameterNote;
  text += '\n';
  return files_[kSummary]->Write(text);
}

}  // namespace dsdeval
