// dsdgen: writes a synthetic raw minute file of the 20-class impact disdrometer to
// standard output, for examples, tests and benchmarks of dsdeval.
//
// The output is fully determined by the options and the seed: the generator uses its own
// random number generator and samplers, so the same seed gives the same bytes with any
// compiler and standard library.
//
// Usage: dsdgen [--seed N] [--date DD MON YYYY] [--weather KIND] [--gap HH:MM-HH:MM]...
//               [--gauge-only HH:MM-HH:MM]... [--end HH:MM] [--stats]
//        dsdgen [--seed N] [--date DD MON YYYY] --lines N [--stats]
//   default       one day whose weather the seed draws: dry, light rain, showers or a long
//                 stratiform rain, at times and with amounts of its own
//   --weather     that kind of day whatever the seed; "example" is the fixed example day
//   --gap, --gauge-only, --end   what the logger lost: minutes without a line, minutes
//                 with the ombrometer's fields only, no line from that minute on
//   --lines N     N full minute lines of continuing rain, the clock cycling through the day
//   --stats       a summary of what was written, computed from the counts, on standard error

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr int kSizeClasses = 20;
constexpr int kDayMinutes = 1440;
constexpr std::size_t kMaxDataColumns = 118;
constexpr int kNormalActivity = -100;

using ClassValues = std::array<double, kSizeClasses>;
using ClassCounts = std::array<int, kSizeClasses>;

// ---------------------------------------------------------------------------------------
// Class geometry of the sensor, with the diameters 16% below the nominal boundaries (the
// last boundary is kept), as the evaluation uses them.

struct ClassGeometry {
  ClassValues dm{};                             // mean diameter, mm
  ClassValues dm3{};                            // dm cubed
  ClassValues dwidth{};                         // class width, mm
  ClassValues vel{};                            // fall speed at dm, m/s
  std::array<ClassValues, kSizeClasses> smk{};  // dead-time weights, row corrected by column
  double area = 0.005;                          // m^2
  double tint = 60.0;                           // s
};

ClassGeometry MakeGeometry() {
  std::array<double, kSizeClasses + 1> dg = {0.4,  0.56, 0.72, 0.8,  0.9,  0.97, 1.11,
                                             1.31, 1.5,  1.67, 1.81, 2.1,  2.42, 2.68,
                                             3.03, 3.28, 3.69, 4.11, 4.47, 4.92, 5.52};
  for (int i = 0; i < kSizeClasses; ++i) dg[static_cast<std::size_t>(i)] *= 0.84;
  ClassGeometry g;
  for (std::size_t i = 0; i < kSizeClasses; ++i) {
    g.dm[i] = (dg[i] + dg[i + 1]) * 0.5;
    g.dm3[i] = g.dm[i] * g.dm[i] * g.dm[i];
    g.dwidth[i] = dg[i + 1] - dg[i];
    g.vel[i] = 9.65 - 10.3 * std::exp(-(g.dm[i] * 0.6));
  }
  for (std::size_t i = 0; i < kSizeClasses; ++i) {
    for (std::size_t j = 0; j < kSizeClasses; ++j) {
      g.smk[i][j] = g.dm[j] < g.dm[i] * 0.85 ? 0.0 : std::log(g.dm[j] / ((g.dm[i] - 0.25) * 0.85));
    }
  }
  return g;
}

// Dead-time sum of class i for the given counts, as the evaluation forms it.
double DeadTimeExponent(const ClassGeometry& g, std::size_t i, const ClassValues& counts) {
  double sum = 0.0;
  for (std::size_t j = 0; j < kSizeClasses; ++j) sum += counts[j] * g.smk[i][j];
  return (0.035 / g.tint) * sum;
}

// Rain rate in mm/h of one minute of counts after the evaluation's dead-time correction
// (counts of one drop are not corrected), with the activity factor 1.
double CorrectedRainRate(const ClassGeometry& g, const ClassCounts& counts) {
  ClassValues raw{};
  for (std::size_t i = 0; i < kSizeClasses; ++i) raw[i] = static_cast<double>(counts[i]);
  double rate = 0.0;
  for (std::size_t i = 0; i < kSizeClasses; ++i) {
    double corrected = raw[i];
    if (counts[i] > 1) corrected = std::trunc(raw[i] * std::exp(DeadTimeExponent(g, i, raw)));
    // N(D) * dwidth * vel = count / (area * tint)
    rate += corrected / (g.area * g.tint) * g.dm3[i] * 0.0018849;
  }
  return rate;
}

// ---------------------------------------------------------------------------------------
// Random numbers: xoshiro256** seeded through splitmix64, with its own samplers.

class Random {
 public:
  explicit Random(std::uint64_t seed) {
    for (auto& word : state_) word = SplitMix(seed);
  }

  std::uint64_t Next() {
    const std::uint64_t result = Rotl(state_[1] * 5, 7) * 9;
    const std::uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = Rotl(state_[3], 45);
    return result;
  }

  // Uniform in [0, 1).
  double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

  // Standard normal, polar method (no trigonometric functions).
  double Normal() {
    if (has_spare_) {
      has_spare_ = false;
      return spare_;
    }
    double u = 0.0;
    double v = 0.0;
    double s = 0.0;
    do {
      u = 2.0 * Uniform() - 1.0;
      v = 2.0 * Uniform() - 1.0;
      s = u * u + v * v;
    } while (s >= 1.0 || s == 0.0);
    const double f = std::sqrt(-2.0 * std::log(s) / s);
    spare_ = v * f;
    has_spare_ = true;
    return u * f;
  }

  // Poisson: inversion for small means, rounded normal approximation for large ones.
  int Poisson(double mean) {
    if (!(mean > 0.0)) return 0;
    if (mean < 30.0) {
      const double u = Uniform();
      double p = std::exp(-mean);
      double cumulative = p;
      int k = 0;
      while (u > cumulative && k < 200) {
        ++k;
        p *= mean / k;
        cumulative += p;
      }
      return k;
    }
    const double x = std::floor(mean + std::sqrt(mean) * Normal() + 0.5);
    return x > 0.0 ? static_cast<int>(x) : 0;
  }

 private:
  static std::uint64_t SplitMix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  static std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

  std::array<std::uint64_t, 4> state_{};
  double spare_ = 0.0;
  bool has_spare_ = false;
};

// AR(1) noise with unit variance and the given one-step correlation.
class RedNoise {
 public:
  explicit RedNoise(double correlation) : phi_(correlation) {}
  double Next(Random& rng) {
    value_ = phi_ * value_ + std::sqrt(1.0 - phi_ * phi_) * rng.Normal();
    return value_;
  }

 private:
  double phi_;
  double value_ = 0.0;
};

// ---------------------------------------------------------------------------------------
// Drop model: an exponential size distribution N(D) = N0 exp(-Lambda D) with
// Lambda = shape * 4.1 R^-0.21 per mm; N0 is chosen so that the class sum of the
// evaluation gives back the rain rate R. The expected count of class i in one minute is
// N(dm_i) dwidth_i vel_i area tint. The sensor loses drops while it is dead after an
// impact; the expected counts it reports, m, solve m = lambda exp(-dead-time exponent(m)),
// so the evaluation's correction brings them back to about lambda.

class DropModel {
 public:
  DropModel(const ClassGeometry& g, double shape) {
    for (std::size_t k = 0; k < kLevels; ++k) table_[k] = Reported(g, shape, LevelRate(k));
  }

  // Expected reported counts for a rain rate in mm/h (0 below the lowest level).
  ClassValues Expected(double rate) const {
    ClassValues out{};
    if (!(rate >= LevelRate(0))) return out;
    const double position = (std::log10(rate) - kLowestLog) / kLogStep;
    if (position >= static_cast<double>(kLevels - 1)) return table_[kLevels - 1];
    const auto k = static_cast<std::size_t>(position);
    const double w = position - static_cast<double>(k);
    for (std::size_t i = 0; i < kSizeClasses; ++i) {
      out[i] = (1.0 - w) * table_[k][i] + w * table_[k + 1][i];
    }
    return out;
  }

 private:
  static constexpr std::size_t kLevels = 276;  // 0.001 to about 316 mm/h
  static constexpr double kLowestLog = -3.0;
  static constexpr double kLogStep = 0.02;

  static double LevelRate(std::size_t k) {
    return std::pow(10.0, kLowestLog + kLogStep * static_cast<double>(k));
  }

  static ClassValues Reported(const ClassGeometry& g, double shape, double rate) {
    const double lambda = shape * 4.1 * std::pow(rate, -0.21);
    ClassValues arriving{};
    double unit_rate = 0.0;  // rain rate of N0 = 1
    for (std::size_t i = 0; i < kSizeClasses; ++i) {
      arriving[i] = std::exp(-lambda * g.dm[i]) * g.dwidth[i] * g.vel[i] * g.area * g.tint;
      unit_rate += arriving[i] / (g.area * g.tint) * g.dm3[i] * 0.0018849;
    }
    for (auto& a : arriving) a *= rate / unit_rate;
    // Damped fixed-point iteration; the map is decreasing, so damping keeps it stable.
    ClassValues reported = arriving;
    for (int iteration = 0; iteration < 500; ++iteration) {
      double change = 0.0;
      ClassValues next{};
      for (std::size_t i = 0; i < kSizeClasses; ++i) {
        next[i] = arriving[i] * std::exp(-DeadTimeExponent(g, i, reported));
      }
      for (std::size_t i = 0; i < kSizeClasses; ++i) {
        const double step = 0.3 * (next[i] - reported[i]);
        reported[i] += step;
        change = std::max(change, std::fabs(step));
      }
      if (change < 1e-10) break;
    }
    return reported;
  }

  std::array<ClassValues, kLevels> table_{};
};

// ---------------------------------------------------------------------------------------
// The rain gauge: a drop counter whose drops are worth 0.3 mm/h over a minute. Its reading
// is written in tenths; below 9 the reading follows the sensor's calibration curve, from 9
// on it is the rate itself.

int GaugeReading(int gauge_drops) {
  if (gauge_drops <= 0) return 0;
  if (gauge_drops >= 30) return 3 * gauge_drops;
  const double r = gauge_drops * 8.856e-6;
  const double root = r + 0.004296;
  const double c = (1.8456e-05 - root * root) / 1.7712e-05;
  const double v = (0.0171 - c) * 60.0;
  return static_cast<int>(std::lround(v * 10.0));
}

// The gauge's funnel delays the water: a minute's drops come from the rain of the two
// minutes before it.
class Gauge {
 public:
  int Read(Random& rng, double rate) {
    const int drops = rng.Poisson(0.5 * (last_ + before_last_) / 0.3);
    before_last_ = last_;
    last_ = rate;
    return GaugeReading(drops);
  }

 private:
  double last_ = 0.0;
  double before_last_ = 0.0;
};

// ---------------------------------------------------------------------------------------
// Output lines.

struct Date {
  int day = 23;
  std::string month = "Aug";
  int year = 2023;
};

enum class Form { kFull, kShortNoCounts, kShortWithCounts, kOmitted };

struct MinuteRecord {
  int minute_of_day = 0;
  int wind = 0;         // tenths of m/s
  int temperature = 0;  // tenths of degree Celsius
  int gauge = 0;        // ombrometer reading in tenths
  int activity = kNormalActivity;
  ClassCounts counts{};
  Form form = Form::kFull;
  const char* comment = nullptr;      // after ';' on the line itself
  const char* note_before = nullptr;  // a line of its own, before this one
};

class Output {
 public:
  Output() { buffer_.reserve(kFlushSize + 256); }
  ~Output() { Flush(); }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void Text(std::string_view text) { buffer_.append(text); }

  void Int(int value, int width) {
    std::array<char, 16> digits{};
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    const auto length = static_cast<int>(result.ptr - digits.data());
    if (length < width) buffer_.append(static_cast<std::size_t>(width - length), ' ');
    buffer_.append(digits.data(), result.ptr);
  }

  // Marks the start of a minute line, so EndLine can check its width.
  void BeginLine() { line_start_ = buffer_.size(); }

  // Ends a minute line with CR LF; a line wider than the data part of a line is a fault.
  void EndLine() {
    if (buffer_.size() - line_start_ > kMaxDataColumns) {
      std::fprintf(stderr, "dsdgen: internal error: line wider than %zu columns\n",
                   kMaxDataColumns);
      std::exit(1);
    }
    buffer_.append("\r\n");
    if (buffer_.size() >= kFlushSize) Flush();
  }

  void Flush() {
    if (buffer_.empty()) return;
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), stdout) != buffer_.size()) {
      std::fprintf(stderr, "dsdgen: cannot write the output\n");
      std::exit(1);
    }
    buffer_.clear();
  }

 private:
  static constexpr std::size_t kFlushSize = std::size_t{1} << 20;
  std::string buffer_;
  std::size_t line_start_ = 0;
};

void WriteHeader(Output& out, const Date& date, std::uint64_t seed) {
  out.Text("Station 01 test site, impact disdrometer, raw minute records\r\n");
  out.Text("20 drop-size classes, sampling area 50 cm2, 60 s per record, generated, seed ");
  out.Text(std::to_string(seed));
  out.Text("\r\n");
  // The date line: day in columns 39-40, month name in 43-45, year in 48-51.
  std::string line = "Station 01, platform roof, date:";
  line.resize(38, ' ');
  out.Text(line);
  out.Int(date.day, 2);
  out.Text("  ");
  out.Text(date.month);
  out.Text("  ");
  out.Int(date.year, 4);
  out.Text("\r\n");
  out.Text("hh mm wind temp ombr aktv  classes 1 to 20 (counts per minute)\r\n");
}

void WriteRecord(Output& out, const MinuteRecord& r) {
  if (r.note_before != nullptr) {
    out.BeginLine();
    out.Text(r.note_before);
    out.EndLine();
  }
  if (r.form == Form::kOmitted) return;
  out.BeginLine();
  if (r.form == Form::kFull) {
    out.Int(r.minute_of_day / 60, 2);
    out.Text(" ");
    out.Int(r.minute_of_day % 60, 2);
    out.Text(" ");
  } else {
    out.Text("      ");
  }
  out.Int(r.wind, 3);
  out.Text(" ");
  out.Int(r.temperature, 4);
  out.Text(" ");
  out.Int(r.gauge, 3);
  if (r.form != Form::kShortNoCounts) {
    out.Text(" ");
    out.Int(r.activity, 4);
    for (int c : r.counts) {
      out.Text(" ");
      out.Int(c, 3);
    }
  }
  if (r.comment != nullptr) {
    out.Text(" ; ");
    out.Text(r.comment);
  }
  out.EndLine();
}

// ---------------------------------------------------------------------------------------
// What was written, as the evaluation would see it: accepted minutes and their rain rates.

class Summary {
 public:
  explicit Summary(const ClassGeometry& g) : geometry_(g) {}

  void Add(const MinuteRecord& r, long long line_index) {
    if (r.form == Form::kOmitted) return;
    ++lines_;
    if (r.form == Form::kShortNoCounts) return;
    int total = 0;
    for (int c : r.counts) total += c;
    if (total < 10) {
      ++(total == 0 ? dry_ : sparse_);
      return;
    }
    const int share = r.counts[5] + r.counts[6] + r.counts[7];
    if (share > 0.7 * total) {
      ++test_signals_;
      return;
    }
    ++accepted_;
    const double rate = CorrectedRainRate(geometry_, r.counts);
    amount_ += rate / 60.0;
    if (rate > peak_) {
      peak_ = rate;
      peak_minute_ = r.minute_of_day;
    }
    if (rate < 0.1) return;
    if (events_.empty() || line_index - events_.back().last_index >= 30) {
      events_.push_back(Event{r.minute_of_day, line_index});
    }
    Event& e = events_.back();
    e.last_minute = r.minute_of_day;
    e.last_index = line_index;
    e.amount += rate / 60.0;
    if (rate > e.peak) {
      e.peak = rate;
      e.peak_minute = r.minute_of_day;
    }
  }

  void Print(bool with_events) const {
    std::fprintf(stderr,
                 "minute lines %lld, accepted %lld, dry %lld, sparse %lld, test signals %lld\n"
                 "peak rain rate %.1f mm/h at %02d:%02d, rain amount %.1f mm\n",
                 lines_, accepted_, dry_, sparse_, test_signals_, peak_, peak_minute_ / 60,
                 peak_minute_ % 60, amount_);
    if (!with_events) return;
    for (const Event& e : events_) {
      std::fprintf(stderr, "event %02d:%02d-%02d:%02d peak %.1f mm/h at %02d:%02d, %.1f mm\n",
                   e.first_minute / 60, e.first_minute % 60, e.last_minute / 60, e.last_minute % 60,
                   e.peak, e.peak_minute / 60, e.peak_minute % 60, e.amount);
    }
  }

 private:
  struct Event {
    int first_minute = 0;
    long long last_index = 0;
    int last_minute = 0;
    double peak = 0.0;
    int peak_minute = 0;
    double amount = 0.0;
  };

  const ClassGeometry& geometry_;
  long long lines_ = 0;
  long long accepted_ = 0;
  long long dry_ = 0;
  long long sparse_ = 0;
  long long test_signals_ = 0;
  double peak_ = 0.0;
  int peak_minute_ = 0;
  double amount_ = 0.0;
  std::vector<Event> events_;
};

// ---------------------------------------------------------------------------------------
// Weather as key points with linear interpolation.

struct KeyPoint {
  int minute;
  double value;
};

constexpr int At(int hour, int minute) { return 60 * hour + minute; }

double Interpolate(const std::vector<KeyPoint>& points, int minute) {
  if (minute <= points.front().minute) return points.front().value;
  for (std::size_t k = 1; k < points.size(); ++k) {
    if (minute <= points[k].minute) {
      const KeyPoint& a = points[k - 1];
      const KeyPoint& b = points[k];
      const double w =
          static_cast<double>(minute - a.minute) / static_cast<double>(b.minute - a.minute);
      return a.value + w * (b.value - a.value);
    }
  }
  return points.back().value;
}

// Interpolates linearly in the logarithm of positive values.
double InterpolateLog(const std::vector<KeyPoint>& points, int minute) {
  std::vector<KeyPoint> logs = points;
  for (KeyPoint& p : logs) p.value = std::log(p.value);
  return std::exp(Interpolate(logs, minute));
}

struct RainEvent {
  std::vector<KeyPoint> rate;  // mm/h, interpolated in the logarithm; minutes increasing
  double shape;                // Lambda factor of the drop model
  double variability;          // standard deviation of the log rate noise
  // The outflow of a shower: a gust front of `gust` m/s just before the peak, and air
  // cooling by `cooling` degrees from then on and warming again over a few hours.
  double gust = 0.0;
  double cooling = 0.0;
};

int PeakMinute(const RainEvent& e) {
  const auto peak =
      std::max_element(e.rate.begin(), e.rate.end(),
                       [](const KeyPoint& a, const KeyPoint& b) { return a.value < b.value; });
  return peak->minute;
}

double Gust(const RainEvent& e, int minute) {
  const double t = static_cast<double>(minute - (PeakMinute(e) - 4)) / 6.0;
  return e.gust * std::exp(-t * t);
}

double Cooling(const RainEvent& e, int minute) {
  const double t = static_cast<double>(minute - (PeakMinute(e) - 8));
  if (t <= 0.0) return 0.0;
  return e.cooling * (1.0 - std::exp(-t / 6.0)) * std::exp(-std::max(0.0, t - 15.0) / 150.0);
}

enum class Weather { kSeeded, kExample, kDry, kLight, kShowers, kStratiform };

struct WeatherName {
  Weather weather;
  const char* name;
};

constexpr std::array<WeatherName, 6> kWeatherNames = {{{Weather::kSeeded, "seeded"},
                                                       {Weather::kExample, "example"},
                                                       {Weather::kDry, "dry"},
                                                       {Weather::kLight, "light"},
                                                       {Weather::kShowers, "showers"},
                                                       {Weather::kStratiform, "stratiform"}}};

const char* NameOf(Weather weather) {
  for (const WeatherName& w : kWeatherNames) {
    if (w.weather == weather) return w.name;
  }
  return "?";
}

// One day's weather: the rain events, and the course of temperature and wind before the
// showers' gusts and cooling are added.
struct DayWeather {
  Weather kind = Weather::kDry;
  std::vector<RainEvent> events;
  std::vector<KeyPoint> temperature;  // degree Celsius
  std::vector<KeyPoint> wind;         // m/s
};

// ---------------------------------------------------------------------------------------
// The example day (examples/day.dsd is this day with seed 1).

std::vector<RainEvent> ExampleEvents() {
  return {
      // Long stratiform rain in the morning, a few mm/h, somewhat larger drops.
      {{{At(4, 10), 0.002},
        {At(4, 25), 0.05},
        {At(4, 45), 1.5},
        {At(5, 30), 3.0},
        {At(6, 20), 4.5},
        {At(7, 10), 2.5},
        {At(7, 50), 3.5},
        {At(8, 40), 1.8},
        {At(9, 20), 0.4},
        {At(9, 40), 0.02},
        {At(9, 50), 0.002}},
       0.85,
       0.3},
      // Convective shower in the afternoon with a sharp peak.
      {{{At(15, 32), 0.003},
        {At(15, 36), 0.5},
        {At(15, 40), 8.0},
        {At(15, 46), 35.0},
        {At(15, 50), 60.0},
        {At(15, 54), 40.0},
        {At(15, 58), 18.0},
        {At(16, 5), 6.0},
        {At(16, 15), 2.0},
        {At(16, 30), 0.6},
        {At(16, 45), 0.1},
        {At(16, 55), 0.01},
        {At(17, 0), 0.002}},
       1.0,
       0.25},
      // A light evening shower.
      {{{At(20, 5), 0.002},
        {At(20, 10), 0.05},
        {At(20, 18), 0.8},
        {At(20, 24), 1.4},
        {At(20, 30), 0.5},
        {At(20, 36), 0.03},
        {At(20, 40), 0.002}},
       1.0,
       0.3},
  };
}

// The example day's shower brings its gusts and cooling in these key points already.
DayWeather ExampleWeather() {
  DayWeather w;
  w.kind = Weather::kExample;
  w.events = ExampleEvents();
  w.temperature = {{At(0, 0), 15.8},  {At(4, 0), 14.2},   {At(4, 30), 13.9},  {At(6, 0), 13.5},
                   {At(8, 0), 14.0},  {At(9, 50), 14.8},  {At(11, 0), 17.5},  {At(13, 0), 21.5},
                   {At(15, 0), 23.6}, {At(15, 35), 24.0}, {At(15, 45), 19.5}, {At(16, 0), 17.2},
                   {At(17, 0), 17.8}, {At(19, 0), 18.0},  {At(20, 30), 16.5}, {At(23, 59), 15.2}};
  w.wind = {{At(0, 0), 1.5},   {At(4, 0), 2.5},    {At(5, 0), 4.5},   {At(7, 0), 5.0},
            {At(9, 30), 3.5},  {At(11, 0), 2.0},   {At(15, 0), 2.5},  {At(15, 35), 3.0},
            {At(15, 40), 9.5}, {At(15, 45), 11.0}, {At(15, 52), 6.0}, {At(16, 30), 3.0},
            {At(20, 0), 2.0},  {At(23, 59), 1.2}};
  return w;
}

// The special lines of the example day: gaps, short forms, comments and a test signal.
void ApplyExampleLayout(std::vector<MinuteRecord>& day, Random& rng) {
  for (int m = At(11, 0); m < At(11, 30); ++m)
    day[static_cast<std::size_t>(m)].form = Form::kOmitted;
  day[At(11, 30)].note_before = "; logger restarted after a power cut";
  for (int m = At(13, 20); m < At(13, 30); ++m) {
    day[static_cast<std::size_t>(m)].form = Form::kShortNoCounts;
  }
  for (int m = At(22, 0); m < At(22, 10); ++m) {
    day[static_cast<std::size_t>(m)].form = Form::kShortNoCounts;
  }
  for (int m : {At(6, 31), At(6, 32), At(15, 47), At(20, 21)}) {
    day[static_cast<std::size_t>(m)].form = Form::kShortWithCounts;
  }
  day[At(13, 25)].comment = "gauge funnel checked";
  day[At(15, 41)].comment = "gusts";

  // The instrument's self test: most drops in classes 6 to 8.
  MinuteRecord& test = day[At(12, 0)];
  test.counts = ClassCounts{};
  test.counts[4] = rng.Poisson(1.0);
  for (std::size_t i = 5; i < 8; ++i) test.counts[i] = rng.Poisson(45.0);
  test.counts[8] = rng.Poisson(1.0);
  test.comment = "self test";
}

// ---------------------------------------------------------------------------------------
// Weather drawn from the seed. The kinds and their shares are those of a summer in the
// mid-latitudes: about half the days dry, the others with light rain, showers in the
// afternoon, or a long stratiform rain. Events may start before midnight or run past it.

class WeatherDraw {
 public:
  explicit WeatherDraw(Random& rng) : rng_(rng) {}

  // The kind is drawn first in any case, so that asking for the kind a seed would give
  // anyway gives that seed's day.
  DayWeather Draw(Weather requested) {
    const double u = rng_.Uniform();
    Weather kind = u < 0.5    ? Weather::kDry
                   : u < 0.7  ? Weather::kLight
                   : u < 0.88 ? Weather::kShowers
                              : Weather::kStratiform;
    if (requested != Weather::kSeeded) kind = requested;
    switch (kind) {
      case Weather::kLight:
        return LightDay();
      case Weather::kShowers:
        return ShowerDay();
      case Weather::kStratiform:
        return StratiformDay();
      default:
        return DryDay();
    }
  }

 private:
  double Between(double low, double high) { return low + (high - low) * rng_.Uniform(); }
  double LogBetween(double low, double high) { return low * std::pow(high / low, rng_.Uniform()); }
  int MinuteBetween(int low, int high) {
    return low + static_cast<int>(std::floor(Between(0.0, static_cast<double>(high - low))));
  }

  // A rate profile from (fraction of the duration, rate) pairs, the minutes kept strictly
  // increasing.
  static std::vector<KeyPoint> Profile(int start, int duration,
                                       const std::vector<std::pair<double, double>>& shape) {
    std::vector<KeyPoint> points;
    for (const auto& [fraction, rate] : shape) {
      int minute = start + static_cast<int>(std::lround(fraction * duration));
      if (!points.empty()) minute = std::max(minute, points.back().minute + 1);
      points.push_back({minute, rate});
    }
    return points;
  }

  // Temperature: coolest about 05:00, warmest about 15:00.
  static std::vector<KeyPoint> DailyTemperature(double mean, double amplitude) {
    return {{At(0, 0), mean - 0.6 * amplitude},
            {At(5, 0), mean - amplitude},
            {At(15, 0), mean + amplitude},
            {At(23, 59), mean - 0.5 * amplitude}};
  }

  // Wind: calm at night, strongest in the early afternoon.
  static std::vector<KeyPoint> DailyWind(double base) {
    return {{At(0, 0), 0.7 * base},
            {At(6, 0), 0.8 * base},
            {At(14, 0), 1.3 * base},
            {At(20, 0), base},
            {At(23, 59), 0.7 * base}};
  }

  RainEvent LightRain(int start) {
    const int duration = MinuteBetween(30, 180);
    const double peak = LogBetween(0.2, 2.0);
    std::vector<std::pair<double, double>> shape = {{0.0, 0.002}, {0.1, 0.05}};
    const int inner = 1 + duration / 40;
    for (int k = 0; k < inner; ++k) {
      shape.emplace_back(0.2 + 0.6 * k / std::max(1, inner - 1), peak * Between(0.35, 1.0));
    }
    shape.insert(shape.end(), {{0.9, 0.05}, {1.0, 0.002}});
    return {Profile(start, duration, shape), 1.1, 0.35};
  }

  RainEvent Shower(int start) {
    const int duration = MinuteBetween(25, 100);
    const double peak = LogBetween(2.5, 60.0);
    RainEvent e{Profile(start, duration,
                        {{0.0, 0.003},
                         {0.06, 0.05 * peak},
                         {0.14, 0.4 * peak},
                         {0.22, peak},
                         {0.32, 0.55 * peak},
                         {0.45, 0.2 * peak},
                         {0.6, 0.06 * peak},
                         {0.8, 0.012 * peak},
                         {1.0, 0.002}}),
                1.0, 0.25};
    e.gust = Between(2.0, 5.0) + 0.08 * std::min(peak, 60.0);
    e.cooling = Between(1.5, 3.0) + 0.06 * std::min(peak, 60.0);
    return e;
  }

  RainEvent StratiformRain(int start) {
    const int duration = MinuteBetween(240, 720);
    const double level = LogBetween(0.6, 3.0);
    std::vector<KeyPoint> points = {{start, 0.002}, {start + 15, 0.05}, {start + 40, 0.5 * level}};
    for (int m = start + 40 + MinuteBetween(30, 70); m < start + duration - 60;
         m += MinuteBetween(30, 70)) {
      points.push_back(
          {m, std::clamp(level * std::exp(0.45 * rng_.Normal()), 0.2 * level, 2.5 * level)});
    }
    const int end = start + duration;
    points.insert(points.end(), {{end - 30, 0.3 * level}, {end - 10, 0.03}, {end, 0.002}});
    return {points, 0.85, 0.3};
  }

  DayWeather DryDay() {
    DayWeather w;
    w.kind = Weather::kDry;
    w.temperature = DailyTemperature(Between(14.0, 22.0), Between(4.0, 7.0));
    w.wind = DailyWind(Between(0.8, 3.0));
    return w;
  }

  DayWeather LightDay() {
    DayWeather w;
    w.kind = Weather::kLight;
    const int count = 1 + (rng_.Uniform() < 0.5 ? 1 : 0) + (rng_.Uniform() < 0.2 ? 1 : 0);
    for (int k = 0; k < count; ++k) w.events.push_back(LightRain(MinuteBetween(0, At(23, 0))));
    w.temperature = DailyTemperature(Between(12.0, 19.0), Between(2.0, 4.0));
    w.wind = DailyWind(Between(1.5, 4.0));
    return w;
  }

  DayWeather ShowerDay() {
    DayWeather w;
    w.kind = Weather::kShowers;
    const int count = std::min(5, 1 + rng_.Poisson(0.9));
    for (int k = 0; k < count; ++k) {
      // Most showers grow in the afternoon heat; some come at any time.
      const int start =
          rng_.Uniform() < 0.2 ? MinuteBetween(0, At(23, 0)) : MinuteBetween(At(11, 0), At(21, 0));
      w.events.push_back(Shower(start));
    }
    w.temperature = DailyTemperature(Between(16.0, 24.0), Between(4.0, 7.0));
    w.wind = DailyWind(Between(1.0, 3.0));
    return w;
  }

  DayWeather StratiformDay() {
    DayWeather w;
    w.kind = Weather::kStratiform;
    w.events.push_back(StratiformRain(MinuteBetween(-180, At(20, 0))));
    if (rng_.Uniform() < 0.3) w.events.push_back(LightRain(MinuteBetween(0, At(23, 0))));
    w.temperature = DailyTemperature(Between(10.0, 17.0), Between(1.0, 2.5));
    w.wind = DailyWind(Between(3.0, 6.0));
    return w;
  }

  Random& rng_;
};

// ---------------------------------------------------------------------------------------
// A day of minute records from its weather.

int Tenths(double value) { return static_cast<int>(std::lround(value * 10.0)); }

// One drop model per drop shape of the day's events.
class DropModels {
 public:
  DropModels(const ClassGeometry& g, const std::vector<RainEvent>& events) {
    for (const RainEvent& e : events) {
      const auto known = std::find(shapes_.begin(), shapes_.end(), e.shape);
      index_.push_back(static_cast<std::size_t>(known - shapes_.begin()));
      if (known == shapes_.end()) {
        shapes_.push_back(e.shape);
        models_.emplace_back(g, e.shape);
      }
    }
  }
  const DropModel& ForEvent(std::size_t e) const { return models_[index_[e]]; }

 private:
  std::vector<double> shapes_;
  std::vector<DropModel> models_;
  std::vector<std::size_t> index_;
};

std::vector<MinuteRecord> MakeDay(const ClassGeometry& g, Random& rng, const DayWeather& w) {
  const DropModels models(g, w.events);
  RedNoise rain_noise(0.92);
  RedNoise wind_noise(0.8);
  RedNoise temperature_noise(0.97);
  std::vector<MinuteRecord> day(kDayMinutes);
  Gauge gauge;
  for (int m = 0; m < kDayMinutes; ++m) {
    MinuteRecord& r = day[static_cast<std::size_t>(m)];
    r.minute_of_day = m;
    const double z = rain_noise.Next(rng);
    double rate = 0.0;
    double gust = 0.0;
    double cooling = 0.0;
    ClassValues expected{};
    bool raining = false;
    for (std::size_t e = 0; e < w.events.size(); ++e) {
      const RainEvent& event = w.events[e];
      if (event.gust > 0.0) gust += Gust(event, m);
      if (event.cooling > 0.0) cooling += Cooling(event, m);
      if (m < event.rate.front().minute || m > event.rate.back().minute) continue;
      const double event_rate = InterpolateLog(event.rate, m) * std::exp(event.variability * z);
      const ClassValues event_counts = models.ForEvent(e).Expected(event_rate);
      for (std::size_t i = 0; i < kSizeClasses; ++i) expected[i] += event_counts[i];
      rate += event_rate;
      raining = true;
    }
    if (raining) {
      for (std::size_t i = 0; i < kSizeClasses; ++i) r.counts[i] = rng.Poisson(expected[i]);
    }
    const double wind = Interpolate(w.wind, m) + gust;
    r.wind = std::max(0, Tenths(wind + 0.25 * wind * wind_noise.Next(rng)));
    r.temperature =
        Tenths(Interpolate(w.temperature, m) - cooling + 0.15 * temperature_noise.Next(rng));
    if (rate == 0.0) r.counts[0] = rng.Poisson(0.005 * wind);  // stray impacts in the wind
    r.gauge = gauge.Read(rng, rate);
  }
  if (w.kind == Weather::kExample) ApplyExampleLayout(day, rng);
  return day;
}

// Minutes of the day, both ends included.
struct MinuteSpan {
  int first = 0;
  int last = 0;
};

// What the logger lost, on request: minutes without a line, minutes with the ombrometer's
// fields only, and an end after which nothing was written. None of it changes the lines
// that are written.
struct Losses {
  std::vector<MinuteSpan> gaps;
  std::vector<MinuteSpan> gauge_only;
  int end = kDayMinutes;  // the first minute without a line up to midnight
};

void ApplyLosses(std::vector<MinuteRecord>& day, const Losses& losses) {
  for (const MinuteSpan& s : losses.gauge_only) {
    for (int m = s.first; m <= s.last; ++m)
      day[static_cast<std::size_t>(m)].form = Form::kShortNoCounts;
  }
  const auto omit = [&day](int first, int last) {
    for (int m = first; m <= last; ++m) {
      day[static_cast<std::size_t>(m)].form = Form::kOmitted;
      day[static_cast<std::size_t>(m)].note_before = nullptr;
    }
  };
  for (const MinuteSpan& s : losses.gaps) omit(s.first, s.last);
  omit(losses.end, kDayMinutes - 1);
  for (const MinuteSpan& s : losses.gaps) {
    const int next = s.last + 1;
    if (next < losses.end && day[static_cast<std::size_t>(next)].form != Form::kOmitted) {
      day[static_cast<std::size_t>(next)].note_before = "; logger restarted after a power cut";
    }
  }
}

// ---------------------------------------------------------------------------------------
// Benchmark stream: rain of slowly changing intensity, mostly between 0.1 and 20 mm/h,
// every line a full minute line.

void WriteStream(Output& out, const ClassGeometry& g, Random& rng, long long lines,
                 Summary* summary) {
  const DropModel model(g, 1.0);
  RedNoise slow(0.995);
  RedNoise fast(0.9);
  RedNoise wind_noise(0.9);
  RedNoise temperature_noise(0.999);
  Gauge gauge;
  MinuteRecord r;
  for (long long n = 0; n < lines; ++n) {
    r.minute_of_day = static_cast<int>(n % kDayMinutes);
    const double rate =
        std::min(120.0, 1.5 * std::exp(1.1 * slow.Next(rng) + 0.15 * fast.Next(rng)));
    const ClassValues expected = model.Expected(rate);
    for (std::size_t i = 0; i < kSizeClasses; ++i) r.counts[i] = rng.Poisson(expected[i]);
    r.wind = std::max(0, Tenths(3.0 + 1.0 * wind_noise.Next(rng)));
    r.temperature = Tenths(12.0 + 4.0 * temperature_noise.Next(rng));
    r.gauge = gauge.Read(rng, rate);
    WriteRecord(out, r);
    if (summary != nullptr) summary->Add(r, n);
  }
}

// ---------------------------------------------------------------------------------------
// Command line.

struct Options {
  std::uint64_t seed = 1;
  long long lines = -1;  // -1: one day
  Date date;
  Weather weather = Weather::kSeeded;
  Losses losses;
  bool stats = false;
};

[[noreturn]] void Usage(const char* problem) {
  if (problem != nullptr) std::fprintf(stderr, "dsdgen: %s\n", problem);
  std::fprintf(problem != nullptr ? stderr : stdout,
               "usage: dsdgen [--seed N] [--date DD MON YYYY] [--weather KIND]\n"
               "              [--gap HH:MM-HH:MM]... [--gauge-only HH:MM-HH:MM]... [--end HH:MM]\n"
               "              [--stats]\n"
               "       dsdgen [--seed N] [--date DD MON YYYY] --lines N [--stats]\n"
               "  writes a raw minute file to standard output: by default one day whose\n"
               "  weather the seed draws; KIND is seeded, dry, light, showers, stratiform or\n"
               "  example (the example day); --gap leaves minutes out, --gauge-only writes\n"
               "  them without counts, --end stops the file before a minute; with --lines N\n"
               "  exactly N full minute lines; --stats prints a summary of the written counts\n"
               "  on standard error\n");
  std::exit(problem != nullptr ? 2 : 0);
}

[[noreturn]] void Bad(const char* what, std::string_view text) {
  std::string message = "bad ";
  message += what;
  message += ": ";
  message += text;
  Usage(message.c_str());
}

template <typename T>
bool ParseWhole(std::string_view text, T low, T high, T& value) {
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  return result.ec == std::errc() && result.ptr == end && value >= low && value <= high;
}

template <typename T>
T ParseNumber(const char* text, T low, T high, const char* what) {
  T value{};
  if (!ParseWhole(std::string_view(text), low, high, value)) Bad(what, text);
  return value;
}

// HH:MM, 00:00 to 23:59, as a minute of the day.
int ParseClock(std::string_view text, const char* what) {
  const std::size_t colon = text.find(':');
  int hour = 0;
  int minute = 0;
  if (colon == std::string_view::npos || colon == 0 || colon > 2 || text.size() - colon - 1 != 2 ||
      !ParseWhole(text.substr(0, colon), 0, 23, hour) ||
      !ParseWhole(text.substr(colon + 1), 0, 59, minute)) {
    Bad(what, text);
  }
  return At(hour, minute);
}

// HH:MM-HH:MM, the second not before the first.
MinuteSpan ParseSpan(std::string_view text, const char* what) {
  const std::size_t dash = text.find('-');
  if (dash == std::string_view::npos) Bad(what, text);
  const MinuteSpan span{ParseClock(text.substr(0, dash), what),
                        ParseClock(text.substr(dash + 1), what)};
  if (span.last < span.first) Bad(what, text);
  return span;
}

Weather ParseWeather(std::string_view text) {
  for (const WeatherName& w : kWeatherNames) {
    if (text == w.name) return w.weather;
  }
  Bad("weather", text);
}

Options ParseOptions(int argc, char** argv) {
  Options o;
  bool day_options = false;
  for (int a = 1; a < argc; ++a) {
    const std::string_view arg = argv[a];
    auto next = [&]() -> const char* {
      if (a + 1 >= argc) Usage("missing value after an option");
      return argv[++a];
    };
    if (arg == "--seed") {
      o.seed = ParseNumber<std::uint64_t>(next(), 0, UINT64_MAX, "seed");
    } else if (arg == "--lines") {
      o.lines = ParseNumber<long long>(next(), 0, 1'000'000'000'000LL, "line count");
    } else if (arg == "--date") {
      o.date.day = ParseNumber<int>(next(), 0, 99, "day");
      o.date.month = next();
      if (o.date.month.size() != 3) Usage("the month name must have three characters");
      o.date.year = ParseNumber<int>(next(), 0, 9999, "year");
    } else if (arg == "--weather") {
      o.weather = ParseWeather(next());
      day_options = true;
    } else if (arg == "--gap") {
      o.losses.gaps.push_back(ParseSpan(next(), "gap"));
      day_options = true;
    } else if (arg == "--gauge-only") {
      o.losses.gauge_only.push_back(ParseSpan(next(), "gauge-only span"));
      day_options = true;
    } else if (arg == "--end") {
      o.losses.end = ParseClock(next(), "end");
      day_options = true;
    } else if (arg == "--stats") {
      o.stats = true;
    } else if (arg == "--help" || arg == "-h") {
      Usage(nullptr);
    } else {
      Usage("unknown argument");
    }
  }
  if (o.lines >= 0 && day_options) Usage("--lines writes no day: no weather, gaps or end");
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  const ClassGeometry geometry = MakeGeometry();
  Random rng(options.seed);
  Summary summary(geometry);
  DayWeather weather;
  {
    Output out;
    WriteHeader(out, options.date, options.seed);
    if (options.lines >= 0) {
      WriteStream(out, geometry, rng, options.lines, options.stats ? &summary : nullptr);
    } else {
      weather = options.weather == Weather::kExample ? ExampleWeather()
                                                     : WeatherDraw(rng).Draw(options.weather);
      std::vector<MinuteRecord> day = MakeDay(geometry, rng, weather);
      ApplyLosses(day, options.losses);
      for (const MinuteRecord& r : day) {
        WriteRecord(out, r);
        summary.Add(r, r.minute_of_day);
      }
    }
  }
  if (std::fflush(stdout) != 0) {
    std::fprintf(stderr, "dsdgen: cannot write the output\n");
    return 1;
  }
  if (options.stats) {
    if (options.lines < 0) std::fprintf(stderr, "weather %s\n", NameOf(weather.kind));
    summary.Print(options.lines < 0);
  }
  return 0;
}
