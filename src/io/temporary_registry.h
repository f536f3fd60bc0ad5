// The temporaries of every live output file set, where a signal handler or
// the out-of-memory path can reach them.
//
// A fixed table of pointers to the temporaries' NUL-terminated names, owned
// by their files. Registering and removing neither allocates nor locks, so
// RemoveRegisteredTemporaries() may run inside a signal handler. A name is
// registered right after its file was created and unregistered once the file
// is renamed or removed, so the table holds only files of this process.
// Relative names are taken from the working folder, which must not change
// while a set is alive. A child forked from the process removes none of
// them: they are its parent's.
#ifndef DSDEVAL_IO_TEMPORARY_REGISTRY_H_
#define DSDEVAL_IO_TEMPORARY_REGISTRY_H_

namespace dsdeval {

inline constexpr int kMaxTemporaries = 64;

// Returns the slot that now holds `path` (which must outlive the entry), or
// -1 when all kMaxTemporaries slots are taken.
int RegisterTemporary(const char* path);

// Frees a slot returned by RegisterTemporary(); -1 is ignored.
void UnregisterTemporary(int slot);

// Marks the temporary in `slot` as one that a signal gives `final_name`
// (which must outlive the entry) instead of removing it: a file whose every
// state is whole, such as a log of the days done. -1 is ignored.
void KeepTemporaryOnInterrupt(int slot, const char* final_name);

// Unlinks every registered temporary, or renames it over its final name
// where KeepTemporaryOnInterrupt() marked it. Async-signal-safe; the entries
// stay, so a later removal by their owner finds nothing and does no harm.
void RemoveRegisteredTemporaries();

}  // namespace dsdeval

#endif  // DSDEVAL_IO_TEMPORARY_REGISTRY_H_
