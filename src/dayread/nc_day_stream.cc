#include "dayread/nc_day_stream.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <thread>
#include <type_traits>

#include "base/instrument.h"
#include "dayread/nc_day_check.h"
#include "dayread/reading_process.h"

namespace dsdplot {

using dsdeval::Status;

namespace {

// Below this many files for each worker, starting one costs more than it
// saves.
constexpr std::size_t kFilesPerWorker = 16;
constexpr std::int32_t kMostWorkers = 8;

// What a worker writes before each file's part: a day, the message of the
// file's failure, or a failure for which no message could be made.
enum class Tag : char { kMessage = 0, kDay = 1, kOutOfMemory = 2, kUnexpected = 3 };

// The longest text or series a worker may hand over: a file name, a
// message or the station; N(D) of 1440 intervals.
constexpr std::size_t kMostTextBytes = std::size_t{1} << 20;
constexpr std::size_t kMostValues = std::size_t{dsdeval::kMinutesPerDay} * kNcClassCount;

// The bytes of a day as a worker passes it to the parent, collected first
// so that nothing of a day is written unless all of it is.
class DayWriter {
 public:
  explicit DayWriter(std::string* out) : out_(out) {}

  template <typename T>
  void Plain(const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    out_->append(reinterpret_cast<const char*>(&value), sizeof value);
  }
  void Text(const std::string& text) {
    Plain(text.size());
    out_->append(text);
  }
  template <typename T>
  void Values(const std::vector<T>& values) {
    static_assert(std::is_trivially_copyable_v<T>);
    Plain(values.size());
    out_->append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
  }

 private:
  std::string* out_;
};

// Reads what a DayWriter wrote; a size beyond the bounds above, or the end
// of the pipe, makes it fail.
class DayReader {
 public:
  explicit DayReader(std::FILE* in) : in_(in) {}

  template <typename T>
  void Plain(T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    Bytes(&value, sizeof value);
  }
  void Text(std::string& text) {
    const std::size_t size = Size(kMostTextBytes);
    text.resize(size);
    Bytes(text.data(), size);
  }
  template <typename T>
  void Values(std::vector<T>& values) {
    const std::size_t size = Size(kMostValues);
    values.resize(size);
    Bytes(values.data(), size * sizeof(T));
  }
  bool ok() const { return ok_; }

 private:
  std::size_t Size(std::size_t most) {
    std::size_t size = 0;
    Plain(size);
    if (size > most) ok_ = false;
    return ok_ ? size : 0;
  }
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

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t wrote = ::write(fd, data, size);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    data += wrote;
    size -= static_cast<std::size_t>(wrote);
  }
  return true;
}

bool WriteTag(int fd, Tag tag) {
  const char byte = static_cast<char>(tag);
  return WriteAll(fd, &byte, 1);
}

// One file's part: its day, or its failure's message.
bool SendDay(int fd, const Status& status, const NcDay& day, std::string* bytes) {
  bytes->clear();
  DayWriter writer(bytes);
  writer.Plain(status.ok() ? Tag::kDay : Tag::kMessage);
  if (status.ok()) {
    Transfer(writer, day);
  } else {
    writer.Text(status.message());
  }
  return WriteAll(fd, bytes->data(), bytes->size());
}

// A worker: reads files first, first + step, ... and writes each one's part
// until one fails. Whatever happens here ends here: a failure that leaves
// the library or this code as an exception is reported as the failure of
// the file being read, and the process ends with _exit(), never returning
// into the parent's stack nor running its destructors or atexit handlers.
[[noreturn]] void Work(const std::vector<std::string>& files, const NcDayReader& read,
                       std::size_t first, std::size_t step, int fd, pid_t parent) noexcept {
  EnterReadingProcess(parent);
  try {
    NcDay day;
    std::string bytes;
    for (std::size_t i = first; i < files.size(); i += step) {
      AllowCpuForOneFile();
      const Status status = read(files[i], &day);
      if (!SendDay(fd, status, day, &bytes) || !status.ok()) break;
    }
  } catch (const std::bad_alloc&) {
    static_cast<void>(WriteTag(fd, Tag::kOutOfMemory));
  } catch (...) {
    static_cast<void>(WriteTag(fd, Tag::kUnexpected));
  }
  ::_exit(0);
}

Status CannotStart() {
  return Status::Error(std::string("cannot start a reading process: ") + std::strerror(errno));
}

struct Worker {
  pid_t pid = -1;
  std::FILE* in = nullptr;
  bool waited = false;
  int wait_status = 0;
};

Status StartWorkers(const std::vector<std::string>& files, const NcDayReader& read,
                    std::int32_t count, std::vector<Worker>* workers) {
  const pid_t parent = ::getpid();
  for (std::int32_t w = 0; w < count; ++w) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return CannotStart();
    const pid_t pid = ::fork();
    if (pid < 0) {
      Status failed = CannotStart();
      ::close(ends[0]);
      ::close(ends[1]);
      return failed;
    }
    if (pid == 0) {
      ::close(ends[0]);
      for (const Worker& earlier : *workers) ::close(::fileno(earlier.in));
      Work(files, read, static_cast<std::size_t>(w), static_cast<std::size_t>(count), ends[1],
           parent);
    }
    ::close(ends[1]);
    workers->push_back({pid, ::fdopen(ends[0], "rb")});
    if (workers->back().in == nullptr) {
      Status failed = CannotStart();
      ::close(ends[0]);
      return failed;
    }
  }
  return Status::Ok();
}

void WaitFor(Worker& worker) {
  if (worker.waited) return;
  while (::waitpid(worker.pid, &worker.wait_status, 0) < 0 && errno == EINTR) {
  }
  worker.waited = true;
}

void StopWorkers(std::vector<Worker>& workers, bool early) {
  for (Worker& worker : workers) {
    if (early && !worker.waited) static_cast<void>(::kill(worker.pid, SIGKILL));
    if (worker.in != nullptr) static_cast<void>(std::fclose(worker.in));
    WaitFor(worker);
  }
}

// The day of `file` as `worker` hands it over.
Status Receive(Worker& worker, const std::string& file, NcContent content, NcDay* day) {
  DayReader reader(worker.in);
  Tag tag = Tag::kUnexpected;
  reader.Plain(tag);
  if (reader.ok()) {
    switch (tag) {
      case Tag::kDay:
        Transfer(reader, *day);
        if (reader.ok()) {
          if (day->file != file) {
            return NcReadError(file, "its reading process handed over another file");
          }
          return CheckNcDay(*day, content);
        }
        break;
      case Tag::kMessage: {
        std::string message;
        reader.Text(message);
        if (reader.ok()) return Status::Error(message);
        break;
      }
      case Tag::kOutOfMemory:
        return NcReadError(file, "out of memory in the process that read it");
      case Tag::kUnexpected:
        return NcReadError(file, "an unexpected failure in the process that read it");
    }
  }
  // The pipe ended, or held what no worker writes: the worker's end tells why.
  static_cast<void>(::kill(worker.pid, SIGKILL));
  WaitFor(worker);
  return NcReadError(file, ReadingProcessEnd(worker.wait_status));
}

Status ReadInWorkers(const std::vector<std::string>& files, NcContent content,
                     const NcDayReader& read, std::int32_t count,
                     const std::function<Status(const NcDay&)>& consume) {
  std::vector<Worker> workers;
  Status result = StartWorkers(files, read, count, &workers);
  NcDay day;
  for (std::size_t i = 0; result.ok() && i < files.size(); ++i) {
    result = Receive(workers[i % workers.size()], files[i], content, &day);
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

Status ReadNcDaysWith(const std::vector<std::string>& files, NcContent content,
                      std::int32_t workers, const std::function<Status(const NcDay&)>& consume,
                      const NcDayReader& read) {
  if (files.empty()) return Status::Ok();
  const auto most = static_cast<std::int32_t>(std::min<std::size_t>(files.size(), kMostWorkers));
  return ReadInWorkers(files, content, read, std::clamp(workers, 1, most), consume);
}

Status ReadNcDays(const std::vector<std::string>& files, NcContent content, std::int32_t workers,
                  const std::function<Status(const NcDay&)>& consume,
                  const dsdeval::dayfile::Schema& schema) {
  return ReadNcDaysWith(files, content, workers, consume,
                        [content, &schema](const std::string& file, NcDay* day) {
                          return ReadNcDayHere(file, day, content, schema);
                        });
}

Status ReadNcDay(const std::string& file, NcDay* day, NcContent content,
                 const dsdeval::dayfile::Schema& schema) {
  return ReadNcDays(
      {file}, content, 1,
      [day](const NcDay& read) {
        *day = read;
        return Status::Ok();
      },
      schema);
}

}  // namespace dsdplot
