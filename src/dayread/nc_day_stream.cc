#include "dayread/nc_day_stream.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <thread>
#include <type_traits>

#include "base/instrument.h"
#include "dayread/checked_file.h"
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
// file's failure, or a failure for which no message could be made. Before
// the library is given a file, kStarted and the CPU seconds the file may
// take, for the message should the process end on it.
enum class Tag : char { kMessage = 0, kDay = 1, kOutOfMemory = 2, kUnexpected = 3, kStarted = 4 };

// The longest text or series a worker may hand over: a file name, a
// message or the station; the largest quantity, 20 classes of 1440
// intervals (N(D), the raw counts).
constexpr std::size_t kMostTextBytes = std::size_t{1} << 20;
constexpr std::size_t kMostValues = std::size_t{dsdeval::kMinutesPerDay} * dsdeval::kSizeClasses;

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

// The reading end of a worker's pipe, read with a deadline: a read that
// would wait past it fails and says so.
class PipeIn {
 public:
  explicit PipeIn(int fd) : fd_(fd) {}
  PipeIn(const PipeIn&) = delete;
  PipeIn& operator=(const PipeIn&) = delete;
  ~PipeIn() { Close(); }

  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  void SetDeadline(std::chrono::steady_clock::time_point deadline) { deadline_ = deadline; }
  bool timed_out() const { return timed_out_; }

  // Fills `data` with `size` bytes; false at the end of the pipe, on an
  // error, or past the deadline.
  bool Read(char* data, std::size_t size) {
    while (size > 0) {
      if (begin_ == end_ && !Refill()) return false;
      const std::size_t take = std::min(size, end_ - begin_);
      std::memcpy(data, buffer_ + begin_, take);
      begin_ += take;
      data += take;
      size -= take;
    }
    return true;
  }

 private:
  bool Refill() {
    for (;;) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(
          deadline_ - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        timed_out_ = true;
        return false;
      }
      pollfd ready{fd_, POLLIN, 0};
      const int polled =
          ::poll(&ready, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 1 << 30)));
      if (polled < 0 && errno == EINTR) continue;
      if (polled < 0) return false;
      if (polled == 0) continue;  // the deadline is checked above
      const ssize_t got = ::read(fd_, buffer_, sizeof buffer_);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      begin_ = 0;
      end_ = static_cast<std::size_t>(got);
      return true;
    }
  }

  int fd_;
  std::chrono::steady_clock::time_point deadline_;
  bool timed_out_ = false;
  char buffer_[1 << 16] = {};
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

// Reads what a DayWriter wrote; a size beyond the bounds above, the end of
// the pipe or the deadline makes it fail.
class DayReader {
 public:
  explicit DayReader(PipeIn* in) : in_(in) {}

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
    if (ok_ && size > 0) ok_ = in_->Read(static_cast<char*>(data), size);
  }

  PipeIn* in_;
  bool ok_ = true;
};

// Every field of a day, in one order for both directions: the day's own
// facts, then each quantity's values in the order of the registry. A day
// file's day is always dated, which the receiver sets itself (no byte of
// the pipe becomes a bool).
template <typename Stream, typename Day>
void Transfer(Stream& s, Day& day) {
  s.Text(day.file);
  s.Plain(day.date);
  s.Plain(day.minutes);
  s.Plain(day.intervals);
  s.Text(day.station);
  s.Values(day.with_drops);
  for (auto& values : day.values) s.Values(values);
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

// One file in a worker: opened and checked, given its CPU time, announced,
// read. False when the pipe to the parent is gone.
bool WorkOn(const std::string& name, const NcDayReader& read, SetLimitCall set_limit, int fd,
            NcDay* day, std::string* bytes, Status* status) {
  dsdeval::Result<CheckedFile> file = CheckedFile::Open(name);
  if (!file.ok()) {
    *status = file.status();
    return true;
  }
  const std::int32_t seconds = CpuSecondsForFile(file.value().bytes());
  if (Status s = AllowCpuForOneFile(seconds, set_limit); !s.ok()) {
    *status = NcReadError(name, s.message());
    return true;
  }
  bytes->clear();
  DayWriter started(bytes);
  started.Plain(Tag::kStarted);
  started.Plain(seconds);
  if (!WriteAll(fd, bytes->data(), bytes->size())) return false;
  *status = read(file.value(), day);
  return true;
}

// A worker: reads files first, first + step, ... and writes each one's part
// until one fails. Whatever happens here ends here: a failure that leaves
// the library or this code as an exception is reported as the failure of
// the file being read, and the process ends with _exit(), never returning
// into the parent's stack nor running its destructors or atexit handlers.
// A limit that cannot be set fails the first file.
[[noreturn]] void Work(const std::vector<std::string>& files, const NcDayReader& read,
                       std::size_t first, std::size_t step, int fd, pid_t parent,
                       SetLimitCall set_limit) noexcept {
  const Status entered = EnterReadingProcess(parent, set_limit);
  try {
    NcDay day;
    std::string bytes;
    for (std::size_t i = first; i < files.size(); i += step) {
      Status status = entered.ok() ? Status::Ok() : NcReadError(files[i], entered.message());
      if (status.ok() && !WorkOn(files[i], read, set_limit, fd, &day, &bytes, &status)) break;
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
  Worker(pid_t p, int fd) : pid(p), in(std::make_unique<PipeIn>(fd)) {}
  pid_t pid;
  std::unique_ptr<PipeIn> in;
  bool waited = false;
  int wait_status = 0;
};

void WaitFor(Worker& worker) {
  if (worker.waited) return;
  while (::waitpid(worker.pid, &worker.wait_status, 0) < 0 && errno == EINTR) {
  }
  worker.waited = true;
}

// Ends the workers (at once when `early`, else they have written their
// last) and waits for each.
void StopWorkers(std::vector<Worker>& workers, bool early) {
  for (Worker& worker : workers) {
    if (early && !worker.waited) static_cast<void>(::kill(worker.pid, SIGKILL));
    worker.in->Close();
    WaitFor(worker);
  }
}

// Starts up to `count` workers, each reading every count-th file; stops
// at the first that cannot be started (a process limit, no descriptors
// left), with the reason in the status.
Status TryToStart(const std::vector<std::string>& files, const NcDayReader& read,
                  std::int32_t count, const ReadingCalls& calls, std::vector<Worker>* workers) {
  const pid_t parent = ::getpid();
  for (std::int32_t w = 0; w < count; ++w) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return CannotStart();
    const pid_t pid = calls.fork();
    if (pid < 0) {
      Status failed = CannotStart();
      ::close(ends[0]);
      ::close(ends[1]);
      return failed;
    }
    if (pid == 0) {
      ::close(ends[0]);
      for (const Worker& earlier : *workers) earlier.in->Close();
      Work(files, read, static_cast<std::size_t>(w), static_cast<std::size_t>(count), ends[1],
           parent, calls.set_limit);
    }
    ::close(ends[1]);
    workers->emplace_back(pid, ends[0]);
  }
  return Status::Ok();
}

// `count` workers, or as many as can be started (down to one): the files
// are shared out by the number that runs, so a shortfall starts them again.
Status StartWorkers(const std::vector<std::string>& files, const NcDayReader& read,
                    std::int32_t count, const ReadingCalls& calls, std::vector<Worker>* workers) {
  for (;;) {
    Status started = TryToStart(files, read, count, calls, workers);
    const auto running = static_cast<std::int32_t>(workers->size());
    if (started.ok()) return started;
    StopWorkers(*workers, true);
    workers->clear();
    if (running == 0) return started;
    count = running;
  }
}

// The day of `file` as `worker` hands it over, within `limit` of wall
// time from now.
Status Receive(Worker& worker, const std::string& file, NcContent content,
               std::chrono::milliseconds limit, NcDay* day) {
  worker.in->SetDeadline(std::chrono::steady_clock::now() + limit);
  DayReader reader(worker.in.get());
  std::int32_t seconds = kReadingCpuSeconds;
  Tag tag = Tag::kUnexpected;
  reader.Plain(tag);
  if (reader.ok() && tag == Tag::kStarted) {
    reader.Plain(seconds);
    reader.Plain(tag);
  }
  if (reader.ok()) {
    switch (tag) {
      case Tag::kDay:
        Transfer(reader, *day);
        if (reader.ok()) {
          if (day->file != file) {
            return NcReadError(file, "its reading process handed over another file");
          }
          day->dated = true;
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
      case Tag::kStarted:
        break;
    }
  }
  // No answer in time, the pipe ended, or it held what no worker writes:
  // the worker's end tells why.
  static_cast<void>(::kill(worker.pid, SIGKILL));
  WaitFor(worker);
  if (worker.in->timed_out()) {
    return NcReadError(
        file, "the process that read it gave no answer within " + SecondsText(limit) + " s");
  }
  return NcReadError(file, ReadingProcessEnd(worker.wait_status, seconds));
}

Status ReadInWorkers(const std::vector<std::string>& files, NcContent content,
                     const NcDayReader& read, std::int32_t count, std::chrono::milliseconds limit,
                     const ReadingCalls& calls,
                     const std::function<Status(const NcDay&)>& consume) {
  std::vector<Worker> workers;
  Status result = StartWorkers(files, read, count, calls, &workers);
  NcDay day;
  for (std::size_t i = 0; result.ok() && i < files.size(); ++i) {
    result = Receive(workers[i % workers.size()], files[i], content, limit, &day);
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
                      const NcDayReader& read, std::chrono::milliseconds wall_limit,
                      const ReadingCalls& calls) {
  if (files.empty()) return Status::Ok();
  const auto most = static_cast<std::int32_t>(std::min<std::size_t>(files.size(), kMostWorkers));
  return ReadInWorkers(files, content, read, std::clamp(workers, 1, most), wall_limit, calls,
                       consume);
}

Status ReadNcDays(const std::vector<std::string>& files, NcContent content, std::int32_t workers,
                  const std::function<Status(const NcDay&)>& consume,
                  const dsdeval::dayfile::Schema& schema, std::chrono::milliseconds wall_limit) {
  return ReadNcDaysWith(
      files, content, workers, consume,
      [content, &schema](const CheckedFile& file, NcDay* day) {
        return ReadNcDayHere(file, day, content, schema);
      },
      wall_limit);
}

Status ReadNcDay(const std::string& file, NcDay* day, NcContent content,
                 const dsdeval::dayfile::Schema& schema, std::chrono::milliseconds wall_limit) {
  return ReadNcDays(
      {file}, content, 1,
      [day](const NcDay& read) {
        *day = read;
        return Status::Ok();
      },
      schema, wall_limit);
}

}  // namespace dsdplot
