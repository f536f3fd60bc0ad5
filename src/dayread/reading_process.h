// The process in which dsdplot lets a library read one untrusted file.
//
// A malformed netCDF file can crash the library, send it into an endless
// loop or make it allocate without bound. dsdplot therefore calls the
// library only in a child process prepared by EnterReadingProcess(): it
// ends when its parent ends (PR_SET_PDEATHSIG, and at once if the parent is
// already gone), takes the default action of every signal the parent
// handles (so a crash ends it by its signal, in a sanitized build too),
// writes nothing on standard error (the parent reports), dumps no core,
// and may have an address space of ReadingAddressSpace() bytes. Before each
// file, AllowCpuForOneFile() gives it CpuSecondsForFile() more seconds of
// CPU time; a process that spends more is ended by SIGXCPU. A limit that
// cannot be set is an error: the process then reads nothing. The parent
// turns the way the child ended into the reason of its one error line
// (ReadingProcessEnd()), and ends a child that gives no answer on a file
// within its wall-clock limit (kReadingWallLimit unless the command says
// otherwise), so that a read that blocks without using CPU time ends too.
#ifndef DSDEVAL_DAYREAD_READING_PROCESS_H_
#define DSDEVAL_DAYREAD_READING_PROCESS_H_

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "base/status.h"

namespace dsdplot {

inline constexpr std::uint64_t kReadingMemoryBytes = std::uint64_t{512} << 20;
// A file gets kReadingCpuSeconds and one second more for each started
// kReadingBytesPerCpuSecond of its size: opening a file of 20,000
// variables (7 MB) takes the library some 2 s.
inline constexpr std::int32_t kReadingCpuSeconds = 2;
inline constexpr std::uint64_t kReadingBytesPerCpuSecond = std::uint64_t{1} << 20;
inline constexpr std::chrono::milliseconds kReadingWallLimit{30000};

// The call that sets a resource limit (setrlimit(2)); tests give one that
// fails.
using SetLimitCall = int (*)(int resource, const rlimit* limit);
int SetLimit(int resource, const rlimit* limit);

// The system calls by which reading processes are made and bounded.
struct ReadingCalls {
  pid_t (*fork)() = ::fork;
  SetLimitCall set_limit = SetLimit;
};

// The address space a reading process may have, in bytes: what it has
// already (the first field of `statm`, in pages) and kReadingMemoryBytes
// more; kReadingMemoryBytes in all when `statm` cannot be read.
std::uint64_t ReadingAddressSpace(const char* statm = "/proc/self/statm");

// The CPU seconds the library may spend on a file of `bytes` bytes.
std::int32_t CpuSecondsForFile(std::uint64_t bytes);

// In the child, right after fork(): `parent` is the pid of the process
// that forked it. Ends the child with _exit() when the parent is gone. An
// error says which limit could not be set (a reason, without the file).
dsdeval::Status EnterReadingProcess(pid_t parent, SetLimitCall set_limit = SetLimit);

// In the child, before the library is given the next file: `seconds` more
// of CPU time from now. An error is a reason, as above.
dsdeval::Status AllowCpuForOneFile(std::int32_t seconds, SetLimitCall set_limit = SetLimit);

// Why a reading process that was waited for with waitpid() ended: its wait
// status as the reason of an error line ("the netCDF library crashed on it
// (Segmentation fault)", "... more than 2 s of CPU time ...", with the
// `cpu_seconds` it was given for the file).
std::string ReadingProcessEnd(int wait_status, std::int32_t cpu_seconds = kReadingCpuSeconds);

// The wall-clock limit as it reads in a message: "30", "0.5".
std::string SecondsText(std::chrono::milliseconds limit);

}  // namespace dsdplot

#endif  // DSDEVAL_DAYREAD_READING_PROCESS_H_
