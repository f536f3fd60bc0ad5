// Short hand-made raw minute files for the end-to-end tests of the command
// line, each exercising other paths of the input phase.
#ifndef DSDEVAL_TESTS_SUPPORT_SAMPLE_DAYS_H_
#define DSDEVAL_TESTS_SUPPORT_SAMPLE_DAYS_H_

#include <string>

namespace dsdtest {

// The four header lines, the third with the date in columns 39-40 (day),
// 43-45 (month) and 48-51 (year); `eol` ends every line.
inline std::string DayHeader(const std::string& day, const std::string& month,
                             const std::string& year, const std::string& eol = "\n") {
  std::string date_line = "Station 4711, minute records, date:";
  date_line.resize(38, ' ');
  date_line += day + "  " + month + "  " + year + "  (local time)";
  return "Disdrometer minute file" + eol + "channel list" + eol + date_line + eol +
         "hh mm wind temp omb akt n1 .. n20" + eol;
}

// CR LF lines: a rainy morning with a comment, a short form of three
// fields, a test signal at 10:17 and a line skipped for a field "1.5".
inline std::string WetDay() {
  const std::string eol = "\r\n";
  return DayHeader("17", "Jun", "2024", eol) +
         "10 15 32 154 12 -100 0 3 8 15 22 30 25 19 14 10 7 5 3 2 1 1 0 0 0 0 ; gusty" + eol +
         "32 154 12" + eol +  //
         "10 17 30 150 20 -100 2 0 0 0 0 3 3 2 0 0 0 0 0 0 0 0 0 0 0 0" + eol +
         "10 18 30 150 20 -100 1.5 0 0 0 0 3 3 2 0 0 0 0 0 0 0 0 0 0 0 0" + eol +
         "10 20 30 150 20 -100 5 9 14 20 25 22 18 12 8 5 3 2 1 1 0 0 0 0 0 0" + eol;
}

// A month name of another language (month 0), a 24-field short form after
// the day's last full minute, a minute of the day outside it, and a last
// line without line feed.
inline std::string OddDay() {
  return DayHeader(" 3", "May", "2024") +
         "23 58 10 100 5 -80 0 0 4 9 12 10 8 6 4 2 1 1 0 0 0 0 0 0 0 0\n"
         "10 100 5 -80 0 0 4 9 12 10 8 6 4 2 1 1 0 0 0 0 0 0 0 0\n"
         "24 0 10 100 5 -80 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\n"
         "12 0 10 100 30 -100 4 8 12 16 20 16 12 8 4 2 1 0 0 0 0 0 0 0 0 0";
}

// A header and nothing but blank and comment lines: no data at all.
inline std::string HollowDay() {
  return DayHeader("18", "Jun", "2024") + "\n ; station down\n\r\n";
}

// Minute lines without a single drop: a dry day, which is no fault.
inline std::string DryDay() {
  return DayHeader("19", "Jun", "2024") +
         "10 15 32 154 0 -100 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
         "32 154 0\n";
}

// A bare header with the date line `date` (day, month name, year in
// columns 39-40, 43-45, 48-51: " 3  Feb  2023") and one rain minute at
// 10:15: a day of its own date for every run that files days by date.
inline std::string RainMinuteDay(const std::string& date) {
  return "station\nabout\n" + std::string(38, ' ') + date +
         "\nhh mm\n10 15 32 154 12 -100 0 3 8 15 22 30 25 19 14 10 7 5 3 2 1 1 0 0 0 0\n";
}

}  // namespace dsdtest

#endif  // DSDEVAL_TESTS_SUPPORT_SAMPLE_DAYS_H_
