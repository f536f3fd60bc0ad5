#include "dayread/nc_day_stream.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <thread>
#include <type_traits>

namespace dsdplot {

using dsdeval::Status;

namespace {

// Below this many files for each worker, starting one costs more than it
// saves.
constexpr std::size_t kFilesPerWorker = 16;
constexpr std::int32_t kMostWorkers = 8;

// The bytes of a day as a worker passes it to the parent.
class DayWriter {
 public:
  explicit DayWriter(std::FILE* out) : out_(out) {}

  template <typename T>
  void Plain(const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    Bytes(&value, sizeof value);
  }
  void Text(const std::string& text) {
    Plain(text.size());
    Bytes(text.data(), text.size());
  }
  template <typename T>
  void Values(const std::vector<T>& values) {
    static_assert(std::is_trivially_copyable_v<T>);
    Plain(values.size());
    Bytes(values.data(), values.size() * sizeof(T));
  }
  bool ok() const { return ok_; }

 private:
  void Bytes(const void* data, std::size_t size) {
    if (ok_ && size > 0) ok_ = std::fwrite(data, 1, size, out_) == size;
  }

  std::FILE* out_;
  bool ok_ = true;
};

class DayReader {
 public:
  explicit DayReader(std::FILE* in) : in_(in) {}

  template <typename T>
  void Plain(T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    Bytes(&value, sizeof value);
  }
  void Text(std::string& text) {
    std::size_t size = 0;
    Plain(size);
    text.resize(ok_ ? size : 0);
    Bytes(text.data(), text.size());
  }
  template <typename T>
  void Values(std::vector<T>& values) {
    std::size_t size = 0;
    Plain(size);
    values.resize(ok_ ? size : 0);
    Bytes(values.data(), values.size() * sizeof(T));
  }
  bool ok() const { return ok_; }

 private:
  void Bytes(void* data, std::size_t size) {
    if (ok_ && size > 0) ok_ = std::fread(data, 1, size, in_) == size;
  }

  std::FILE* in_;
  bool ok_ = true;
};

// Every field of a day, in one order for both directions.
template <typename Stream, typename Day>
void Transfer(Stream& s, Day& day) {
  s.Text(day.file);
  s.Plain(day.date);
  s.Plain(day.minutes);
  s.Plain(day.intervals);
  s.Text(day.station);
  s.Plain(day.diameter_center);
  s.Plain(day.diameter_lower);
  s.Plain(day.diameter_upper);
  s.Values(day.rain_rate);
  s.Values(day.reflectivity);
  s.Values(day.water_content);
  s.Values(day.n0);
  s.Values(day.d0);
  s.Values(day.drops);
  s.Values(day.rain_amount);
  s.Values(day.ombrometer_rate);
  s.Values(day.ombrometer_amount);
  s.Values(day.nd);
  s.Values(day.status);
  s.Plain(day.summary);
}

// A worker: reads files first, first + step, ... and writes each as a tag
// (1: a day follows, 0: the failure's message follows) until one fails.
[[noreturn]] void Work(const std::vector<std::string>& files, NcContent content, std::size_t first,
                       std::size_t step, int fd) {
  std::FILE* out = ::fdopen(fd, "wb");
  if (out == nullptr) ::_exit(1);
  DayWriter writer(out);
  NcDay day;
  for (std::size_t i = first; i < files.size() && writer.ok(); i += step) {
    const Status status = ReadNcDay(files[i], &day, content);
    const char tag = status.ok() ? 1 : 0;
    writer.Plain(tag);
    if (!status.ok()) {
      writer.Text(status.message());
      break;
    }
    Transfer(writer, day);
    // The parent is waiting for this day: none of it may stay in the buffer
    // while the next file is read.
    if (std::fflush(out) != 0) break;
  }
  std::fflush(out);
  // Not exit(): the parent's buffered streams and objects are not this
  // process's to flush or destroy.
  ::_exit(0);
}

struct Worker {
  pid_t pid = -1;
  std::FILE* in = nullptr;
};

Status StartWorkers(const std::vector<std::string>& files, NcContent content, std::int32_t count,
                    std::vector<Worker>* workers) {
  for (std::int32_t w = 0; w < count; ++w) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return Status::Error("cannot start a reading process");
    const pid_t pid = ::fork();
    if (pid < 0) {
      ::close(ends[0]);
      ::close(ends[1]);
      return Status::Error("cannot start a reading process");
    }
    if (pid == 0) {
      ::close(ends[0]);
      for (const Worker& earlier : *workers) ::close(::fileno(earlier.in));
      Work(files, content, static_cast<std::size_t>(w), static_cast<std::size_t>(count), ends[1]);
    }
    ::close(ends[1]);
    workers->push_back({pid, ::fdopen(ends[0], "rb")});
    if (workers->back().in == nullptr) return Status::Error("cannot start a reading process");
  }
  return Status::Ok();
}

void StopWorkers(std::vector<Worker>& workers, bool early) {
  for (Worker& worker : workers) {
    if (early) static_cast<void>(::kill(worker.pid, SIGKILL));
    if (worker.in != nullptr) static_cast<void>(std::fclose(worker.in));
    int status = 0;
    while (::waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
}

Status ReadInWorkers(const std::vector<std::string>& files, NcContent content, std::int32_t count,
                     const std::function<Status(const NcDay&)>& consume) {
  std::vector<Worker> workers;
  Status result = StartWorkers(files, content, count, &workers);
  NcDay day;
  for (std::size_t i = 0; result.ok() && i < files.size(); ++i) {
    DayReader reader(workers[i % workers.size()].in);
    char tag = 0;
    reader.Plain(tag);
    if (reader.ok() && tag == 0) {
      std::string message;
      reader.Text(message);
      if (reader.ok()) result = Status::Error(message);
    } else if (reader.ok()) {
      Transfer(reader, day);
    }
    if (result.ok() && !reader.ok()) {
      result = Status::Error(files[i] + ": the process that read it ended early");
    }
    if (result.ok()) result = consume(day);
  }
  StopWorkers(workers, !result.ok());
  return result;
}

}  // namespace

std::int32_t NcReadWorkers(std::size_t files) {
  const auto cores = static_cast<std::int32_t>(std::max(1u, std::thread::hardware_concurrency()));
  const auto worth = static_cast<std::int32_t>(std::min<std::size_t>(files / kFilesPerWorker, 64));
  return std::max(1, std::min({cores, worth, kMostWorkers}));
}

Status ReadNcDays(const std::vector<std::string>& files, NcContent content, std::int32_t workers,
                  const std::function<Status(const NcDay&)>& consume) {
  if (workers > 1 && files.size() > 1) {
    return ReadInWorkers(files, content, std::min<std::int32_t>(workers, kMostWorkers), consume);
  }
  NcDay day;  // reused: one day in memory at a time
  for (const std::string& file : files) {
    if (Status status = ReadNcDay(file, &day, content); !status.ok()) return status;
    if (Status status = consume(day); !status.ok()) return status;
  }
  return Status::Ok();
}

}  // namespace dsdplot
