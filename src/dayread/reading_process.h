// The process in which dsdplot lets a library read one untrusted file.
//
// A malformed netCDF file can crash the library, send it into an endless
// loop or make it allocate without bound. dsdplot therefore calls the
// library only in a child process prepared by EnterReadingProcess(): it
// ends when its parent ends (PR_SET_PDEATHSIG, and at once if the parent is
// already gone), takes the default action of every signal the parent
// handles (so a crash ends it by its signal, in a sanitized build too),
// writes nothing on standard error (the parent reports), dumps no core,
// and may grow its address space by at most kReadingMemoryBytes. Before
// each file, AllowCpuForOneFile() gives it kReadingCpuSeconds more of CPU
// time; a process that spends more is ended by SIGXCPU. The parent then
// turns the way the child ended into the reason of its one error line
// (ReadingProcessEnd()).
#ifndef DSDEVAL_DAYREAD_READING_PROCESS_H_
#define DSDEVAL_DAYREAD_READING_PROCESS_H_

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace dsdplot {

inline constexpr std::uint64_t kReadingMemoryBytes = std::uint64_t{512} << 20;
inline constexpr std::int32_t kReadingCpuSeconds = 2;

// In the child, right after fork(): `parent` is the pid of the process
// that forked it. Ends the child with _exit() when the parent is gone.
void EnterReadingProcess(pid_t parent);

// In the child, before the library is given the next file.
void AllowCpuForOneFile();

// Why a reading process that was waited for with waitpid() ended: its wait
// status as the reason of an error line ("the netCDF library crashed
// (Segmentation fault)", "more than 2 s of CPU time", ...).
std::string ReadingProcessEnd(int wait_status);

}  // namespace dsdplot

#endif  // DSDEVAL_DAYREAD_READING_PROCESS_H_
